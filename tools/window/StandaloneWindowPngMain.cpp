// tarvex-standalone-window-png <out.png> [--scale <factor>]: tarvex's own
// window (the editor with the rig's strip) as it shows the picture's rig, the
// gate on at its default threshold and the default built-in cabinet loaded,
// drawn off-screen at the scale and written as a PNG. It makes the pictures
// the strip's window test compares with and the README shows.

#include "standalone/RigStripPicture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    double scale = 1.0;
    if (argc == 4 && std::strcmp(argv[2], "--scale") == 0)
        scale = std::atof(argv[3]);
    if ((argc != 2 && argc != 4) || !(scale >= 1.0 && scale <= 3.0))
    {
        std::fprintf(stderr, "usage: %s <out.png> [--scale <1 to 3>]\n", argv[0]);
        return 2;
    }
    tarvex::RigStripPicture picture;
    if (!picture.open(scale) || !picture.write(argv[1]))
    {
        std::fprintf(stderr, "cannot draw %s\n", argv[1]);
        return 1;
    }
    return 0;
}
