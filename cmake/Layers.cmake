# kv_add_layer(<name> DIRS <dir>... SOURCES <file>... [LINKS <target>...] [PUBLIC_LINKS <target>...])
#
# One layer of the program as a static library kv_<name>. Its headers are reachable as
# "<dir>/X.h" only through an include root of its own (links under the build tree to
# src/<dir>), published to the libraries that link it. Layers link the layers below them
# PRIVATE, so a library sees the headers of exactly the layers it names in LINKS: an include
# against the layering (a lower layer reaching up) finds no header and fails to build.
function(kv_add_layer name)
    cmake_parse_arguments(LAYER "" "" "DIRS;SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
    set(root ${CMAKE_BINARY_DIR}/layers/${name})
    foreach(dir IN LISTS LAYER_DIRS)
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root}/${dir} COPY_ON_ERROR SYMBOLIC)
    endforeach()
    add_library(kv_${name} STATIC ${LAYER_SOURCES})
    target_include_directories(kv_${name} PUBLIC ${root})
    target_link_libraries(kv_${name} PRIVATE ${LAYER_LINKS} PUBLIC ${LAYER_PUBLIC_LINKS})
    kv_enable_warnings(kv_${name})
endfunction()
