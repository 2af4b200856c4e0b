# The Windows program imports directly only the system's KnownDLLs, which the loader always
# takes from the system folder. Every other system library it links is linked through a
# delay-import library of the same name: it is loaded on the first call, after WinMain has
# restricted library search to the system folder, so a DLL of that name planted beside the
# program is never found. The delay-import libraries come first in the program's library path
# and stand in for the import libraries of those names.
# None of the functions taken from them has a floating-point argument: dlltool's call thunk
# keeps only the integer argument registers across the load.
set(KV_DELAY_LOADED_LIBRARIES
    bcrypt comctl32 crypt32 oleacc uxtheme version winhttp wininet winmm winspool wintrust)

find_program(KV_MINGW_DLLTOOL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool dlltool REQUIRED)
find_program(KV_MINGW_NM NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-nm nm REQUIRED)

# The DLLs they name (KV_DELAY_LOADED_DLLS), for the tests that plant libraries of those names.
set(KV_DELAY_LOADED_DLLS)
foreach(library IN LISTS KV_DELAY_LOADED_LIBRARIES)
    find_library(KV_IMPORT_LIBRARY_${library} NAMES lib${library}.a REQUIRED)
    execute_process(COMMAND ${KV_MINGW_DLLTOOL} --identify ${KV_IMPORT_LIBRARY_${library}}
                    OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND KV_DELAY_LOADED_DLLS ${dll})
endforeach()

function(kv_delay_load_libraries target)
    set(dir ${CMAKE_BINARY_DIR}/delayimp)
    set(outputs)
    foreach(library IN LISTS KV_DELAY_LOADED_LIBRARIES)
        set(output ${dir}/lib${library}.a)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${PROJECT_SOURCE_DIR}/cmake/delay-import-library.sh ${KV_MINGW_NM}
                    ${KV_MINGW_DLLTOOL} ${KV_IMPORT_LIBRARY_${library}} ${output}
            DEPENDS ${PROJECT_SOURCE_DIR}/cmake/delay-import-library.sh
            COMMENT "Making the delay-import library of ${library}" VERBATIM)
        list(APPEND outputs ${output})
    endforeach()
    add_custom_target(${target}_delay_imports DEPENDS ${outputs})
    add_dependencies(${target} ${target}_delay_imports)
    target_link_directories(${target} BEFORE PRIVATE ${dir})
    # The loader's helper that the delay-import libraries call.
    target_link_libraries(${target} PRIVATE mingwex)
endfunction()
