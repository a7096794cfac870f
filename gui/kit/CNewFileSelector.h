#pragma once

#include "gui/kit/CBaseObject.h"
#include "gui/kit/IControlListener.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex {

class CFrame;
class CTextEdit;
class CViewContainer;

// Chooses a file without blocking the host: a chooser program (zenity, else
// kdialog) runs as a child process polled from the frame's idle; where
// neither is installed, a path field is shown in the window instead. The
// end of every run, chosen or cancelled, is told to the delegate as
// notify(selector, kSelectEndMessage); a cancelled run has no selected file.
class CNewFileSelector : public CBaseObject, private IControlListener
{
public:
    enum Style
    {
        kSelectFile,
        kSelectSaveFile,
        kSelectDirectory
    };

    struct FileExtension
    {
        std::string description;
        std::string extension;
        std::string mimeType;
        int32_t macType = 0;
        std::string uti;
    };

    // The message of the end of a run; compare by address.
    static const char* const kSelectEndMessage;

    // Null without a frame. The frame polls the selector while it runs.
    static CNewFileSelector* create(CFrame* frame, Style style);

    void setTitle(const char* utf8) { title = utf8 != nullptr ? utf8 : ""; }
    void setDefaultSaveName(const char* utf8) { defaultSaveName = utf8 != nullptr ? utf8 : ""; }
    void setInitialDirectory(const char* path) { initialDirectory = path != nullptr ? path : ""; }
    void addFileExtension(const FileExtension& extension) { extensions.push_back(extension); }

    // Starts a run; false when one is running or nothing can be shown (no
    // chooser program and the window already shows a modal view).
    bool run(CBaseObject* delegate);
    bool isRunning() const { return mode != Mode::idle; }
    // Whether the run uses the in-window path field.
    bool isInWindow() const { return mode == Mode::inWindow; }

    int32_t getNumSelectedFiles() const { return static_cast<int32_t>(selected.size()); }
    // Null outside the list.
    const char* getSelectedFile(int32_t index) const;

    // For the frame: reads the chooser's output; true once the run has ended.
    bool poll();
    // For the frame that closes: ends the run at once; the delegate is not told.
    // A chooser process gets SIGTERM, up to half a second, then SIGKILL.
    void terminate();

    // Programs tried in order (default "zenity", "kdialog"). A program whose
    // name ends in "kdialog" gets kdialog's arguments, any other zenity's.
    static void setChooserPrograms(const std::vector<std::string>& programs);
    static const std::vector<std::string>& getChooserPrograms();

private:
    enum class Mode
    {
        idle,
        process,
        inWindow
    };

    CNewFileSelector(CFrame* frame, Style style);
    ~CNewFileSelector() override;

    bool spawn(const std::string& program);
    std::vector<std::string> argumentsFor(const std::string& program) const;
    bool showInWindow();
    void finish(const std::string& path);
    void closeProcess();
    std::string startPath() const;
    void valueChanged(CControl* control) override;

    CFrame* frame;
    Style style;
    std::string title;
    std::string defaultSaveName;
    std::string initialDirectory;
    std::vector<FileExtension> extensions;
    std::vector<std::string> selected;
    CBaseObject* delegate = nullptr;
    Mode mode = Mode::idle;
    bool ended = false;

    pid_t pid = -1;
    int pipeFd = -1;
    std::string output;
    bool endOfOutput = false;
    bool exited = false;
    int exitCode = -1;
    bool reapedElsewhere = false;

    CViewContainer* dialog = nullptr;
    CTextEdit* pathField = nullptr;
};

} // namespace tarvex
