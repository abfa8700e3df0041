# Sources are globbed, and Ninja's autogen step only notices changes to files it already knows (its depfile
# lists the sources and the directory's configure dependencies). Writing the source list to a file that is
# rewritten only when it changes, and making it a configure dependency, reruns moc/uic/rcc whenever a source is
# added or removed.
function(quill_autogen_depends_on_sources target)
    list(SORT ARGN)
    string(JOIN "\n" listing ${ARGN})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
    file(CONFIGURE OUTPUT ${stamp} CONTENT "${listing}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stamp})
endfunction()
