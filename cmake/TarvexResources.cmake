# tarvex_embed_resources(<target> <table> <file>...)
#
# Compiles the files into <target> at build time as a table of name -> bytes
# (the name is the file name) that the GUI kit's Bitmap::getShared finds;
# the table registers itself when the binary loads. Pure CMake: the script
# below turns each file into a byte array. From a static library the table
# would be dropped unless referenced: such a library calls
# `bool tarvexResources_<table>();` once (it returns true).
set(TARVEX_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)

function(tarvex_embed_resources target table)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${table}.cpp)
  # A list cannot pass through -D with its semicolons; "|" never occurs in our paths.
  string(REPLACE ";" "|" _files "${ARGN}")
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_out} -DTABLE=${table} -DFILES=${_files} -P ${TARVEX_EMBED_SCRIPT}
    DEPENDS ${ARGN} ${TARVEX_EMBED_SCRIPT}
    COMMENT "Embedding ${table}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
endfunction()
