# The kit tests' own pictures, compiled in like the product's artwork.
file(GLOB _kit_test_bitmaps ${dir}/resources/*.png)
tarvex_embed_resources(${_target} KitTestBitmaps ${_kit_test_bitmaps})
