/*
 * Builds the rig's strip and keeps it in step with a RigController. createContent() lays out the
 * gate button, threshold knob, cabinet menu and status label. follow() runs on each idle tick and
 * after each choice, and copies the controller's settings, shown choice and status into those
 * views whenever the controller's revision has moved. The menu's entries match entryChoices index
 * for index and are rebuilt when the recent files change; picking one hands its choice to the
 * controller, while the load entry opens a file chooser whose answer arrives through onEvent().
 * Refusals the controller keeps show as the editor's alert, wrapped to fit.
 */
#include "standalone/RigStrip.h"

#include "gui/BarViews.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/OptionMenu.h"
#include "gui/TextButton.h"
#include "gui/VectorSimpleKnob.h"
#include "gui/ViewContainer.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CNewFileSelector.h"
#include "rig/BuiltInCabinets.h"
#include "rig/NoiseGate.h"
#include "standalone/RigController.h"

#include <cmath>
#include <cstdio>

namespace tarvex {

namespace {

constexpr double thresholdRange = NoiseGate::maxThresholdDb - NoiseGate::minThresholdDb;
// The alert's lines: its box stays inside the window.
constexpr size_t alertLineLength = 64;

// Breaks at spaces into lines of at most `length` characters; a longer word
// (a path) is cut where it must be.
std::string wrapped(const std::string& text, size_t length)
{
    std::string out;
    std::string line;
    // out gets a newline before every line but the first, so the text never ends in one; an empty
    // text gives an empty string.
    auto flush = [&] {
        out += (out.empty() ? "" : "\n") + line;
        line.clear();
    };
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        // A word longer than a line is cut into full lines of its own: with length 4, "abcdefghij"
        // gives "abcd" and "efgh" and leaves "ij" to start the next line.
        while (word.size() > length)
        {
            if (!line.empty())
                flush();
            line = word.substr(0, length);
            word.erase(0, length);
            flush();
        }
        // The 1 counts the space the word would be joined with.
        if (!line.empty() && line.size() + 1 + word.size() > length)
            flush();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        flush();
    return out;
}

} // namespace

RigStrip::RigStrip(RigController& controller) : GUIEditorSlave(nullptr, numTags, nullptr, 0), controller(controller)
{
}

RigStrip::~RigStrip()
{
    if (selector != nullptr)
        selector->forget();
}

float RigStrip::thresholdToValue(float dB)
{
    // Maps the gate's range onto 0 to 1: minThresholdDb sits at 0, maxThresholdDb at 1.
    return static_cast<float>((dB - NoiseGate::minThresholdDb) / thresholdRange);
}

float RigStrip::valueToThreshold(float value)
{
    // Whole decibels: the pop-up shows what the gate gets.
    return std::round(static_cast<float>(NoiseGate::minThresholdDb + value * thresholdRange));
}

void RigStrip::createContent()
{
    ViewContainer* bar = getContainer();
    bar->addView(BarViews::caption(CRect(7, 6, 37, 17), "GATE"));
    gateButton = new TextButton(CRect(40, 3, 66, 19), this, gateTag, String("On"), CTextButton::kOnOffStyle);
    gateButton->setTooltipText("Noise gate on or off");
    bar->addView(gateButton);
    bar->addView(BarViews::caption(CRect(70, 6, 136, 17), "THRESHOLD"));
    auto* knob = new VectorSimpleKnob(CRect(138, 3, 154, 19), this, thresholdTag);
    knob->setLineWidth(2.0);
    knob->setDefaultValue(thresholdToValue(NoiseGate::defaultThresholdDb));
    bar->addView(knob);
    bar->addView(new BarViews::Separator(CRect(159, 1, 162, 19)));
    bar->addView(BarViews::caption(CRect(165, 6, 213, 17), "CABINET"));
    cabinetMenu = BarViews::menu(CRect(216, 3, 356, 19), this, cabinetTag);
    bar->addView(cabinetMenu);
    bar->addView(new BarViews::Separator(CRect(360, 1, 363, 19)));
    statusLabel = new CTextLabel(CRect(367, 3, getWidth() - 6, 19), "", nullptr, CTextLabel::kNoFrame);
    statusLabel->setFont(Font::arial(10));
    statusLabel->setFontColour(colours::white);
    statusLabel->setBackColour(colours::transparent);
    statusLabel->setFrameColour(colours::transparent);
    statusLabel->setHoriAlign(HoriAlign::left);
    bar->addView(statusLabel);
    setControl(gateTag, gateButton);
    setControl(thresholdTag, knob);
    setControl(cabinetTag, cabinetMenu);

    // The pop-up over the lower bar, above the knob, as the editor's INPUT
    // and OUTPUT show theirs: the strip's bar is the window's last 24 pixels.
    if (CFrame* frame = master != nullptr ? master->getFrame() : nullptr)
    {
        // top is the upper edge of the lower bar; the display sits from 20 to 4 pixels above it.
        const double top = frame->getViewSize().getHeight() - BarViews::height;
        thresholdDisplay = BarViews::valueDisplay(CRect(123, top - 20, 171, top - 4));
        frame->addView(thresholdDisplay);
    }
    // One less than the controller's revision makes the first follow() fill every control although
    // nothing changed; the cleared entryChoices make it build the menu.
    shownRevision = controller.getRevision() - 1;
    shownRecentFiles.clear();
    entryChoices.clear();
    follow();
}

void RigStrip::fillCabinetMenu()
{
    cabinetMenu->removeAllEntry();
    // Each addEntry() is paired with a push into entryChoices, so entry i stands for
    // entryChoices[i].
    entryChoices.clear();
    auto add = [&](const CabinetChoice& choice, const std::string& title) {
        cabinetMenu->addEntry(title.c_str());
        entryChoices.push_back(choice);
    };
    add(CabinetChoice::off(), CabinetChoice::offName);
    for (const CabinetModel& model : builtInCabinets())
        add(CabinetChoice::builtIn(model.name), model.name);
    add(CabinetChoice::off(), "-");
    // The count before the add is the index the load entry is about to get.
    loadEntryIndex = cabinetMenu->getNbEntries();
    add(CabinetChoice::off(), loadEntry);
    // Kept so that follow() can tell when the recent files change and the menu must be rebuilt.
    shownRecentFiles = controller.getSettings().recentFiles;
    for (const std::string& path : shownRecentFiles)
        add(CabinetChoice::file(path), RigController::displayName(CabinetChoice::file(path)));
}

void RigStrip::follow()
{
    if (cabinetMenu == nullptr || controller.getRevision() == shownRevision)
        return;
    shownRevision = controller.getRevision();
    const RigSettings& settings = controller.getSettings();
    setControlValue(gateTag, settings.gateOn ? 1.0f : 0.0f);
    // The knob is left alone while the user turns it (getEditing() above zero), so the rounded
    // value the controller keeps does not pull it back mid-drag.
    if (CControl* knob = getControl(thresholdTag); knob != nullptr && knob->getEditing() <= 0)
        setControlValue(thresholdTag, thresholdToValue(settings.thresholdDb));
    if (entryChoices.empty() || settings.recentFiles != shownRecentFiles)
        fillCabinetMenu();
    const CabinetChoice shown = controller.getShownChoice();
    int32_t current = -1;
    // Off is stored under three entries: the Off entry, the separator and the load entry. The
    // first match that is neither of the last two wins.
    for (size_t i = 0; i < entryChoices.size() && current < 0; ++i)
        if (entryChoices[i] == shown && !cabinetMenu->isSeparator(static_cast<int32_t>(i))
            && static_cast<int32_t>(i) != loadEntryIndex)
            current = static_cast<int32_t>(i);
    if (current < 0 && shown.kind == CabinetChoice::Kind::file)
    {
        // A file not among the recent ones yet (loading): shown at the end.
        current = cabinetMenu->addEntry(RigController::displayName(shown).c_str());
        entryChoices.push_back(shown);
    }
    // current stays -1 when nothing matches and the choice is not a file.
    cabinetMenu->setCurrent(current);
    cabinetMenu->setTooltipText(shown.kind == CabinetChoice::Kind::file ? shown.name.c_str() : "Cabinet");
    statusLabel->setText(controller.getStatusText().c_str());
    statusLabel->setTooltipText(controller.getStatusDetail().c_str());
    if (container != nullptr)
        container->invalid();
}

void RigStrip::onValueChanged(int32_t tag, float value)
{
    switch (tag)
    {
    case gateTag:
        controller.setGateOn(value >= 0.5f);
        break;
    case thresholdTag:
        controller.setThresholdDb(valueToThreshold(value));
        showThreshold();
        break;
    case cabinetTag:
        if (cabinetMenu != nullptr)
            chooseEntry(cabinetMenu->getCurrentIndex());
        break;
    default:
        break;
    }
}

void RigStrip::chooseEntry(int32_t entry)
{
    // The load entry carries Off in entryChoices, so it must be caught before the lookup, or
    // picking it would switch the cabinet off.
    if (entry == loadEntryIndex)
        runFileSelector();
    else if (entry >= 0 && entry < static_cast<int32_t>(entryChoices.size()) && !cabinetMenu->isSeparator(entry))
        controller.chooseCabinet(entryChoices[static_cast<size_t>(entry)]);
    // The menu shows what the controller has (the load entry never stays).
    shownRevision = controller.getRevision() - 1;
    follow();
}

void RigStrip::runFileSelector()
{
    CFrame* frame = master != nullptr ? master->getFrame() : nullptr;
    if (frame == nullptr)
        return;
    CNewFileSelector* created = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
    if (created == nullptr)
        return;
    // A chooser still open from before is forgotten first, so selector names the newest one.
    if (selector != nullptr)
        selector->forget();
    selector = created;
    // One filter of every format read: zenity and kdialog both take the
    // patterns separated by spaces.
    CNewFileSelector::FileExtension sound;
    sound.description = "Impulse response";
    sound.extension = "wav *.WAV *.flac *.FLAC *.aif *.aiff *.AIF *.AIFF *.ogg";
    selector->addFileExtension(sound);
    const CabinetChoice shown = controller.getShownChoice();
    if (shown.kind == CabinetChoice::Kind::file)
    {
        // The chooser starts in the folder of the file shown, slash included: /home/u/irs/a.wav
        // starts it in /home/u/irs/.
        const std::string::size_type slash = shown.name.find_last_of('/');
        if (slash != std::string::npos)
            selector->setInitialDirectory(shown.name.substr(0, slash + 1).c_str());
    }
    selector->setTitle("Choose an impulse response file...");
    selector->run(this);
}

bool RigStrip::onEvent(const Event& event)
{
    CNewFileSelector* s = GUIEditor::getFileSelector(event);
    // Events from any other chooser, one forgotten earlier among them, are left to others.
    if (s == nullptr || s != selector)
        return false;
    // A chooser closed with no file selected still counts as handled and changes nothing.
    if (s->getNumSelectedFiles() >= 1)
        controller.chooseCabinet(CabinetChoice::file(s->getSelectedFile(0)));
    return true;
}

void RigStrip::onBeginEdit(int32_t tag)
{
    if (tag == thresholdTag && thresholdDisplay != nullptr)
    {
        showThreshold();
        thresholdDisplay->beginEdit();
    }
}

void RigStrip::onEndEdit(int32_t tag)
{
    if (tag == thresholdTag && thresholdDisplay != nullptr)
        thresholdDisplay->endEdit();
}

void RigStrip::showThreshold()
{
    if (thresholdDisplay == nullptr)
        return;
    char text[32];
    // Shows the controller's value, clamped by setThresholdDb(), rather than the knob's; %.0f
    // matches the whole decibels valueToThreshold() gives.
    std::snprintf(text, sizeof text, "%.0f dB", static_cast<double>(controller.getSettings().thresholdDb));
    thresholdDisplay->setText(text);
}

void RigStrip::onIdle()
{
    if (cabinetMenu == nullptr)
        return;
    BarViews::followEditing(thresholdDisplay, true);
    follow();
    // takeAlert() empties the controller's alert, so each refusal is shown once.
    const std::string alert = controller.takeAlert();
    if (!alert.empty())
        if (auto* editor = dynamic_cast<DefaultGUIWrapper*>(master))
            editor->showError(String(wrapped(alert, alertLineLength).c_str()));
}

void RigStrip::onClose()
{
    // The frame ends a running chooser without telling anyone.
    if (selector != nullptr)
        selector->forget();
    selector = nullptr;
}

void RigStrip::onControlsCleared()
{
    // These views are freed with the window. With loadEntryIndex at -1, no menu index counts as
    // the load entry until the menu is filled again; selector is left to onClose().
    gateButton = nullptr;
    cabinetMenu = nullptr;
    statusLabel = nullptr;
    thresholdDisplay = nullptr;
    entryChoices.clear();
    shownRecentFiles.clear();
    loadEntryIndex = -1;
}

} // namespace tarvex
