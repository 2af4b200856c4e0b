# The test publisher of this Windows build tree (tests/win32/test-publisher.sh): a test root
# CA and a code-signing certificate in KV_PACKAGE_PUBLISHER's name issued by it, made at build
# time in the tree and never committed. The tests sign packages with it and trust its root in
# their wine prefix.
set(KV_TEST_PUBLISHER_DIR ${CMAKE_BINARY_DIR}/test-publisher)
set(KV_TEST_PUBLISHER_FILES ${KV_TEST_PUBLISHER_DIR}/root.pem ${KV_TEST_PUBLISHER_DIR}/root.cer
    ${KV_TEST_PUBLISHER_DIR}/root.key ${KV_TEST_PUBLISHER_DIR}/publisher.pem
    ${KV_TEST_PUBLISHER_DIR}/publisher.key)
add_custom_command(OUTPUT ${KV_TEST_PUBLISHER_FILES}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/win32/test-publisher.sh ${KV_TEST_PUBLISHER_DIR}
            ${KV_PACKAGE_PUBLISHER}
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/win32/test-publisher.sh
            ${PROJECT_SOURCE_DIR}/tests/win32/issue-signer.sh
    COMMENT "Making the test publisher" VERBATIM)
add_custom_target(kv_test_publisher DEPENDS ${KV_TEST_PUBLISHER_FILES})
