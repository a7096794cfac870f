# The editor's artwork (drawn by tools/artwork), compiled into the editor library.
file(GLOB _tarvex_artwork ${CMAKE_SOURCE_DIR}/product/artwork/*.png)
tarvex_embed_resources(${name} TarvexArtwork ${_tarvex_artwork})
