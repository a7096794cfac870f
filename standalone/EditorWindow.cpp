#include "standalone/EditorWindow.h"

#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "standalone/WakeUpPipe.h"

namespace tarvex {

EditorWindow::EditorWindow(AudioApplication& application, WakeUpPipe& wakeUp)
    : application(application), wakeUp(wakeUp)
{
}

EditorWindow::~EditorWindow()
{
    close();
}

bool EditorWindow::open(std::string& note)
{
    DefaultGUIWrapper* editor = application.getEditor();
    if (editor == nullptr)
    {
        note = "this build has no editor window; running without it, as with --no-gui";
        return false;
    }
    // No parent: the frame makes a top-level window of its own, with a close button.
    if (!editor->open(nullptr))
    {
        note = "cannot open the editor window (is DISPLAY set?); running without it, as with --no-gui";
        return false;
    }
    // The frame's top-level windows are titled "Tarvex" already (`title`).
    opened = true;
    return true;
}

void EditorWindow::idle()
{
    if (!opened)
        return;
    DefaultGUIWrapper* editor = application.getEditor();
    editor->idle();
    CFrame* frame = editor->getFrame();
    if (frame == nullptr || frame->isCloseRequested())
    {
        close();
        wakeUp.post(WakeUpPipe::windowClosed);
    }
}

void EditorWindow::close()
{
    if (opened)
        application.getEditor()->close();
    opened = false;
}

} // namespace tarvex
