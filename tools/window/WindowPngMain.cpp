// tarvex-window-png <out.png> [--scale <factor>]: the editor window of a fresh
// plug-in instance (default settings), drawn off-screen at the scale (1 by
// default; 2 for a screen at 200 %) and written as a PNG. It makes the
// pictures the window test compares with and the README shows.

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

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
    std::unique_ptr<tarvex::AudioApplication> app(tarvex::createApplication());
    tarvex::DefaultGUIWrapper& editor = *app->getEditor();
    editor.setScale(scale);
    if (!editor.openOffscreen())
        return 1;
    editor.getFrame()->renderAll();
    const bool written = editor.getFrame()->writePNG(argv[1]);
    editor.close();
    if (!written)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
