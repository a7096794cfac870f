# cmake -DOUTPUT=<file.cpp> -DTABLE=<name> -DFILES=<a|b|...> -P EmbedResources.cmake
string(REPLACE "|" ";" _files "${FILES}")
set(_arrays "")
set(_entries "")
set(_index 0)
foreach(_file IN LISTS _files)
  file(READ "${_file}" _hex HEX)
  string(LENGTH "${_hex}" _hexLength)
  math(EXPR _size "${_hexLength} / 2")
  get_filename_component(_name "${_file}" NAME)
  if(_size EQUAL 0)
    set(_bytes "0")
  else()
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  endif()
  string(APPEND _arrays "const unsigned char data${_index}[] = {${_bytes}};\n")
  string(APPEND _entries "    {\"${_name}\", data${_index}, ${_size}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()
if(_index EQUAL 0)
  message(FATAL_ERROR "EmbedResources: no files for ${TABLE}")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from ${TABLE}'s files by cmake/EmbedResources.cmake; do not edit.
#include \"gui/kit/Bitmap.h\"

#include <cstddef>

namespace {
${_arrays}
const tarvex::EmbeddedResource entries[] = {
${_entries}};
} // namespace

bool tarvexResources_${TABLE}()
{
    static const bool registered = tarvex::Bitmap::registerResources(entries, sizeof(entries) / sizeof(entries[0]));
    return registered;
}

namespace {
// Registers the table when the binary loads, whether or not anyone calls the function.
const bool registeredAtLoad = tarvexResources_${TABLE}();
} // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
