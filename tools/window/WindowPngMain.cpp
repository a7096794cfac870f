// tarvex-window-png <out.png>: the editor window of a fresh plug-in instance
// (default settings), drawn off-screen and written as a PNG. It makes the
// picture the window test compares with and the README shows.

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
        return 2;
    }
    std::unique_ptr<tarvex::AudioApplication> app(tarvex::createApplication());
    tarvex::DefaultGUIWrapper& editor = *app->getEditor();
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
