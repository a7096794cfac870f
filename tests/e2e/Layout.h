#pragma once

#include "X11Host.h"
#include "gui/kit/KitGeometry.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvex {

class AudioApplication;
class CFrame;
class DefaultGUIWrapper;
class View;

namespace e2e {

// What a bank chunk holds, read with the product's own core.
struct BankState
{
    bool valid = false;
    std::string name;
    std::vector<std::string> programs;
    int current = -1;
};

// Where things are in the editor window, read from an editor of the test's
// own (the product's code linked into the test, not the loaded plug-in's)
// opened off-screen, so that the clicks follow the layout code. Dialogs are
// opened the way a user opens them to find their buttons. All rectangles
// are in window coordinates.
class Layout
{
public:
    Layout();
    ~Layout();

    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    // The wrapper's own controls: 0 INPUT, 1 OUTPUT, 2 OVERSAMPLING, 3 ROUTING.
    CRect wrapperControl(int tag) const;
    // A button of the top bar (DefaultGUIWrapper::CommandTag).
    CRect command(int tag) const;
    CRect presetMenu() const;
    CRect bankNameField() const;
    // The panel's controls by tag, and the part that takes the mouse.
    CRect panelControl(int tag) const;
    CRect panelMouseArea(int tag) const;
    // The list a menu opens with `entries` entries.
    CRect menuList(const CRect& menu, int entries);
    // The rename dialog: its field and OK button.
    CRect renameField() const { return renameFieldRect; }
    CRect renameOk() const { return renameOkRect; }
    // The path field shown when no chooser program exists, and its OK.
    CRect pathField() const { return pathFieldRect; }
    CRect pathOk() const { return pathOkRect; }
    // The OK button of the alert after a failed bank load.
    CRect alertOk() const { return alertOkRect; }
    double width() const;
    double height() const;

    // A new editor, off-screen and fully drawn, for the state in `bankChunk`
    // (effGetChunk of the whole bank), with the settings clipboard full or
    // empty. Chunks do not keep whether the current preset was edited since
    // it was stored; `currentModified` says so. Drawn at `scale` (device
    // pixels per view pixel).
    static Image render(const std::string& bankChunk, bool clipboardFull, bool currentModified = false,
                        double scale = 1.0);
    static BankState readBank(const std::string& bankChunk);
    // A bank file as the product saves it, with `programs` named so and
    // each with its own Gain (i / count).
    static bool writeBank(const std::string& path, const std::string& name, const std::vector<std::string>& programs);

private:
    void findDialogs();
    void click(const CRect& r);

    std::unique_ptr<AudioApplication> app;
    DefaultGUIWrapper* editor;
    CFrame* frame;
    uint64_t time = 10000;
    CRect renameFieldRect;
    CRect renameOkRect;
    CRect pathFieldRect;
    CRect pathOkRect;
    CRect alertOkRect;
};

} // namespace e2e
} // namespace tarvex
