#!/usr/bin/env bash
# Makes the small pictures the kit's tests compile in (ImageMagick).
set -euo pipefail
cd "$(dirname "$0")"
# Four 8x8 frames stacked: red, green, blue, white.
convert -size 8x8 xc:'#ff0000' xc:'#00ff00' xc:'#0000ff' xc:'#ffffff' -append -strip PNG32:Filmstrip4.png
# Two 6x6 states stacked: off (dark blue-grey) above on (orange).
convert -size 6x6 xc:'#0a141e' xc:'#c86432' -append -strip PNG32:Switch2.png
# A 4x4 background in one colour.
convert -size 4x4 xc:'#336699' -strip PNG32:Solid4.png
# Not a PNG at all, under a PNG name.
printf 'this is not a png file\n' > Broken.png
