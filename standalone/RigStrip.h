#pragma once

#include "gui/GUIEditorSlave.h"
#include "rig/CabinetChoice.h"

#include <string>
#include <vector>

namespace tarvex {

class CNewFileSelector;
class CTextLabel;
class OptionMenu;
class RigController;
class TextButton;

// The rig's strip in tarvex's window, a bar under the editor's lower bar
// drawn like it: the gate's on/off button and threshold knob (its value in
// the bars' pop-up while it turns), the cabinet menu (Off, the built-in
// cabinets, "Load IR..." through the editor's file chooser, the recent
// files) and the name of what plays. Refusals show in the editor's alert.
// It follows the controller on every idle tick, as the editor follows its core.
//
// Threads: the user-interface thread (tarvex's main thread).
class RigStrip : public GUIEditorSlave
{
public:
    static constexpr double height = 24.0;

    enum Tag : int32_t
    {
        gateTag = 0,
        thresholdTag = 1,
        cabinetTag = 2,
        numTags = 3
    };

    static constexpr const char* loadEntry = "Load IR...";

    explicit RigStrip(RigController& controller);
    ~RigStrip() override;

    void createContent() override;

    // The threshold's knob position for a level in dB, and back.
    static float thresholdToValue(float dB);
    static float valueToThreshold(float value);

    // Views of the open window (null while closed), for tests.
    TextButton* getGateButton() const { return gateButton; }
    OptionMenu* getCabinetMenu() const { return cabinetMenu; }
    CTextLabel* getStatusLabel() const { return statusLabel; }
    CTextLabel* getThresholdDisplay() const { return thresholdDisplay; }

protected:
    void onValueChanged(int32_t tag, float value) override;
    void onBeginEdit(int32_t tag) override;
    void onEndEdit(int32_t tag) override;
    bool onEvent(const Event& event) override;
    void onIdle() override;
    void onClose() override;
    void onControlsCleared() override;

private:
    // The controls from the controller's settings.
    void follow();
    void fillCabinetMenu();
    void chooseEntry(int32_t entry);
    void runFileSelector();
    void showThreshold();

    RigController& controller;
    uint32_t shownRevision = 0;
    // What each menu entry stands for; the load entry and separators are off.
    std::vector<CabinetChoice> entryChoices;
    int32_t loadEntryIndex = -1;
    std::vector<std::string> shownRecentFiles;
    TextButton* gateButton = nullptr;
    OptionMenu* cabinetMenu = nullptr;
    CTextLabel* statusLabel = nullptr;
    CTextLabel* thresholdDisplay = nullptr;
    CNewFileSelector* selector = nullptr;
};

} // namespace tarvex
