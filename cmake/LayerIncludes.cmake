# belmarin_layer_includes(TARGET FOLDER SCOPE): TARGET finds its headers as
# "FOLDER/...", through a folder in the build tree that holds a link to FOLDER
# alone, never the source root. A layer so reaches only its own headers and
# those of the layers it links; an include of a layer above it fails to build.
function(belmarin_layer_includes target folder scope)
    set(root ${PROJECT_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} ${scope} ${root})
endfunction()
