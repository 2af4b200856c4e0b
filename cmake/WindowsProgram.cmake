# The Windows program's resource script (KV_WINDOWS_RC): its icon, made at build time from the
# picture the pages show, the toolkit's resources, our manifest and the version resource, both
# generated from the project's version.
find_program(KV_IMAGEMAGICK_CONVERT convert REQUIRED)
set(KV_WINDOWS_ICON_DIR ${CMAKE_BINARY_DIR}/generated/icon)
set(KV_WINDOWS_ICON ${KV_WINDOWS_ICON_DIR}/PilvoInstaller.ico)
add_custom_command(OUTPUT ${KV_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_WINDOWS_ICON_DIR}
    COMMAND ${KV_IMAGEMAGICK_CONVERT} ${PROJECT_SOURCE_DIR}/resources/images/app_icon.png
            -define icon:auto-resize=256,48,32,16 ${KV_WINDOWS_ICON}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/images/app_icon.png
    COMMENT "Making the program's icon" VERBATIM)

# Four numbers, as the version resource and the manifest want them.
set(KV_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH})
if(PROJECT_VERSION_TWEAK STREQUAL "")
    list(APPEND KV_VERSION_PARTS 0)
else()
    list(APPEND KV_VERSION_PARTS ${PROJECT_VERSION_TWEAK})
endif()
list(JOIN KV_VERSION_PARTS "." KV_VERSION_DOTTED)
list(JOIN KV_VERSION_PARTS "," KV_VERSION_COMMAS)
set(KV_COMPANY_NAME "Pilvo Software")
set(KV_PRODUCT_NAME "Pilvo")
set(KV_FILE_DESCRIPTION "Pilvo web installer")
set(KV_LEGAL_COPYRIGHT "Copyright (C) 2026 Pilvo Software")
set(KV_INTERNAL_NAME "PilvoInstaller")
set(KV_ORIGINAL_FILENAME "PilvoInstaller.exe")
set(KV_MANIFEST_NAME "Pilvo.PilvoInstaller")
# The manifest names the processor the program is built for; a wrong one stops it starting.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" KV_PROCESSOR)
if(KV_PROCESSOR MATCHES "^(x86_64|amd64)$")
    set(KV_MANIFEST_ARCH amd64)
elseif(KV_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(KV_MANIFEST_ARCH arm64)
elseif(KV_PROCESSOR MATCHES "^i[3-6]86$|^x86$")
    set(KV_MANIFEST_ARCH x86)
else()
    set(KV_MANIFEST_ARCH "*")
endif()
set(KV_WINDOWS_RC_DIR ${CMAKE_BINARY_DIR}/generated/rc)
configure_file(${PROJECT_SOURCE_DIR}/src/PilvoInstaller.manifest.in
               ${KV_WINDOWS_RC_DIR}/PilvoInstaller.manifest @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/src/PilvoInstallerVersion.h.in
               ${KV_WINDOWS_RC_DIR}/PilvoInstallerVersion.h @ONLY)

set(KV_WINDOWS_RC ${PROJECT_SOURCE_DIR}/src/PilvoInstaller.rc)
set_source_files_properties(${KV_WINDOWS_RC} PROPERTIES
    OBJECT_DEPENDS "${KV_WINDOWS_ICON};${KV_WINDOWS_RC_DIR}/PilvoInstaller.manifest;${KV_WINDOWS_RC_DIR}/PilvoInstallerVersion.h"
    COMPILE_FLAGS "--include-dir=${KV_WINDOWS_ICON_DIR} --include-dir=${KV_WINDOWS_RC_DIR}")
