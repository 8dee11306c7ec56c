# belmarin_host_header_library(TARGET FOLDER): a header-only library from
# Debian's host packages, for a cross build. Its headers serve any target, but
# its package files would put the host's whole /usr/include on the compile
# line, whose C library headers must never reach the cross compiler. So only
# the library's own folder, /usr/include/FOLDER, is linked into the build tree.
function(belmarin_host_header_library target folder)
    if(NOT IS_DIRECTORY /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps")
    endif()
    set(root ${CMAKE_BINARY_DIR}/host-headers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK /usr/include/${folder} ${root}/${folder} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${root})
endfunction()
