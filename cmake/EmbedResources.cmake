# kv_embed_resources(<target> <dir>): every file under <dir> becomes program data, reachable
# as KvDownloader::Res::<symbol> with KvDownloader::Res::<symbol>_len (declared in the
# generated KvResources.h) and through KvDownloader::FindResource("<relative path>").
# The symbol is the relative path with every character outside [A-Za-z0-9] turned into "_".
#
# The embedder always runs on the build machine: in a cross build it is compiled with the
# build machine's own compiler (KV_HOST_CXX), so the build never runs a program of the target.
if(CMAKE_CROSSCOMPILING)
    set(KV_HOST_CXX c++ CACHE STRING "The build machine's C++ compiler, for the resource embedder")
    set(KV_EMBED_TOOL ${CMAKE_BINARY_DIR}/host/kv_embed_tool)
    add_custom_command(OUTPUT ${KV_EMBED_TOOL}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
        COMMAND ${KV_HOST_CXX} -std=c++17 -O2 -o ${KV_EMBED_TOOL}
                ${PROJECT_SOURCE_DIR}/tools/embed_resource.cpp
        DEPENDS ${PROJECT_SOURCE_DIR}/tools/embed_resource.cpp
        COMMENT "Building the resource embedder for the build machine" VERBATIM)
    add_custom_target(kv_embed_tool DEPENDS ${KV_EMBED_TOOL})
else()
    add_executable(kv_embed_tool ${PROJECT_SOURCE_DIR}/tools/embed_resource.cpp)
    set(KV_EMBED_TOOL kv_embed_tool)
endif()

function(kv_embed_resources target dir)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
    list(FILTER files EXCLUDE REGEX "/(README[^/]*|\\.gitkeep)$")
    list(SORT files)
    set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
    set(header "// Generated from ${dir}; do not edit.\n#pragma once\n#include <cstdint>\n")
    string(APPEND header "namespace KvDownloader {\nnamespace Res {\n")
    set(table "")
    set(sources "")
    foreach(f IN LISTS files)
        file(RELATIVE_PATH rel ${dir} ${f})
        string(REGEX REPLACE "[^A-Za-z0-9]" "_" sym "${rel}")
        set(out ${gen}/res/${sym}.cpp)
        add_custom_command(OUTPUT ${out}
            COMMAND ${KV_EMBED_TOOL} ${f} ${out} ${sym}
            DEPENDS ${KV_EMBED_TOOL} ${f}
            COMMENT "Embedding ${rel}" VERBATIM)
        list(APPEND sources ${out})
        string(APPEND header "extern const unsigned char ${sym}[];\nextern const std::uint32_t ${sym}_len;\n")
        string(APPEND table "    {\"${rel}\", Res::${sym}, &Res::${sym}_len},\n")
    endforeach()
    string(APPEND header "}  // namespace Res\n\n")
    string(APPEND header "// The embedded file at a path relative to resources/, or false when there is none.\n")
    string(APPEND header "bool FindResource(const char* path, const unsigned char** data, std::uint32_t* size);\n")
    string(APPEND header "}  // namespace KvDownloader\n")
    file(CONFIGURE OUTPUT ${gen}/KvResources.h CONTENT "${header}" @ONLY)
    set(lookup "#include \"KvResources.h\"\n#include <cstring>\nnamespace KvDownloader {\n")
    string(APPEND lookup "namespace {\nstruct Entry {\n    const char* path;\n    const unsigned char* data;\n    const std::uint32_t* size;\n};\n")
    string(APPEND lookup "const Entry kEntries[] = {\n${table}    {nullptr, nullptr, nullptr}};\n}  // namespace\n")
    string(APPEND lookup "bool FindResource(const char* path, const unsigned char** data, std::uint32_t* size) {\n")
    string(APPEND lookup "    for (const Entry* e = kEntries; e->path; ++e) {\n")
    string(APPEND lookup "        if (std::strcmp(e->path, path) == 0) {\n            *data = e->data;\n            *size = *e->size;\n            return true;\n        }\n    }\n    return false;\n}\n}  // namespace KvDownloader\n")
    file(CONFIGURE OUTPUT ${gen}/res/KvResourceTable.cpp CONTENT "${lookup}" @ONLY)
    add_library(${target} STATIC ${gen}/res/KvResourceTable.cpp ${sources})
    add_dependencies(${target} kv_embed_tool)
    target_include_directories(${target} PUBLIC ${gen})
endfunction()
