/*
 * Builds the default window around a program's panels. Its parts are a top bar for bank, preset
 * and settings-clipboard commands; a lower bar with input and output knobs, oversampling and
 * routing menus and a hidden size menu; an optional strip below; and an About overlay. The
 * constructor fixes the frame size, and createContent builds every view into a new frame.
 * onControlsCleared drops the pointers to those views when they go. Commands arrive through
 * onOwnValueChanged and file-selector events. onIdle fades the value pop-ups, scrolls the credits,
 * shows the hover controls, applies a chosen scale and redraws the preset section when the core's
 * bank differs from what is shown. Reads of the core's bank take its state lock.
 */
#include "gui/DefaultGUIWrapper.h"

#include "core/File.h"
#include "framework/AudioApplicationCore.h"
#include "gui/AlertDialogBuilder.h"
#include "gui/BarViews.h"
#include "gui/EditorScale.h"
#include "gui/OptionMenu.h"
#include "gui/SettingsClipboard.h"
#include "gui/TextButton.h"
#include "gui/TextInputDialogBuilder.h"
#include "gui/VectorSimpleKnob.h"
#include "gui/ViewContainer.h"
#include "gui/kit/Bitmap.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CNewFileSelector.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CTextLabel.h"
#include "gui/kit/Preload.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <strings.h>

namespace tarvex {

namespace {

constexpr Colour grey = BarViews::grey;
constexpr Colour barTint = BarViews::tint;
constexpr float disabledAlpha = 0.4f;
// Tags 0 to 3 are the four controls the base editor is built with; the other command tags are
// handled by onOwnValueChanged only.
constexpr int32_t inputTag = 0;
constexpr int32_t outputTag = 1;
constexpr int32_t oversamplingTag = 2;
constexpr int32_t routingTag = 3;
// The size menu sits in the lower bar's free space between INPUT and
// OVERSAMPLING, unseen until the pointer comes there: the bar looks as it
// always has.
constexpr double scaleMenuLeft = 115.0;
constexpr double scaleMenuWidth = 52.0;
constexpr double scaleZoneLeft = 111.0;
constexpr double scaleZoneRightFromEnd = 370.0;
constexpr const char* backgroundPicture = "ContainerBackground.png";

using BarViews::caption;
using BarViews::Separator;

// Strings without text give an empty C string, never a null, to views and std::string.
const char* utf8(const String& s)
{
    return s.hasText() ? s.toRawUTF8() : "";
}

// Takes the clicks meant for the dimmed controls under it, and shows why
// they do nothing.
class UnavailableCover : public View
{
public:
    UnavailableCover(const CRect& r, const String& reason) : View(r) { setTooltipText(reason.toRawUTF8()); }

    // Draws nothing, so the dimmed controls stay visible under it.
    void draw(DrawContext&) override { setDirty(false); }
    // Reports the click as handled, so it never reaches the controls it covers.
    MouseResult onMouseDown(CPoint&, const CButtonState&) override { return MouseResult::handledNoCapture; }
    bool onWheel(const CPoint&, float, const CButtonState&) override { return true; }
};

OptionMenu* barMenu(const CRect& r, IControlListener* listener, int32_t tag)
{
    return BarViews::menu(r, listener, tag);
}

void setEnabled(View* view, bool enabled)
{
    // A null view is ignored, so views that were never built can be passed.
    if (view == nullptr)
        return;
    view->setMouseEnabled(enabled);
    // A disabled view ignores the mouse and is drawn at 40% opacity.
    view->setAlphaValue(enabled ? 1.0f : disabledAlpha);
}

// Entry i of n for a normalised value, the last one for 1.
int32_t entryOf(float value, int32_t n)
{
    // For n = 3: 0.5 gives 1.5, so entry 1; 1.0 gives 3, clamped to entry 2. A negative value is
    // not clamped.
    int32_t i = static_cast<int32_t>(static_cast<float>(n) * value);
    return i >= n ? n - 1 : i;
}

String trimmedOfSpaces(const String& text)
{
    // Only space characters are trimmed: "  Pad  " becomes "Pad", and a name of spaces only
    // becomes empty.
    const std::string s = utf8(text);
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return String("");
    const size_t last = s.find_last_not_of(' ');
    return String(s.substr(first, last - first + 1).c_str());
}

// The Load chooser opens on its JSON filter, so Save proposes a name that
// filter shows. The bank name may come from a loaded file: it names a file,
// never a folder.
std::string proposedBankFileName(std::string bankName)
{
    // "Drums/Live" becomes "Drums-Live.json"; "bank.JSON" is kept as it is, because the extension
    // test ignores case. An empty name stays empty.
    std::replace(bankName.begin(), bankName.end(), '/', '-');
    if (bankName.empty())
        return bankName;
    const std::string extension = ".json";
    const bool hasExtension = bankName.size() > extension.size()
        && strcasecmp(bankName.c_str() + bankName.size() - extension.size(), extension.c_str()) == 0;
    return hasExtension ? bankName : bankName + extension;
}

} // namespace

DefaultGUIWrapper::DefaultGUIWrapper(AudioApplicationCore* core, ParameterBinder* binder, double innerWidth,
                                     double innerHeight, double margin)
    : AudioApplicationEditor(core, 4, binder, 1), margin(margin), innerWidth(innerWidth), innerHeight(innerHeight)
{
    frameRight = innerWidth + 2.0 * margin;
    // Two 24-pixel bars and both margins, less 2 pixels: an inner height of 300 with a margin of
    // 10 gives 366.
    frameBottom = innerHeight + 24.0 + 24.0 + 2.0 * margin - 2.0;
    setSize(frameRight, frameBottom);
    aboutText = core != nullptr ? core->getDescriptor().getAboutText() : String("");
    if (!aboutText.isEmpty())
    {
        // The line count is the number of newlines plus one: "a\nb" has 2 lines, and a trailing
        // newline adds an empty last line. Empty text leaves the count as initialised and builds
        // no About button.
        aboutLineCount = 1;
        const std::string text = utf8(aboutText);
        for (char c : text)
            if (c == '\n')
                ++aboutLineCount;
    }
}

DefaultGUIWrapper::~DefaultGUIWrapper()
{
    // Closing runs this editor's hooks, which must still exist.
    if (frame != nullptr)
        close();
}

void DefaultGUIWrapper::updateScale()
{
    // The scale is resolved again from every source, so a host factor and the user's choice are
    // weighed together each time.
    setScale(EditorScale::resolve(EditorScale::readSources(hostScale)));
}

void DefaultGUIWrapper::setHostScale(double factor)
{
    hostScale = factor;
    // Before the window opens the factor is only stored; open applies it.
    if (frame != nullptr)
        updateScale();
}

void DefaultGUIWrapper::preload(bool withBackBuffer) const
{
    // Without an X display there is nothing to preload for.
    if (std::getenv("DISPLAY") == nullptr)
        return;
    Preload::Order order;
    order.scale = EditorScale::resolveWithoutServer(hostScale);
    // A back buffer is sized only when a positive scale could be resolved and one is asked for, in
    // device pixels: 700 × 400 at 1.5 gives 1050 × 600.
    if (order.scale > 0.0 && withBackBuffer)
    {
        order.deviceWidth = static_cast<int>(std::lround(width * order.scale));
        order.deviceHeight = static_cast<int>(std::lround(height * order.scale));
    }
    order.fonts = {Font::arial(10), Font::arial(12), Font::arial(14)};
    order.pictures.push_back(backgroundPicture);
    // Each slave adds its own pictures to the background's.
    for (int32_t i = 0; i < slaves.size(); ++i)
        slaves[i]->addPicturesToPreload(order.pictures);
    Preload::start(std::move(order));
}

bool DefaultGUIWrapper::open(void* parentWindow)
{
    updateScale();
    return AudioApplicationEditor::open(parentWindow);
}

void DefaultGUIWrapper::addSlave(GUIEditorSlave* slave, ParameterBinder* slaveBinder)
{
    // Centred horizontally at the top of the content area, as slave 0.
    slave->setPosition((width - slave->getWidth()) * 0.5, 0.0);
    GUIEditorMaster::addSlave(0, slave, slaveBinder);
}

void DefaultGUIWrapper::addStrip(GUIEditorSlave* slave, double height)
{
    // Only one strip, only before the frame exists, and at least 2 pixels high; `!(height >= 2.0)`
    // also rejects NaN. A refused slave is deleted, so ownership passes on every call.
    if (strip != nullptr || frame != nullptr || !(height >= 2.0))
    {
        delete slave;
        return;
    }
    strip = slave;
    stripHeight = height;
    frameBottom += height;
    setSize(frameRight, frameBottom);
    // Inside the strip's tinted bar, whose edges are the frame's black.
    slave->setPosition(0.0, 0.0);
    // Set 1 pixel in from each edge of the strip's black bar.
    slave->setSize(frameRight - 2.0, height - 2.0);
    GUIEditorMaster::addSlave(stripSlaveId, slave, nullptr);
}

TextButton* DefaultGUIWrapper::getCommandButton(int32_t tag) const
{
    // Maps a command tag to its button, or null for other tags and after the views are cleared.
    switch (tag)
    {
    case loadTag:
        return loadButton;
    case saveTag:
        return saveButton;
    case addTag:
        return addButtonView;
    case removeTag:
        return removeButton;
    case revertTag:
        return revertButton;
    case storeTag:
        return storeButton;
    case renameTag:
        return renameButton;
    case copyTag:
        return copyButton;
    case pasteTag:
        return pasteButton;
    case aboutTag:
        return aboutButton;
    default:
        return nullptr;
    }
}

// ---- Building ----

void DefaultGUIWrapper::createContent(CFrame* newFrame)
{
    const double W = frameRight;
    // The lower bar's bottom; a program's strip lies under it.
    const double H = frameBottom - stripHeight;
    newFrame->setBackgroundColour(colours::black);
    newFrame->enableTooltips(true, 1000);

    // The panel area lies one margin in and 23 pixels below the top, so it starts on the top bar's
    // last pixel row.
    auto* content = new ViewContainer(margin + contentOffsetX, margin + 23.0 + contentOffsetY, margin + innerWidth,
                                      margin + 23.0 + innerHeight, nullptr);
    if (Bitmap* background = Bitmap::getShared(backgroundPicture))
    {
        content->setBackground(background);
        // The container has been given the bitmap, so this function's own reference to it is
        // released here.
        background->forget();
    }
    auto* topBar = new ViewContainer(0.0, 0.0, W, 24.0, nullptr);
    topBar->setBackgroundColour(colours::black);
    auto* topInner = new ViewContainer(1.0, 1.0, W - 1.0, 23.0, nullptr);
    topInner->setBackgroundColour(barTint);
    topBar->addView(topInner);
    auto* bottomBar = new ViewContainer(0.0, H - 24.0, W, H, nullptr);
    bottomBar->setBackgroundColour(colours::black);
    auto* bottomInner = new ViewContainer(1.0, 1.0, W - 1.0, 23.0, nullptr);
    bottomInner->setBackgroundColour(barTint);
    bottomBar->addView(bottomInner);
    // The strip is left out here; it goes into its own bar below.
    for (int32_t i = 0; i < slaves.size(); ++i)
        if (slaves[i] != strip)
            attachSlave(slaves[i], content);
    // Views added later draw over earlier ones, so the bars cover the content's edges.
    newFrame->addView(content);
    newFrame->addView(topBar);
    newFrame->addView(bottomBar);
    if (strip != nullptr)
    {
        // Built once the bars are in the frame, so that a pop-up the strip
        // adds to the frame shows over the lower bar.
        auto* stripBar = new ViewContainer(0.0, H, W, frameBottom, nullptr);
        stripBar->setBackgroundColour(colours::black);
        auto* stripInner = new ViewContainer(1.0, 1.0, W - 1.0, stripHeight - 1.0, nullptr);
        stripInner->setBackgroundColour(barTint);
        stripBar->addView(stripInner);
        newFrame->addView(stripBar);
        attachSlave(strip, stripInner);
    }

    buildTopBar(topInner);
    // The cover goes in after the top bar's controls so that it sits above them.
    if (!unavailableReason.isEmpty())
        coverProgramFeatures(topInner);
    buildBottomBarLabels(bottomInner);

    auto* inputKnob = new VectorSimpleKnob(CRect(91, 3, 107, 19), this, inputTag);
    inputKnob->setLineWidth(2.0);
    auto* outputKnob = new VectorSimpleKnob(CRect(W - 73, 3, W - 57, 19), this, outputTag);
    outputKnob->setLineWidth(2.0);
    setControl(inputTag, inputKnob);
    setControl(outputTag, outputKnob);

    // The pop-ups are 16 pixels high and end 4 pixels above the lower bar. They go into the frame,
    // not the bar, so they can show outside it.
    inputValueDisplay = BarViews::valueDisplay(CRect(75, H - 44, 123, H - 28));
    outputValueDisplay = BarViews::valueDisplay(CRect(W - 90, H - 44, W - 42, H - 28));
    newFrame->addView(inputValueDisplay);
    newFrame->addView(outputValueDisplay);

    OptionMenu* oversamplingMenu = barMenu(CRect(W - 280, 3, W - 248, 19), this, oversamplingTag);
    fillMenuFromParameter(oversamplingMenu, oversamplingTag);
    // Unbound oversampling hides the menu, and buildBottomBarLabels hides its caption and
    // separator the same way.
    oversamplingMenu->setVisible(isTagBound(oversamplingTag));
    setControl(oversamplingTag, oversamplingMenu);

    OptionMenu* routingMenu = barMenu(CRect(W - 188, 3, W - 128, 19), this, routingTag);
    if (core != nullptr)
    {
        const Array<AudioApplicationCore::SupportedRoutingMode>& modes = core->getRoutingModes();
        for (int32_t i = 0; i < modes.size(); ++i)
            routingMenu->addEntry(utf8(modes[i].name));
    }
    // A core with no routing modes gets one placeholder entry, and any menu left with a single
    // entry is selected and dimmed.
    if (routingMenu->getNbEntries() == 0)
        routingMenu->addEntry("N.A.");
    if (routingMenu->getNbEntries() == 1)
    {
        routingMenu->setCurrent(0);
        setEnabled(routingMenu, false);
    }
    setControl(routingTag, routingMenu);

    if (!aboutText.isEmpty())
    {
        // Without about text the "?" button and the overlay are never built, and aboutOverlay
        // stays null.
        aboutButton = addButton(topInner, CRect(W - 21, 3, W - 5, 19), "?", aboutTag, "About");
        buildAboutOverlay(newFrame);
    }

    // The knobs and menus join the bar only after their own setup, and the size menu goes last so
    // it lies above the bar's other views.
    bottomInner->addView(inputKnob);
    bottomInner->addView(outputKnob);
    bottomInner->addView(oversamplingMenu);
    bottomInner->addView(routingMenu);
    buildScaleMenu(bottomInner);

    if (core != nullptr)
    {
        // Values and defaults are read together under the lock, so both come from one state of the
        // bank.
        const auto lock = core->lockState();
        const ProgramBank& bank = core->getProgramBank();
        const Program& current = core->getCurrentProgram();
        for (int32_t tag = 0; tag < getNumControls(); ++tag)
        {
            if (!isTagBound(tag))
                continue;
            const int32_t index = binder->getParameterIndex(tag);
            setControlValue(tag, current.getValue(index));
            setControlDefaultValue(tag, bank.getDefaultProgram().getValue(index));
        }
    }
    // The preset section and the value texts are filled last, once every view they touch exists.
    updatePresetSection();
    updateInputDisplay(inputKnob->getValueNormalized());
    updateOutputDisplay(outputKnob->getValueNormalized());
}

TextButton* DefaultGUIWrapper::addButton(ViewContainer* bar, const CRect& rect, const char* title, int32_t tag,
                                         const char* tooltip)
{
    // Kick style: the button sends 1 on press, which onOwnValueChanged treats as the command.
    auto* button = new TextButton(rect, this, tag, String(title), CTextButton::kKickStyle);
    if (tooltip != nullptr)
        button->setTooltipText(tooltip);
    bar->addView(button);
    return button;
}

void DefaultGUIWrapper::buildTopBar(ViewContainer* bar)
{
    bar->addView(caption(CRect(6, 6, 36, 17), "BANK"));
    // Immediate text change sends every keystroke as a value change, so the bank name follows the
    // typing.
    bankNameField = new CTextEdit(CRect(39, 3, 113, 19), this, bankNameTag, "");
    bankNameField->setFrameColour(grey);
    bankNameField->setFont(Font::arial(10));
    bankNameField->setTruncateMode(CTextLabel::Truncate::tail);
    bankNameField->setImmediateTextChange(true);
    bar->addView(bankNameField);
    loadButton = addButton(bar, CRect(117, 3, 149, 19), "Load", loadTag, "Load bank from file");
    saveButton = addButton(bar, CRect(153, 3, 185, 19), "Save", saveTag, "Save bank to file");
    bar->addView(new Separator(CRect(189, 1, 192, 19)));
    bar->addView(caption(CRect(193, 6, 239, 17), "PRESET"));
    presetMenu = barMenu(CRect(241, 3, 341, 19), this, presetMenuTag);
    bar->addView(presetMenu);
    // Lies over the right end of the preset menu, at 325–341 within 241–341.
    renameButton = addButton(bar, CRect(325, 3, 341, 19), "E", renameTag, "Rename preset");
    // Shown while the pointer is over the preset menu; the first idle would hide it anyway.
    renameButton->setVisible(false);
    addButtonView = addButton(bar, CRect(345, 3, 361, 19), "+", addTag, "Add preset");
    removeButton = addButton(bar, CRect(365, 3, 381, 19), "-", removeTag, "Remove preset");
    revertButton = addButton(bar, CRect(385, 3, 425, 19), "Revert", revertTag, "Revert settings");
    storeButton = addButton(bar, CRect(429, 3, 469, 19), "Store", storeTag, "Store settings");
    bar->addView(new Separator(CRect(473, 1, 476, 19)));
    bar->addView(caption(CRect(479, 6, 531, 17), "SETTINGS"));
    copyButton = addButton(bar, CRect(535, 3, 571, 19), "Copy", copyTag, "Copy settings to clipboard");
    pasteButton = addButton(bar, CRect(575, 3, 611, 19), "Paste", pasteTag, "Paste settings from clipboard");
}

void DefaultGUIWrapper::setProgramFeaturesUnavailable(const String& reason)
{
    // Read by createContent and the idle checks; views that are already built keep their state
    // until the frame is built again.
    unavailableReason = reason;
}

void DefaultGUIWrapper::coverProgramFeatures(ViewContainer* bar)
{
    for (View* view : std::initializer_list<View*>{ bankNameField, loadButton, saveButton, presetMenu, addButtonView,
                                                    removeButton, revertButton, storeButton })
        setEnabled(view, false);
    // The bank and preset sections, up to the settings clipboard, which works on
    // the values the ports carry.
    bar->addView(new UnavailableCover(CRect(0, 0, 472, 22), unavailableReason));
}

void DefaultGUIWrapper::buildBottomBarLabels(ViewContainer* bar)
{
    const double W = frameRight;
    const bool oversamplingBound = isTagBound(oversamplingTag);
    // Without a core the caption reads "v " alone.
    const String version =
        String("v ") + (core != nullptr ? core->getDescriptor().getVersionText(false) : String(""));
    bar->addView(caption(CRect(W - 46, 6, W - 6, 17), utf8(version)));
    bar->addView(caption(CRect(7, 6, 47, 17), "64 bit"));
    bar->addView(caption(CRect(55, 6, 90, 17), "INPUT"));
    CTextLabel* oversamplingLabel = caption(CRect(W - 366, 6, W - 282, 17), "OVERSAMPLING");
    oversamplingLabel->setVisible(oversamplingBound);
    bar->addView(oversamplingLabel);
    bar->addView(caption(CRect(W - 240, 6, W - 190, 17), "ROUTING"));
    bar->addView(caption(CRect(W - 120, 6, W - 75, 17), "OUTPUT"));
    bar->addView(new Separator(CRect(52, 1, 55, 19)));
    auto* oversamplingSeparator = new Separator(CRect(W - 244, 1, W - 241, 19));
    oversamplingSeparator->setVisible(oversamplingBound);
    bar->addView(oversamplingSeparator);
    bar->addView(new Separator(CRect(W - 124, 1, W - 121, 19)));
    bar->addView(new Separator(CRect(W - 53, 1, W - 50, 19)));
}

void DefaultGUIWrapper::buildScaleMenu(ViewContainer* bar)
{
    scaleMenu = barMenu(CRect(scaleMenuLeft, 3, scaleMenuLeft + scaleMenuWidth, 19), this, scaleMenuTag);
    scaleMenu->addEntry("Auto");
    // Entry 0 is Auto; entry i + 1 is step i.
    for (int percent : EditorScale::steps)
        scaleMenu->addEntry((std::to_string(percent) + " %").c_str());
    // The saved choice is rounded to a percentage and matched against the steps: 1.5 gives 150,
    // which selects that step's entry. A value matching no step selects Auto.
    const int chosen = static_cast<int>(std::lround(EditorScale::readUserChoice() * 100.0));
    int32_t current = 0;
    for (int32_t i = 0; i < EditorScale::numSteps; ++i)
        if (EditorScale::steps[i] == chosen)
            current = i + 1;
    scaleMenu->setCurrent(current);
    scaleMenu->setTooltipText("Editor size");
    scaleMenu->setVisible(false);
    bar->addView(scaleMenu);
}

void DefaultGUIWrapper::chooseScale(int32_t entry)
{
    // Entry 0, or any entry out of range, writes 0. The scale is then resolved from the other
    // sources, and a step's percentage gives its factor directly: 125 gives 1.25.
    const int percent = entry >= 1 && entry <= EditorScale::numSteps ? EditorScale::steps[entry - 1] : 0;
    // Unwritable settings still change this window; the next one starts as before.
    EditorScale::writeUserChoice(percent);
    // Applied by onIdle on the next tick, not inside the menu's notification.
    pendingScale = percent > 0 ? percent / 100.0 : EditorScale::resolve(EditorScale::readSources(hostScale));
}

void DefaultGUIWrapper::buildAboutOverlay(CFrame* newFrame)
{
    const double W = frameRight;
    const double H = frameBottom;
    aboutOverlay = new ViewContainer(0.0, 0.0, W, H, nullptr);
    aboutOverlay->setBackgroundColour(Colour(0, 0, 0, 200));
    aboutOverlay->setVisible(false);
    // As tall as the overlay plus 16 pixels per line. The lines start just below the visible area,
    // and scrollCredits moves them up.
    creditsContainer = new ViewContainer(0.0, 0.0, W, H + 16.0 * static_cast<double>(aboutLineCount), nullptr);
    const std::string text = utf8(aboutText);
    size_t start = 0;
    for (int64_t i = 0; i < aboutLineCount; ++i)
    {
        const size_t end = text.find('\n', start);
        // Each line runs up to the next newline; the last one runs to the end of the text.
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const double top = H + 16.0 * static_cast<double>(i);
        auto* label = new CTextLabel(CRect(0.0, top, W, top + 16.0), line.c_str(), nullptr, 0);
        label->setFont(Font::arial(12));
        label->setFontColour(colours::white);
        label->setBackColour(colours::transparent);
        label->setFrameColour(colours::transparent);
        label->setHoriAlign(HoriAlign::centre);
        label->setMouseEnabled(false);
        creditsContainer->addView(label);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    aboutOverlay->addView(creditsContainer);
    // Covers the overlay, so that a click anywhere closes it.
    auto* closer = new TextButton(CRect(0.0, 0.0, W, H), this, aboutTag, String(""), CTextButton::kKickStyle);
    // Nearly invisible but still there to take clicks; it sends aboutTag, so toggleAbout hides the
    // overlay again.
    closer->setAlphaValue(0.0001f);
    aboutOverlay->addView(closer);
    newFrame->addView(aboutOverlay);
}

void DefaultGUIWrapper::fillMenuFromParameter(OptionMenu* menu, int32_t tag)
{
    const AudioApplicationParameter* p =
        core != nullptr && isTagBound(tag) ? core->getParameter(binder->getParameterIndex(tag)) : nullptr;
    // An unbound tag or a missing parameter gets one dimmed "N.A." entry.
    if (p == nullptr)
    {
        menu->addEntry("N.A.");
        menu->setCurrent(0);
        setEnabled(menu, false);
        return;
    }
    if (!p->isDiscrete())
    {
        // A continuous parameter offers two entries, the texts of its two ends.
        menu->addEntry(utf8(p->getText(0.0f)));
        menu->addEntry(utf8(p->getText(1.0f)));
        return;
    }
    // A discrete parameter offers one entry per slice.
    for (int32_t i = 0; i < p->getNumSlices(); ++i)
        menu->addEntry(utf8(p->getSliceText(i)));
}

// ---- The preset section ----

DefaultGUIWrapper::PresetSection DefaultGUIWrapper::readPresetSection() const
{
    // The clipboard state is read even without a core, so the Paste button always follows it.
    PresetSection section;
    section.clipboardFull = SettingsClipboard::get() != nullptr;
    if (core == nullptr)
        return section;
    // Names, flags, the current index and the bank name are all taken under one lock, so they
    // agree with each other.
    const auto lock = core->lockState();
    const ProgramBank& bank = core->getProgramBank();
    const int32_t n = bank.getNumPrograms();
    section.names.reserve(static_cast<size_t>(n));
    section.modified.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
    {
        const Program* program = bank.getProgram(i);
        section.names.push_back(program->getName());
        section.modified.push_back(program->isModified());
    }
    section.current = core->getCurrentProgramIndex();
    section.bankName = bank.getName();
    return section;
}

bool DefaultGUIWrapper::presetSectionChanged() const
{
    // Compares in place, without copying names, so it stays cheap on every idle tick.
    if ((SettingsClipboard::get() != nullptr) != shownSection.clipboardFull)
        return true;
    if (core == nullptr)
        return false;
    const auto lock = core->lockState();
    const ProgramBank& bank = core->getProgramBank();
    const int32_t n = bank.getNumPrograms();
    // A change in count, current index or bank name is enough; the names are compared only when
    // these agree.
    if (n != static_cast<int32_t>(shownSection.names.size()) || core->getCurrentProgramIndex() != shownSection.current
        || !(bank.getName() == shownSection.bankName))
        return true;
    for (int32_t i = 0; i < n; ++i)
    {
        const Program* program = bank.getProgram(i);
        if (program->isModified() != shownSection.modified[static_cast<size_t>(i)]
            || !(program->getName() == shownSection.names[static_cast<size_t>(i)]))
            return true;
    }
    return false;
}

void DefaultGUIWrapper::updatePresetSection()
{
    // What is shown is stored first, so the next presetSectionChanged compares against exactly
    // this state.
    shownSection = readPresetSection();
    const PresetSection& s = shownSection;
    const int32_t n = static_cast<int32_t>(s.names.size());
    if (presetMenu != nullptr)
    {
        presetMenu->removeAllEntry();
        for (int32_t i = 0; i < n; ++i)
        {
            // Modified presets carry a trailing "*".
            const String name = s.modified[static_cast<size_t>(i)] ? s.names[static_cast<size_t>(i)] + "*"
                                                                    : s.names[static_cast<size_t>(i)];
            presetMenu->addEntry(utf8(name));
        }
        // Selects the middle of the current entry's share: with 4 presets and the current at 2,
        // 0.125 + 0.5 = 0.625.
        if (n > 0)
            presetMenu->setValueNormalized(0.5f / static_cast<float>(n) + static_cast<float>(s.current) / static_cast<float>(n));
    }
    const bool bankShown = unavailableReason.isEmpty();
    // The last preset cannot be removed.
    setEnabled(removeButton, bankShown && n >= 2);
    // Never under the user's typing: the field shows what the bank is named by it.
    if (bankNameField != nullptr && !bankNameField->isEditingText())
        bankNameField->setText(utf8(s.bankName));
    // Revert and Store act only on a modified current preset, and never while program features are
    // unavailable.
    const bool modified = s.current >= 0 && s.current < n && s.modified[static_cast<size_t>(s.current)];
    setEnabled(revertButton, bankShown && modified);
    setEnabled(storeButton, bankShown && modified);
    setEnabled(pasteButton, s.clipboardFull);
    refreshFrame();
}

void DefaultGUIWrapper::updateInputDisplay(float value)
{
    updateDisplay(inputValueDisplay, inputTag, value);
}

void DefaultGUIWrapper::updateOutputDisplay(float value)
{
    updateDisplay(outputValueDisplay, outputTag, value);
}

void DefaultGUIWrapper::updateDisplay(CTextLabel* display, int32_t tag, float value)
{
    // Nothing is written without a bound parameter, so the pop-up keeps its last text.
    if (display == nullptr || core == nullptr || !isTagBound(tag))
        return;
    if (const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag)))
        display->setText(utf8(p->getTextWithLabel(value)));
}

// ---- Commands ----

void DefaultGUIWrapper::onOwnValueChanged(int32_t tag, float value)
{
    // Buttons act on their press; menus and the text field on every change.
    const bool pressed = value == 1.0f;
    // Buttons act only on a value of exactly 1; the scale, preset and bank-name cases act on every
    // change.
    switch (tag)
    {
    case inputTag:
        updateInputDisplay(value);
        break;
    case scaleMenuTag:
        if (scaleMenu != nullptr)
            chooseScale(scaleMenu->getCurrentIndex());
        break;
    case outputTag:
        updateOutputDisplay(value);
        break;
    case loadTag:
        if (pressed)
            runFileSelector(false);
        break;
    case saveTag:
        if (pressed)
            runFileSelector(true);
        break;
    case presetMenuTag:
        if (core != nullptr && presetMenu != nullptr)
        {
            // Selection by index; the section is redrawn at once rather than on the next idle.
            core->selectProgram(presetMenu->getCurrentIndex(), false);
            updatePresetSection();
        }
        break;
    case addTag:
        if (pressed)
            addPreset();
        break;
    case removeTag:
        if (pressed)
            removePreset();
        break;
    case revertTag:
        if (pressed && core != nullptr)
        {
            core->revertProgram();
            updatePresetSection();
        }
        break;
    case storeTag:
        if (pressed && core != nullptr)
        {
            core->storeProgram();
            updatePresetSection();
        }
        break;
    case bankNameTag:
        // Each keystroke renames the bank, because the field sends immediate changes.
        if (core != nullptr && bankNameField != nullptr)
            core->setBankName(String(bankNameField->getText().c_str()));
        break;
    case renameTag:
        if (pressed)
            openRenameDialog();
        break;
    case copyTag:
        if (pressed)
            copySettings();
        break;
    case pasteTag:
        if (pressed)
            pasteSettings();
        break;
    case aboutTag:
        if (pressed)
            toggleAbout();
        break;
    // The alert's OK and the rename Cancel both just close the dialog.
    case alertOkTag:
    case renameCancelTag:
        if (pressed)
            closeModalView();
        break;
    case renameOkTag:
        if (pressed)
            renamePreset();
        break;
    default:
        break;
    }
}

void DefaultGUIWrapper::keepSelector(CNewFileSelector*& slot, CNewFileSelector* selector)
{
    // The new selector is retained before the old one is released, so passing the held selector
    // again keeps it alive. A null releases the slot.
    if (selector != nullptr)
        selector->remember();
    if (slot != nullptr)
        slot->forget();
    slot = selector;
}

void DefaultGUIWrapper::runFileSelector(bool forSaving)
{
    if (frame == nullptr)
        return;
    CNewFileSelector* selector =
        CNewFileSelector::create(frame, forSaving ? CNewFileSelector::kSelectSaveFile : CNewFileSelector::kSelectFile);
    // The slot keeps its own reference so onEvent can match the event to Load or Save. The
    // creation reference is released after run.
    keepSelector(forSaving ? saveSelector : loadSelector, selector);
    if (selector == nullptr)
        return;
    CNewFileSelector::FileExtension json;
    json.description = "JSON file";
    json.extension = "json";
    json.mimeType = "application/json";
    selector->addFileExtension(json);
    if (forSaving)
    {
        selector->setDefaultSaveName(
            proposedBankFileName(bankNameField != nullptr ? bankNameField->getText().c_str() : "").c_str());
        selector->setTitle("Save sound bank as...");
    }
    else
    {
        selector->setTitle("Choose a sound bank file...");
    }
    selector->run(this);
    selector->forget();
}

bool DefaultGUIWrapper::onEvent(const Event& event)
{
    // Only file-selector events are handled, and only when at least one file was chosen; anything
    // else is passed on as unhandled.
    CNewFileSelector* s = GUIEditor::getFileSelector(event);
    if (s == nullptr || s->getNumSelectedFiles() < 1 || core == nullptr)
        return false;
    const File file(s->getSelectedFile(0));
    if (s == loadSelector)
    {
        if (!core->loadBank(file).isOK())
            showError("The selected file is not a valid bank \nfor this plug-in.");
        updatePresetSection();
        return true;
    }
    if (s == saveSelector)
    {
        if (!core->saveBank(file).isOK())
            showError("An error has occurred while trying to \nsave the bank.");
        return true;
    }
    return false;
}

void DefaultGUIWrapper::addPreset()
{
    if (core == nullptr)
        return;
    // The copy is stored before naming, so the new preset does not start out marked modified.
    Program copy = core->copyCurrentProgram();
    // The new preset starts clean: what it holds now is what Revert returns to.
    copy.store();
    String name;
    {
        const auto lock = core->lockState();
        const ProgramBank& bank = core->getProgramBank();
        // The lowest free number is used: with "Preset 1" and "Preset 3" present, the new name is
        // "Preset 2".
        for (int32_t number = 1;; ++number)
        {
            name = String("Preset ") + String(number, "%d");
            bool taken = false;
            for (int32_t i = 0; i < bank.getNumPrograms() && !taken; ++i)
                taken = bank.getProgram(i)->getName() == name;
            if (!taken)
                break;
        }
    }
    copy.setName(name);
    // The section is redrawn as soon as the program is added.
    core->addProgram(copy, true);
    updatePresetSection();
}

void DefaultGUIWrapper::removePreset()
{
    // A bank keeps at least one preset.
    if (core == nullptr || core->getNumPrograms() < 2)
        return;
    const int32_t c = core->getCurrentProgramIndex();
    // A neighbour is selected before removal: the previous preset, or the second one when the
    // first is removed.
    core->selectProgram(c == 0 ? 1 : c - 1, false);
    core->removeProgram(c);
    updatePresetSection();
}

void DefaultGUIWrapper::openRenameDialog()
{
    if (frame == nullptr || core == nullptr)
        return;
    const String currentName = core->getProgramName(core->getCurrentProgramIndex());
    TextInputDialogBuilder builder(this, renameOkTag, renameCancelTag);
    builder.valueHolder = &textValueHolder;
    // The dialog is centred on the frame's middle.
    builder.x = static_cast<int32_t>(frameRight / 2.0);
    builder.y = static_cast<int32_t>(frameBottom / 2.0);
    builder.centred = true;
    builder.title = String("RENAME PRESET");
    builder.setMessage(String("Change preset name to:"));
    builder.lineCount += 1;
    builder.text = currentName;
    CViewContainer* dialog = builder.build();
    // When the frame refuses the modal view, this function's reference to the dialog is released
    // and nothing is seeded.
    if (!frame->setModalView(dialog))
    {
        dialog->forget();
        return;
    }
    // The field starts with the current name, and so does what OK takes.
    CTextLabel seed(CRect(), utf8(currentName));
    // A temporary label passes the current name through the holder's usual path, so OK without
    // typing keeps that name.
    textValueHolder.valueChanged(&seed);
}

void DefaultGUIWrapper::renamePreset()
{
    const String name = trimmedOfSpaces(textValueHolder.getText());
    // An empty or all-space name is ignored, yet the dialog still closes.
    if (core != nullptr && !name.isEmpty())
    {
        core->setProgramName(name);
        updatePresetSection();
    }
    closeModalView();
}

void DefaultGUIWrapper::copySettings()
{
    if (core == nullptr)
        return;
    // Copying is under the lock. Setting the shown flag here keeps the next idle from redrawing
    // the section only for the clipboard.
    setEnabled(pasteButton, true);
    {
        const auto lock = core->lockState();
        SettingsClipboard::copyFrom(core->getCurrentProgram());
    }
    shownSection.clipboardFull = true;
}

void DefaultGUIWrapper::pasteSettings()
{
    const Program* clipboard = SettingsClipboard::get();
    if (core == nullptr || clipboard == nullptr)
        return;
    // Pastes into the current program, then redraws the section for the resulting state.
    core->pasteIntoProgram(*clipboard);
    updatePresetSection();
}

void DefaultGUIWrapper::resetCredits()
{
    // Puts the credits back at the start, just below the overlay's bottom edge.
    creditsContainer->setViewSize(CRect(0.0, 0.0, frameRight, frameBottom + 16.0 * static_cast<double>(aboutLineCount)));
}

void DefaultGUIWrapper::toggleAbout()
{
    if (aboutOverlay == nullptr)
        return;
    // Resized to the frame first, since frameBottom may have grown after the overlay was built.
    aboutOverlay->setViewSize(CRect(0.0, 0.0, frameRight, frameBottom));
    // Hidden means invisible or fully transparent. The toggle shows it in that case and hides it
    // otherwise; a transparent overlay is brought back to full opacity.
    const bool hidden = !aboutOverlay->isVisible() || !(aboutOverlay->getAlphaValue() > 0.0f);
    aboutOverlay->setVisible(hidden);
    if (hidden && !(aboutOverlay->getAlphaValue() > 0.0f))
        aboutOverlay->setAlphaValue(1.0f);
    resetCredits();
}

void DefaultGUIWrapper::showError(const String& message)
{
    if (frame == nullptr)
        return;
    AlertDialogBuilder builder(this, alertOkTag);
    builder.x = static_cast<int32_t>(frameRight / 2.0);
    builder.y = static_cast<int32_t>(frameBottom / 2.0);
    builder.centred = true;
    builder.title = String("Error");
    builder.setMessage(message);
    // OK sends alertOkTag, which closes the dialog.
    CViewContainer* alert = builder.build();
    // Refused while another dialog is shown.
    if (!frame->setModalView(alert))
        alert->forget();
}

void DefaultGUIWrapper::closeModalView()
{
    // A null modal view removes any dialog shown.
    if (frame != nullptr)
        frame->setModalView(nullptr);
}

// ---- Hooks ----

void DefaultGUIWrapper::onBeginEdit(int32_t tag)
{
    // Each knob starts an edit on its own pop-up, which followEditing then keeps shown.
    if (tag == inputTag && inputValueDisplay != nullptr)
        inputValueDisplay->beginEdit();
    else if (tag == outputTag && outputValueDisplay != nullptr)
        outputValueDisplay->beginEdit();
}

void DefaultGUIWrapper::onEndEdit(int32_t tag)
{
    // Ending the bank-name edit puts the field's frame back to grey; every end of edit then
    // redraws the preset section.
    if (tag == bankNameTag && bankNameField != nullptr)
        bankNameField->setFrameColour(grey);
    else if (tag == inputTag && inputValueDisplay != nullptr)
        inputValueDisplay->endEdit();
    else if (tag == outputTag && outputValueDisplay != nullptr)
        outputValueDisplay->endEdit();
    updatePresetSection();
}

void DefaultGUIWrapper::onSlaveEndEdit(GUIEditorSlave*, int32_t)
{
    // A panel edit may have modified the current preset.
    updatePresetSection();
}

void DefaultGUIWrapper::onSlaveMessage(GUIEditorSlave*, const Event& event)
{
    // Only the refresh event from AudioApplicationEditor's own source constant is handled, and
    // only while the window is open.
    if (event.getSourceName() == editorEventSourceName && event.getType() == refreshEvent && isOpen)
        updatePresetSection();
}

void DefaultGUIWrapper::onIdle()
{
    fadeDisplay(inputValueDisplay, inputTag);
    fadeDisplay(outputValueDisplay, outputTag);
    scrollCredits();
    followPointer();
    followPointerForScaleMenu();
    // A scale chosen from the menu is applied once and then cleared.
    if (pendingScale > 0.0)
    {
        const double chosen = pendingScale;
        pendingScale = 0.0;
        setScale(chosen);
    }
    // Program changes made elsewhere (the host, another window, automation
    // marking the preset modified) show without waiting for an edit here.
    if (presetMenu != nullptr && presetSectionChanged())
        updatePresetSection();
}

void DefaultGUIWrapper::fadeDisplay(CTextLabel* display, int32_t tag)
{
    // An unbound knob's pop-up never appears, though it still fades.
    BarViews::followEditing(display, isTagBound(tag));
}

void DefaultGUIWrapper::scrollCredits()
{
    // Scrolls only while the overlay shows.
    if (aboutOverlay == nullptr || creditsContainer == nullptr || !aboutOverlay->isVisible()
        || !(aboutOverlay->getAlphaValue() > 0.0f))
        return;
    CRect r = creditsContainer->getViewSize();
    // Up one pixel per tick. With a 400-pixel frame and 5 lines, the 480-pixel container rises 481
    // ticks before it starts again.
    r.offset(0.0, -1.0);
    if (r.bottom < 0.0)
        resetCredits();
    else
        creditsContainer->setViewSize(r);
}

void DefaultGUIWrapper::followPointer()
{
    if (renameButton == nullptr || frame == nullptr)
        return;
    CPoint where;
    // The rename button shows only with no dialog open, with program features available and with
    // the pointer over the preset menu.
    const bool over = presetMenu != nullptr && frame->getModalView() == nullptr && unavailableReason.isEmpty()
        && frame->getCurrentMouseLocation(where) && presetMenu->localToFrame(presetMenu->getViewSize()).pointInside(where);
    const bool shown = renameButton->isVisible() && renameButton->getAlphaValue() > 0.0f;
    if (over && !shown)
    {
        renameButton->setAlphaValue(1.0f);
        renameButton->setVisible(true);
    }
    else if (!over && shown)
    {
        renameButton->setVisible(false);
    }
}

void DefaultGUIWrapper::followPointerForScaleMenu()
{
    if (scaleMenu == nullptr || frame == nullptr)
        return;
    CPoint where;
    const double barBottom = frameBottom - stripHeight;
    // The hover zone is the lower bar from x 111 to 370 pixels before the right edge, above any
    // strip.
    const CRect bar(scaleZoneLeft, barBottom - 24.0, frameRight - scaleZoneRightFromEnd, barBottom);
    const bool over = frame->getModalView() == nullptr && frame->getCurrentMouseLocation(where) && bar.pointInside(where);
    // An open list keeps the menu shown after the pointer leaves the zone.
    const bool listOpen = frame->getPopupView() != nullptr && scaleMenu->isVisible();
    const bool shown = scaleMenu->isVisible();
    if ((over || listOpen) && !shown)
        scaleMenu->setVisible(true);
    else if (!over && !listOpen && shown)
        scaleMenu->setVisible(false);
}

void DefaultGUIWrapper::onClose()
{
    // A bank name being typed is committed while every view still exists.
    if (frame != nullptr)
        frame->setFocusView(nullptr);
    // The frame ends running selectors without telling anyone.
    keepSelector(loadSelector, nullptr);
    // Both held selectors are released, so onEvent can no longer match them.
    keepSelector(saveSelector, nullptr);
}

void DefaultGUIWrapper::onControlsCleared()
{
    // The views go with the frame; each pointer is nulled so idle and the commands see nothing
    // built. A pending scale and the shown section are dropped with them.
    inputValueDisplay = nullptr;
    outputValueDisplay = nullptr;
    aboutOverlay = nullptr;
    creditsContainer = nullptr;
    presetMenu = nullptr;
    scaleMenu = nullptr;
    pendingScale = 0.0;
    bankNameField = nullptr;
    renameButton = nullptr;
    removeButton = nullptr;
    addButtonView = nullptr;
    revertButton = nullptr;
    storeButton = nullptr;
    copyButton = nullptr;
    pasteButton = nullptr;
    loadButton = nullptr;
    saveButton = nullptr;
    aboutButton = nullptr;
    shownSection = PresetSection();
}

void DefaultGUIWrapper::onControlUpdated(int32_t tag, float value)
{
    if (tag == inputTag)
    {
        updateInputDisplay(value);
    }
    else if (tag == outputTag)
    {
        updateOutputDisplay(value);
    }
    else if (tag == oversamplingTag || tag == routingTag)
    {
        // The menus take the entry that holds the normalised value, through entryOf.
        if (auto* menu = dynamic_cast<OptionMenu*>(getControl(tag)))
            if (menu->getNbEntries() > 0)
                menu->setCurrent(entryOf(value, menu->getNbEntries()));
    }
    // Each control update also redraws the preset section while the window is open.
    if (isOpen)
        updatePresetSection();
}

} // namespace tarvex
