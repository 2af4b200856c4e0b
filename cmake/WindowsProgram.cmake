# The Windows program's resource script (KV_WINDOWS_RC): its icon, made at build time from the
# picture the pages show, and the toolkit's manifest.
find_program(KV_IMAGEMAGICK_CONVERT convert REQUIRED)
set(KV_WINDOWS_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icon)
set(KV_WINDOWS_ICON ${KV_WINDOWS_ICON_DIR}/PilvoInstaller.ico)
add_custom_command(OUTPUT ${KV_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_WINDOWS_ICON_DIR}
    COMMAND ${KV_IMAGEMAGICK_CONVERT} ${PROJECT_SOURCE_DIR}/resources/images/app_icon.png
            -define icon:auto-resize=256,48,32,16 ${KV_WINDOWS_ICON}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/images/app_icon.png
    COMMENT "Making the program's icon" VERBATIM)
set(KV_WINDOWS_RC ${PROJECT_SOURCE_DIR}/src/PilvoInstaller.rc)
set_source_files_properties(${KV_WINDOWS_RC} PROPERTIES
    OBJECT_DEPENDS ${KV_WINDOWS_ICON}
    COMPILE_FLAGS "--include-dir=${KV_WINDOWS_ICON_DIR}")
