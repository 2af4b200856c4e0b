# The Windows program is signed as the last step of its build. The release step names the
# publisher's certificate and key (never kept in the repository); without them the tree's
# test publisher (cmake/TestPublisher.cmake) signs, as in CI.
set(KV_SIGNING_CERTIFICATE "" CACHE FILEPATH
    "PEM: the signer's certificate, then its chain up to its root; empty: the test publisher")
set(KV_SIGNING_KEY "" CACHE FILEPATH "The signer's private key (PEM)")
set(KV_SIGNING_PASSWORD_FILE "" CACHE FILEPATH "A file holding the key's pass phrase, if any")
set(KV_SIGNING_TIMESTAMP_URL "" CACHE STRING "An RFC 3161 time-stamp server, if any")
find_program(KV_OSSLSIGNCODE osslsigncode REQUIRED)

function(kv_sign_program target)
    if(KV_SIGNING_CERTIFICATE)
        if(NOT KV_SIGNING_KEY)
            message(FATAL_ERROR "KV_SIGNING_CERTIFICATE needs KV_SIGNING_KEY")
        endif()
        set(certificate ${KV_SIGNING_CERTIFICATE})
        set(key ${KV_SIGNING_KEY})
    else()
        if(NOT KV_TEST_BUILD)
            message(WARNING
                    "No KV_SIGNING_CERTIFICATE: the test publisher signs this release build")
        endif()
        set(certificate ${KV_TEST_PUBLISHER_DIR}/publisher.pem)
        set(key ${KV_TEST_PUBLISHER_DIR}/publisher.key)
        add_dependencies(${target} kv_test_publisher)
    endif()
    set(options)
    if(KV_SIGNING_TIMESTAMP_URL)
        list(APPEND options --timestamp ${KV_SIGNING_TIMESTAMP_URL})
    endif()
    if(KV_SIGNING_PASSWORD_FILE)
        list(APPEND options --password-file ${KV_SIGNING_PASSWORD_FILE})
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/sign-program.sh $<TARGET_FILE:${target}>
                ${certificate} ${key} ${options}
        COMMENT "Signing ${target}" VERBATIM)
endfunction()
