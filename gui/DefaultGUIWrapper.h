#pragma once

#include "core/String.h"
#include "gui/AudioApplicationEditor.h"
#include "gui/TextInputDialogValueHolder.h"

#include <cstdint>
#include <vector>

namespace tarvex {

class CNewFileSelector;
class CTextEdit;
class CTextLabel;
class OptionMenu;
class TextButton;
class ViewContainer;

// The window every product gets: a black frame with a bar above the content
// area for the bank, the presets and the settings clipboard (with an About
// button), a bar below it for the input and output levels, the oversampling
// and routing choices, "64 bit" and the version, and an About overlay that
// scrolls the product's About text. The product's panel is its slave 0,
// centred in the content area. User-interface thread only.
class DefaultGUIWrapper : public AudioApplicationEditor
{
public:
    // Tags of the command controls; no binder binds them.
    enum CommandTag : int32_t
    {
        loadTag = 6000,
        saveTag = 6001,
        presetMenuTag = 6002,
        addTag = 6003,
        removeTag = 6004,
        revertTag = 6005,
        storeTag = 6006,
        bankNameTag = 6007,
        renameTag = 6008,
        copyTag = 6009,
        pasteTag = 6010,
        aboutTag = 6011,
        alertOkTag = 6012,
        renameOkTag = 6013,
        renameCancelTag = 6014,
        scaleMenuTag = 6015
    };
    static constexpr int32_t stripSlaveId = 1;

    // The window is innerWidth + 2 margin wide and innerHeight + 46 + 2
    // margin high (and a strip's height more); the content area is
    // innerWidth by innerHeight.
    DefaultGUIWrapper(AudioApplicationCore* core, ParameterBinder* binder, double innerWidth, double innerHeight,
                      double margin);
    ~DefaultGUIWrapper() override;

    // The slave becomes slave 0, horizontally centred, at the top of the content area.
    void addSlave(GUIEditorSlave* slave, ParameterBinder* binder);
    // For a program's own window (the standalone's): a bar of `height`
    // pixels under the lower bar, drawn like the bars, whose inside (the
    // window's width less 2 by `height` less 2) holds `slave`'s views. The
    // window grows by `height`. The slave joins as slave stripSlaveId with no
    // binder, owned from now on; its controls report to it alone. One strip,
    // before the window opens; anything else deletes the slave.
    void addStrip(GUIEditorSlave* slave, double height);
    GUIEditorSlave* getStrip() const { return strip; }

    // Resolves the scale from its sources (gui/EditorScale.h) and sets it;
    // opening does it first. Host adapters call it before they report a size.
    void updateScale();
    // The host's own scale factor (LV2's ui:scaleFactor), 0 for none; it
    // counts when the user has made no choice. Takes effect at once when open.
    void setHostScale(double factor);
    // Resolves the scale, then builds the window (GUIEditorMaster::open).
    bool open(void* parentWindow) override;
    // Starts the process's preload (gui/kit/Preload.h) for this window: its
    // fonts and, at the scale it will open at where that is known without
    // asking the X server, its back buffer's memory and the pictures it and
    // its slaves show whole. Nothing without a display. For a host adapter,
    // as the plug-in is loaded; one that opens the window at once leaves
    // the back buffer out (`withBackBuffer` false): the window makes it
    // itself sooner than a preload's thread would.
    void preload(bool withBackBuffer = true) const;
    // For an editor that reaches the plug-in only through its host's ports,
    // whose core is a stand-in without the plug-in's bank: the bank and
    // preset sections are shown dimmed, under a cover whose tooltip is
    // `reason`. Before open().
    void setProgramFeaturesUnavailable(const String& reason);
    bool areProgramFeaturesAvailable() const { return unavailableReason.isEmpty(); }

    // The preset menu, the buttons' states and the bank name from the core.
    void updatePresetSection();
    void updateInputDisplay(float value);
    void updateOutputDisplay(float value);
    // The texts of the parameter bound to `tag`: its labels, or the texts of
    // 0 and 1; "N.A." (the menu disabled) when the tag is unbound.
    void fillMenuFromParameter(OptionMenu* menu, int32_t tag);

    // Views of the open window (null while closed), for the host and tests.
    OptionMenu* getPresetMenu() const { return presetMenu; }
    // The size menu of the lower bar: shown while the pointer is over the bar's free space on the left.
    OptionMenu* getScaleMenu() const { return scaleMenu; }
    CTextEdit* getBankNameField() const { return bankNameField; }
    TextButton* getCommandButton(int32_t tag) const;
    CTextLabel* getInputValueDisplay() const { return inputValueDisplay; }
    CTextLabel* getOutputValueDisplay() const { return outputValueDisplay; }
    ViewContainer* getAboutOverlay() const { return aboutOverlay; }
    ViewContainer* getCreditsContainer() const { return creditsContainer; }
    const TextInputDialogValueHolder::Listener& getTextValueHolder() const { return textValueHolder; }

    // The kit's alert dialog over the middle of the window, "\n" between
    // lines; nothing while another dialog is shown or the window is closed.
    void showError(const String& message);

protected:
    void createContent(CFrame* frame) override;
    void onOwnValueChanged(int32_t tag, float value) override;
    void onBeginEdit(int32_t tag) override;
    void onEndEdit(int32_t tag) override;
    void onSlaveEndEdit(GUIEditorSlave* slave, int32_t tag) override;
    void onSlaveMessage(GUIEditorSlave* slave, const Event& event) override;
    bool onEvent(const Event& event) override;
    void onIdle() override;
    void onClose() override;
    void onControlsCleared() override;
    void onControlUpdated(int32_t tag, float value) override;

private:
    // What the preset section shows; compared on idle so that program
    // changes made elsewhere (the host, another window) show at once.
    struct PresetSection
    {
        std::vector<String> names;
        std::vector<bool> modified;
        int32_t current = -1;
        String bankName;
        bool clipboardFull = false;
    };
    PresetSection readPresetSection() const;
    // Compares without copying anything, for every idle tick.
    bool presetSectionChanged() const;

    void buildTopBar(ViewContainer* bar);
    void buildBottomBarLabels(ViewContainer* bar);
    void buildAboutOverlay(CFrame* frame);
    TextButton* addButton(ViewContainer* bar, const CRect& rect, const char* title, int32_t tag, const char* tooltip);
    void updateDisplay(CTextLabel* display, int32_t tag, float value);
    void fadeDisplay(CTextLabel* display, int32_t tag);
    void scrollCredits();
    void followPointer();
    void followPointerForScaleMenu();
    void buildScaleMenu(ViewContainer* bar);
    void chooseScale(int32_t entry);
    void resetCredits();

    void runFileSelector(bool forSaving);
    void coverProgramFeatures(ViewContainer* bar);
    void addPreset();
    void removePreset();
    void openRenameDialog();
    void renamePreset();
    void copySettings();
    void pasteSettings();
    void toggleAbout();
    void closeModalView();
    void keepSelector(CNewFileSelector*& slot, CNewFileSelector* selector);

    double frameLeft = 0.0;
    double frameTop = 0.0;
    double frameRight;
    double frameBottom;
    double margin;
    double contentOffsetX = 0.0;
    double contentOffsetY = 0.0;
    double innerWidth;
    double innerHeight;
    CTextLabel* inputValueDisplay = nullptr;
    CTextLabel* outputValueDisplay = nullptr;
    ViewContainer* aboutOverlay = nullptr;
    ViewContainer* creditsContainer = nullptr;
    OptionMenu* presetMenu = nullptr;
    OptionMenu* scaleMenu = nullptr;
    double hostScale = 0.0;
    // A size chosen in the menu, applied on the next idle (not inside the menu's own handler); 0 for none.
    double pendingScale = 0.0;
    // Held with a reference, so that a later selector never takes the
    // address a finished one had.
    CNewFileSelector* loadSelector = nullptr;
    CNewFileSelector* saveSelector = nullptr;
    CTextEdit* bankNameField = nullptr;
    TextButton* renameButton = nullptr;
    TextButton* removeButton = nullptr;
    TextButton* addButtonView = nullptr;
    TextButton* revertButton = nullptr;
    TextButton* storeButton = nullptr;
    TextButton* copyButton = nullptr;
    TextButton* pasteButton = nullptr;
    String unavailableReason;
    TextButton* loadButton = nullptr;
    TextButton* saveButton = nullptr;
    TextButton* aboutButton = nullptr;
    TextInputDialogValueHolder::Listener textValueHolder;
    String aboutText;
    int64_t aboutLineCount = 0;
    PresetSection shownSection;
    GUIEditorSlave* strip = nullptr;
    double stripHeight = 0.0;
};

} // namespace tarvex
