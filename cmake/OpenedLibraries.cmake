# Libraries the launcher opens at their first use instead of linking: their headers are seen only by the
# sources named, and the opening code learns the file name the library is installed under.

# The file name the system's loader knows a library by (its SONAME), from the library the build found.
function(quill_library_soname out library)
    get_filename_component(resolved ${library} REALPATH)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${resolved} OUTPUT_VARIABLE dump ERROR_QUIET)
    string(REGEX MATCH "SONAME +([^\n ]+)" found "${dump}")
    if(NOT CMAKE_MATCH_1)
        message(FATAL_ERROR "Cannot tell the SONAME of ${library}")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# Gives the sources the headers of `imported_target` and tells `opener` the library's file name as the
# macro `definition`.
function(quill_open_at_first_use target imported_target library definition opener)
    quill_library_soname(soname ${library})
    set_property(SOURCE ${opener} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY COMPILE_DEFINITIONS
                 ${definition}="${soname}")
    # The compiler's own folders stay out: named again they would upset its search order.
    get_target_property(headers ${imported_target} INTERFACE_INCLUDE_DIRECTORIES)
    if(headers)
        list(REMOVE_ITEM headers ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    endif()
    if(headers)
        set_property(SOURCE ${ARGN} ${opener} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND
                     PROPERTY INCLUDE_DIRECTORIES ${headers})
    endif()
    target_link_libraries(${target} PUBLIC ${CMAKE_DL_LIBS})
endfunction()
