# tarvex_embed_resources(<target> <table> <file>...)
#
# Compiles the files into <target> at build time as a table of name -> bytes
# (the name is the file name) that the GUI kit's Bitmap::getShared finds;
# the table registers itself when the binary loads. A PNG goes in as the
# pixels Cairo decodes from it (gui/kit/RawBitmap.h), so that no editor
# decodes it at run time; see tools/embed. A picture for scaled screens
# (Name@2x.png) goes in packed in bands that unpack where they are drawn. From a static library the table
# would be dropped unless referenced: such a library calls
# `bool tarvexResources_<table>();` once (it returns true).

# The embedding tool is built first, with Cairo, for the machine that builds.
if(NOT TARGET tarvex-embed-resources)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TARVEX_EMBED_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo libzstd)
  add_executable(tarvex-embed-resources ${CMAKE_CURRENT_LIST_DIR}/../tools/embed/EmbedResourcesMain.cpp)
  target_include_directories(tarvex-embed-resources PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
  target_compile_options(tarvex-embed-resources PRIVATE ${TARVEX_WARNINGS})
  target_link_libraries(tarvex-embed-resources PRIVATE PkgConfig::TARVEX_EMBED_CAIRO)
endif()

function(tarvex_embed_resources target table)
  if(NOT ARGN)
    message(FATAL_ERROR "tarvex_embed_resources: no files for ${table}")
  endif()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${table}.cpp)
  set(_blobDir ${CMAKE_CURRENT_BINARY_DIR}/${table}_blobs)
  set(_blobs "")
  set(_index 0)
  foreach(_file IN LISTS ARGN)
    list(APPEND _blobs ${_blobDir}/tarvexResource_${table}_${_index}.bin)
    math(EXPR _index "${_index} + 1")
  endforeach()
  add_custom_command(OUTPUT ${_out} ${_blobs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_blobDir}
    COMMAND tarvex-embed-resources ${_out} ${table} ${_blobDir} ${ARGN}
    DEPENDS tarvex-embed-resources ${ARGN}
    COMMENT "Embedding ${table}"
    VERBATIM)
  # The compiler does not see .incbin's files: a blob that changes recompiles the table.
  set_source_files_properties(${_out} PROPERTIES OBJECT_DEPENDS "${_blobs}")
  target_sources(${target} PRIVATE ${_out})
endfunction()
