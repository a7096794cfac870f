#include "standalone/EditorWindow.h"

#include "framework/AudioApplication.h"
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

// The editor framework's frame joins here: opened with parent 0 around
// application.getEditor(), titled `title`, its close button posting
// WakeUpPipe::windowClosed through `wakeUp`.
bool EditorWindow::open(std::string& note)
{
    note = "this build has no editor window yet; running without it, as with --no-gui";
    return false;
}

void EditorWindow::idle() {}

void EditorWindow::close()
{
    opened = false;
}

} // namespace tarvex
