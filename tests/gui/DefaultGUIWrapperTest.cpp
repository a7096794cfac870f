/*
 * Drives the default wrapper window over a test core with WindowDriver clicks, drags, hovers, keys
 * and idle ticks, then checks both the core's programs, parameters and bank and what the window
 * shows. WrapperWindow declares core, wrapper and window in that order, so the wrapper is built
 * after the core it points at and the driver after the wrapper, and its destructor closes the
 * wrapper. The fixture clears SettingsClipboard before and after each test, because the clipboard
 * is shared by every wrapper instance. BankFileTest points HOME at a temporary folder and names a
 * chooser program that does not exist, so file choices are made in the window's own path field.
 */
#include "gui/DefaultGUIWrapper.h"
#include "gui/GUIWrapperParameterBinder.h"
#include "gui/OptionMenu.h"
#include "gui/SettingsClipboard.h"
#include "gui/TextButton.h"
#include "gui/ViewContainer.h"
#include "gui/kit/CNewFileSelector.h"
#include "gui/kit/CTextEdit.h"
#include "presets/Program.h"
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarvex {
namespace {

using editortest::EditorTestCore;
using editortest::text;
using editortest::WindowDriver;

ParameterBinder* wrapperBinder()
{
    // getInstance gives a const reference, but the wrapper takes a mutable binder pointer.
    return const_cast<GUIWrapperParameterBinder*>(&GUIWrapperParameterBinder::getInstance());
}

CPoint centreOf(const View* view)
{
    // Mapping the view's own rect into frame coordinates gives a point the driver can click.
    return view->localToFrame(view->getViewSize()).getCenter();
}

bool isEnabled(const View* view)
{
    // Both checks must agree: a view with only one of the two changed counts as neither enabled
    // nor disabled.
    return view->getMouseEnabled() && view->getAlphaValue() == 1.0f;
}

bool isDisabled(const View* view)
{
    // Disabled controls are both deaf to the mouse and drawn at 0.4 alpha.
    return !view->getMouseEnabled() && view->getAlphaValue() == 0.4f;
}

// All views under `container` that are of type T, in drawing order.
template <typename T>
void collect(const CViewContainer* container, std::vector<T*>& found)
{
    // Depth first: each view is tested before its children are searched, so a nested view follows
    // its container.
    for (int i = 0; i < container->getNbViews(); ++i)
    {
        View* v = container->getView(i);
        if (auto* t = dynamic_cast<T*>(v))
            found.push_back(t);
        if (v->isContainer())
            collect(static_cast<const CViewContainer*>(v), found);
    }
}

// One wrapper window over a test core, without a panel.
class WrapperWindow
{
public:
    // The content area is 634 x 440; numRoutingModes goes to the core for the routing tests.
    explicit WrapperWindow(int numRoutingModes = 2)
        : core(numRoutingModes), wrapper(&core, wrapperBinder(), 634, 440, 1), window(wrapper)
    {
        window.open();
    }
    // Closes the wrapper while core and window still exist, since members are destroyed in reverse
    // order.
    ~WrapperWindow() { wrapper.close(); }

    void clickButton(int32_t tag) { click(wrapper.getCommandButton(tag)); }
    void click(const View* view)
    {
        // A failed ASSERT here only returns from click, so the test goes on and fails on its later
        // checks.
        ASSERT_NE(view, nullptr);
        const CPoint p = centreOf(view);
        window.click(p.x, p.y);
    }
    std::vector<std::string> menuEntries() const
    {
        std::vector<std::string> entries;
        for (int32_t i = 0; i < wrapper.getPresetMenu()->getNbEntries(); ++i)
            entries.push_back(wrapper.getPresetMenu()->getEntry(i));
        return entries;
    }
    // The dialog's button with this title, or null.
    TextButton* dialogButton(const char* title) const
    {
        // No modal view means no dialog is open, which gives null rather than a failure.
        View* modal = window.frame()->getModalView();
        if (modal == nullptr || !modal->isContainer())
            return nullptr;
        std::vector<TextButton*> buttons;
        collect(static_cast<CViewContainer*>(modal), buttons);
        for (TextButton* b : buttons)
            if (b->getTitle() == title)
                return b;
        return nullptr;
    }
    std::vector<std::string> dialogTexts() const
    {
        std::vector<std::string> texts;
        View* modal = window.frame()->getModalView();
        if (modal == nullptr || !modal->isContainer())
            return texts;
        std::vector<CTextLabel*> labels;
        collect(static_cast<CViewContainer*>(modal), labels);
        for (CTextLabel* l : labels)
            texts.push_back(l->getText());
        return texts;
    }
    void addProgram(const char* name)
    {
        // The new program copies the current one's values; the tests show it is added after the
        // existing programs.
        Program copy = core.copyCurrentProgram();
        copy.setName(name);
        core.addProgram(copy, false);
    }
    void replaceFieldText(const std::u32string& newText)
    {
        CTextEdit* field = dynamic_cast<CTextEdit*>(window.frame()->getFocusView());
        ASSERT_NE(field, nullptr);
        // Deletes one character per Backspace until the field is empty, so the typed text replaces
        // the name rather than being added to it.
        while (!field->getText().empty())
            window.key(VirtualKey::back);
        window.type(newText);
    }

    EditorTestCore core;
    DefaultGUIWrapper wrapper;
    WindowDriver window;
};

class DefaultGUIWrapperTest : public ::testing::Test
{
protected:
    // The clipboard is shared by all instances, so one test's copy would otherwise enable Paste in
    // the next.
    void SetUp() override { SettingsClipboard::clear(); }
    void TearDown() override { SettingsClipboard::clear(); }
};

TEST_F(DefaultGUIWrapperTest, TheWindowIsTheContentAreaWithABarAboveAndBelow)
{
    EditorTestCore core;
    DefaultGUIWrapper wrapper(&core, wrapperBinder(), 634, 440, 1);
    // The window is 2 pixels wider and 48 pixels taller than the 634 x 440 content, which leaves
    // room for the bars; the routing menu at y 468 sits in the bottom bar.
    EXPECT_EQ(wrapper.getWidth(), 636);
    EXPECT_EQ(wrapper.getHeight(), 488);
    WindowDriver window(wrapper);
    window.open();
    EXPECT_TRUE(wrapper.getIsOpen());
    const CRect routing = wrapper.getControl(3)->localToFrame(wrapper.getControl(3)->getViewSize());
    EXPECT_EQ(routing, CRect(449, 468, 509, 484));
    EXPECT_EQ(wrapper.getCommandButton(DefaultGUIWrapper::aboutTag)->getViewSize(), CRect(615, 3, 631, 19));
    EXPECT_EQ(wrapper.getInputValueDisplay()->getViewSize(), CRect(75, 444, 123, 460));
    EXPECT_EQ(wrapper.getOutputValueDisplay()->getViewSize(), CRect(546, 444, 594, 460));
    wrapper.close();
    EXPECT_FALSE(wrapper.getIsOpen());
    // Closing drops the frame and the preset menu, so both getters give null.
    EXPECT_EQ(wrapper.getFrame(), nullptr);
    EXPECT_EQ(wrapper.getPresetMenu(), nullptr);
}

TEST_F(DefaultGUIWrapperTest, AddNamesTheNewPresetWithTheFirstFreeNumberAndSelectsIt)
{
    WrapperWindow w;
    w.core.setProgramName("Preset 1");
    w.addProgram("Preset 3");
    w.wrapper.updatePresetSection();
    // "Preset 1" and "Preset 3" are taken, so the first free number is 2; the new preset goes at
    // the end, index 2, and is selected.
    w.clickButton(DefaultGUIWrapper::addTag);
    EXPECT_EQ(w.core.getNumPrograms(), 3);
    EXPECT_EQ(w.core.getCurrentProgramIndex(), 2);
    EXPECT_EQ(text(w.core.getProgramName(2)), "Preset 2");
    EXPECT_EQ(w.menuEntries(), (std::vector<std::string> {"Preset 1", "Preset 3", "Preset 2"}));
    EXPECT_EQ(w.wrapper.getPresetMenu()->getCurrentIndex(), 2);
}

TEST_F(DefaultGUIWrapperTest, RemovingTheFirstOfThreeLeavesTheSecondCurrentAtIndexZero)
{
    WrapperWindow w;
    w.core.setProgramName("A");
    w.addProgram("B");
    w.addProgram("C");
    w.core.selectProgram(0, false);
    w.wrapper.updatePresetSection();
    // Removing the current program at index 0 moves B down to index 0, which stays current.
    w.clickButton(DefaultGUIWrapper::removeTag);
    EXPECT_EQ(w.menuEntries(), (std::vector<std::string> {"B", "C"}));
    EXPECT_EQ(w.core.getCurrentProgramIndex(), 0);
    EXPECT_EQ(text(w.core.getProgramName(0)), "B");
    EXPECT_EQ(w.wrapper.getPresetMenu()->getCurrentIndex(), 0);
}

TEST_F(DefaultGUIWrapperTest, ASingleProgramSitsInTheMiddleOfTheMenuAndCannotBeRemoved)
{
    WrapperWindow w;
    EXPECT_EQ(w.wrapper.getPresetMenu()->getValueNormalized(), 0.0f); // one entry: range 0 to 0
    EXPECT_EQ(w.wrapper.getPresetMenu()->getCurrentIndex(), 0);
    TextButton* remove = w.wrapper.getCommandButton(DefaultGUIWrapper::removeTag);
    // With a single program, Remove is disabled and a click on it does nothing.
    EXPECT_TRUE(isDisabled(remove));
    w.clickButton(DefaultGUIWrapper::removeTag);
    EXPECT_EQ(w.core.getNumPrograms(), 1);
    w.addProgram("Two");
    w.window.idle();
    // The button's state is updated on an idle tick, so adding a program alone does not enable it.
    EXPECT_TRUE(isEnabled(remove));
}

TEST_F(DefaultGUIWrapperTest, AModifiedPresetShowsAStarUntilItIsStored)
{
    WrapperWindow w;
    TextButton* revert = w.wrapper.getCommandButton(DefaultGUIWrapper::revertTag);
    TextButton* store = w.wrapper.getCommandButton(DefaultGUIWrapper::storeTag);
    EXPECT_TRUE(isDisabled(revert));
    EXPECT_TRUE(isDisabled(store));

    // Turn the INPUT knob up by a tenth of its range.
    const CPoint knob = centreOf(w.wrapper.getControl(0));
    // Dragging 20 pixels up raises the knob by a tenth of its range, from 0.5 to 0.6.
    w.window.press(knob.x, knob.y);
    w.window.drag(knob.x, knob.y - 20);
    w.window.release(knob.x, knob.y - 20);
    EXPECT_NEAR(w.core.getParameter(0)->getNormalisedValue(), 0.6f, 1e-6f);
    // A star after the name marks a program whose values differ from the stored ones.
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Default*"});
    EXPECT_TRUE(isEnabled(revert));
    EXPECT_TRUE(isEnabled(store));

    // Storing keeps the new value as the program's stored value; it does not undo it.
    w.clickButton(DefaultGUIWrapper::storeTag);
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Default"});
    EXPECT_TRUE(isDisabled(revert));
    EXPECT_TRUE(isDisabled(store));
    EXPECT_NEAR(w.core.getParameter(0)->getNormalisedValue(), 0.6f, 1e-6f);
}

TEST_F(DefaultGUIWrapperTest, RevertGoesBackToTheStoredValuesAndTheKnobFollows)
{
    WrapperWindow w;
    const CPoint knob = centreOf(w.wrapper.getControl(0));
    w.window.press(knob.x, knob.y);
    // Dragging 40 pixels down lowers the knob by two tenths, from 0.5 to 0.3.
    w.window.drag(knob.x, knob.y + 40);
    w.window.release(knob.x, knob.y + 40);
    EXPECT_NEAR(w.wrapper.getControlValue(0), 0.3f, 1e-6f);
    w.clickButton(DefaultGUIWrapper::revertTag);
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Default"});
    // The knob takes the reverted value only on the next idle tick.
    w.window.idle();
    EXPECT_EQ(w.wrapper.getControlValue(0), 0.5f);
}

TEST_F(DefaultGUIWrapperTest, TheValuePopUpShowsWhileAKnobIsDraggedAndFadesAfterwards)
{
    WrapperWindow w;
    CTextLabel* popUp = w.wrapper.getInputValueDisplay();
    EXPECT_FALSE(popUp->isVisible());
    // Before any drag the text already shows the value the knob holds.
    EXPECT_EQ(popUp->getText(), "1.00 x");
    const CPoint knob = centreOf(w.wrapper.getControl(0));
    w.window.press(knob.x, knob.y);
    w.window.drag(knob.x, knob.y - 20);
    w.window.idle();
    EXPECT_TRUE(popUp->isVisible());
    EXPECT_EQ(popUp->getAlphaValue(), 1.0f);
    EXPECT_EQ(popUp->getText(), "1.20 x");
    w.window.release(knob.x, knob.y - 20);
    // 0.75 to the 16th is still above 0.01, to the 17th below.
    for (int tick = 0; tick < 16; ++tick)
        w.window.idle();
    EXPECT_TRUE(popUp->isVisible());
    w.window.idle();
    EXPECT_FALSE(popUp->isVisible());
}

TEST_F(DefaultGUIWrapperTest, PasteWaitsForTheFirstCopyInAnyInstance)
{
    WrapperWindow first;
    WrapperWindow second;
    TextButton* paste1 = first.wrapper.getCommandButton(DefaultGUIWrapper::pasteTag);
    TextButton* paste2 = second.wrapper.getCommandButton(DefaultGUIWrapper::pasteTag);
    EXPECT_TRUE(isDisabled(paste1));
    EXPECT_TRUE(isDisabled(paste2));
    // A click on the disabled Paste leaves parameter 8 at its default 0.5.
    second.clickButton(DefaultGUIWrapper::pasteTag);
    EXPECT_EQ(second.core.getParameter(8)->getNormalisedValue(), 0.5f);

    first.core.setParameterValue(8, 0.9f);
    first.clickButton(DefaultGUIWrapper::copyTag);
    EXPECT_TRUE(isEnabled(paste1));
    EXPECT_TRUE(isDisabled(paste2));
    // The other instance learns of the copy only on its own idle tick.
    second.window.idle();
    EXPECT_TRUE(isEnabled(paste2));

    second.clickButton(DefaultGUIWrapper::pasteTag);
    EXPECT_EQ(second.core.getParameter(8)->getNormalisedValue(), 0.9f);
    // Pasted values make the program differ from its stored one, hence the star.
    EXPECT_EQ(second.menuEntries(), std::vector<std::string> {"Default*"});
    second.window.idle();
    EXPECT_EQ(second.wrapper.getControlValue(1), 0.9f);
}

TEST_F(DefaultGUIWrapperTest, ACopyIntoAShorterClipboardTakesOnlyTheValuesItHas)
{
    Program shorter(String("Short"), 10, String("Tester"));
    SettingsClipboard::copyFrom(shorter);
    Program longer(String("Long"), 12, String("Tester"));
    for (int i = 0; i < 12; ++i)
        longer.setValue(i, 0.05f * static_cast<float>(i));
    // The second copy keeps the clipboard's 10 parameters and its name, and takes only the first
    // 10 values of the longer program.
    SettingsClipboard::copyFrom(longer);
    const Program* clipboard = SettingsClipboard::get();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_EQ(clipboard->getNumParameters(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(clipboard->getValue(i), 0.05f * static_cast<float>(i)) << i;
    EXPECT_EQ(text(clipboard->getName()), "Short");
}

TEST_F(DefaultGUIWrapperTest, TheRoutingMenuWithOneModeCannotBeClicked)
{
    WrapperWindow one(1);
    View* routing = one.wrapper.getControl(3);
    // With one mode there is nothing to choose, so the menu is disabled and a click opens no list.
    EXPECT_TRUE(isDisabled(routing));
    EXPECT_EQ(std::string(static_cast<OptionMenu*>(routing)->getEntry(0)), "Mono");
    one.click(routing);
    EXPECT_EQ(one.window.frame()->getPopupView(), nullptr);

    WrapperWindow two(2);
    EXPECT_TRUE(isEnabled(two.wrapper.getControl(3)));
    two.click(two.wrapper.getControl(3));
    EXPECT_NE(two.window.frame()->getPopupView(), nullptr);
}

TEST_F(DefaultGUIWrapperTest, ChoosingARoutingEntryInItsListChangesTheModeParameter)
{
    WrapperWindow w;
    w.click(w.wrapper.getControl(3));
    View* list = w.window.frame()->getPopupView();
    ASSERT_NE(list, nullptr);
    const CRect r = list->getViewSize();
    // The list's rows are 16 pixels tall, so top + 24 is the middle of the second row.
    w.window.click(r.left + 10, r.top + 16 + 8); // the second row: "Stereo"
    EXPECT_EQ(w.window.frame()->getPopupView(), nullptr);
    // The second of two entries is normalised value 1.
    EXPECT_EQ(w.core.getParameter(10)->getNormalisedValue(), 1.0f);
    EXPECT_EQ(w.core.getRouting(), RoutingType::StereoToStereo);
}

TEST_F(DefaultGUIWrapperTest, TypingInTheBankNameFieldRenamesTheBankOnEveryKeystroke)
{
    WrapperWindow w;
    CTextEdit* field = w.wrapper.getBankNameField();
    EXPECT_EQ(field->getText(), "Default");
    w.click(field);
    ASSERT_EQ(w.window.frame()->getFocusView(), field);
    // Seven Backspaces delete the seven letters of "Default".
    for (int i = 0; i < 7; ++i)
        w.window.key(VirtualKey::back);
    EXPECT_EQ(text(w.core.getProgramBank().getName()), "");
    const std::u32string typed = U"Live set";
    for (size_t i = 0; i < typed.size(); ++i)
    {
        w.window.type(typed.substr(i, 1));
        // The bank is renamed after each typed character, not only on Return.
        EXPECT_EQ(text(w.core.getProgramBank().getName()), std::string("Live set").substr(0, i + 1));
    }
    field->setFrameColour(Colour(255, 0, 0, 255));
    w.window.key(VirtualKey::enter);
    // Return sets the field's frame colour back to grey.
    EXPECT_EQ(field->getFrameColour(), Colour(127, 127, 127, 255));
    EXPECT_EQ(text(w.core.getProgramBank().getName()), "Live set");
    EXPECT_EQ(field->getText(), "Live set");
}

TEST_F(DefaultGUIWrapperTest, TheRenameButtonShowsOnlyWhileThePointerIsOverThePresetMenu)
{
    WrapperWindow w;
    TextButton* rename = w.wrapper.getCommandButton(DefaultGUIWrapper::renameTag);
    EXPECT_FALSE(rename->isVisible());
    const CPoint menu = centreOf(w.wrapper.getPresetMenu());
    // The button's visibility follows the pointer on the next idle tick.
    w.window.hover(menu.x, menu.y);
    w.window.idle();
    EXPECT_TRUE(rename->isVisible());
    w.window.hover(menu.x, menu.y + 200);
    w.window.idle();
    EXPECT_FALSE(rename->isVisible());
}

TEST_F(DefaultGUIWrapperTest, TheRenameDialogStartsWithTheCurrentNameAndRenamesOnOK)
{
    WrapperWindow w;
    w.core.setProgramName("Crunch");
    w.wrapper.updatePresetSection();
    const CPoint menu = centreOf(w.wrapper.getPresetMenu());
    w.window.hover(menu.x, menu.y);
    w.window.idle();
    w.clickButton(DefaultGUIWrapper::renameTag);
    ASSERT_NE(w.window.frame()->getModalView(), nullptr);
    EXPECT_EQ(w.dialogTexts(), (std::vector<std::string> {"RENAME PRESET", "Change preset name to:", "Crunch"}));
    w.window.idle();
    // The next idle tick hides the button, since the pointer now rests on the dialog.
    EXPECT_FALSE(w.wrapper.getCommandButton(DefaultGUIWrapper::renameTag)->isVisible());

    // OK without typing keeps the name shown.
    w.click(w.dialogButton("OK"));
    w.window.idle();
    EXPECT_EQ(w.window.frame()->getModalView(), nullptr);
    EXPECT_EQ(text(w.core.getProgramName(0)), "Crunch");

    struct Case
    {
        std::u32string typed;
        const char* button;
        const char* expected;
    };
    const Case cases[] = {
        {U"  Lead tone ", "OK", "Lead tone"},
        {U"   ", "OK", "Lead tone"},
        {U"Clean", "Cancel", "Lead tone"},
    };
    for (const Case& c : cases)
    {
        // performEdit with the rename tag opens the dialog without the pointer hovering the menu.
        w.wrapper.performEdit(DefaultGUIWrapper::renameTag, 1.0f);
        ASSERT_NE(w.window.frame()->getModalView(), nullptr);
        w.replaceFieldText(c.typed);
        w.click(w.dialogButton(c.button));
        w.window.idle();
        EXPECT_EQ(w.window.frame()->getModalView(), nullptr);
        EXPECT_EQ(text(w.core.getProgramName(0)), c.expected);
        EXPECT_EQ(w.menuEntries(), std::vector<std::string> {c.expected});
    }
}

TEST_F(DefaultGUIWrapperTest, TheAboutOverlayScrollsTheAboutTextAndAClickClosesIt)
{
    WrapperWindow w;
    ViewContainer* overlay = w.wrapper.getAboutOverlay();
    ASSERT_NE(overlay, nullptr);
    ViewContainer* credits = w.wrapper.getCreditsContainer();
    EXPECT_FALSE(overlay->isVisible());
    // The scrolling text is 32 pixels taller than the 636 x 488 window.
    EXPECT_EQ(credits->getViewSize(), CRect(0, 0, 636, 488 + 32));
    w.window.idle();
    // Idle ticks do not move the text while the overlay is hidden.
    EXPECT_EQ(credits->getViewSize().top, 0);

    w.clickButton(DefaultGUIWrapper::aboutTag);
    EXPECT_TRUE(overlay->isVisible());
    for (int tick = 0; tick < 3; ++tick)
        w.window.idle();
    // Each idle tick moves the text up one pixel.
    EXPECT_EQ(credits->getViewSize(), CRect(0, -3, 636, 488 + 32 - 3));
    // Scrolled past its end, the text starts again from below.
    for (int tick = 3; tick <= 488 + 32; ++tick)
        w.window.idle();
    EXPECT_EQ(credits->getViewSize(), CRect(0, 0, 636, 488 + 32));

    // A click anywhere on the open overlay closes it.
    w.window.click(300, 200);
    EXPECT_FALSE(overlay->isVisible());
}

class MessagingSlave : public GUIEditorSlave
{
public:
    // A slave with no content, 100 x 100, only used to send events to the wrapper.
    MessagingSlave() : GUIEditorSlave(nullptr, 0, nullptr, -1) { setSize(100, 100); }
    void createContent() override {}
};

TEST_F(DefaultGUIWrapperTest, ASlavesRefreshMessageUpdatesThePresetSectionAtOnce)
{
    WrapperWindow w;
    auto* slave = new MessagingSlave();
    w.wrapper.addSlave(slave, nullptr);
    // The slave is centred across the width: (636 - 100) / 2 = 268.
    EXPECT_EQ(slave->getX(), (636 - 100) / 2);
    w.core.setProgramName("Renamed");
    static const char otherSource[] = "OtherEvent";
    // A refresh from any other source leaves the menu showing its old name.
    slave->sendToMaster(Event(AudioApplicationEditor::refreshEvent, otherSource));
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Default"});
    slave->sendToMaster(Event(AudioApplicationEditor::refreshEvent, AudioApplicationEditor::editorEventSourceName));
    // The editor's own source updates the menu at once, with no idle tick.
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Renamed"});
}

// A bank file chosen through the in-window path field (no chooser program).
class BankFileTest : public DefaultGUIWrapperTest
{
protected:
    void SetUp() override
    {
        DefaultGUIWrapperTest::SetUp();
        savedPrograms = CNewFileSelector::getChooserPrograms();
        // A chooser program that does not exist makes the selector fall back to its in-window path
        // field.
        CNewFileSelector::setChooserPrograms({"tarvex-test-no-such-chooser"});
        char pattern[] = "/tmp/tarvex-wrapper-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        const char* home = std::getenv("HOME");
        savedHome = home != nullptr ? home : "";
        // With HOME set to the temporary folder, the path field starts there.
        setenv("HOME", directory.c_str(), 1);
    }
    void TearDown() override
    {
        // Settings go back in reverse order; the files are removed before the folder, since rmdir
        // only removes an empty folder.
        setenv("HOME", savedHome.c_str(), 1);
        CNewFileSelector::setChooserPrograms(savedPrograms);
        for (const std::string& f : files)
            std::remove(f.c_str());
        rmdir(directory.c_str());
        DefaultGUIWrapperTest::TearDown();
    }
    std::string writeFile(const std::string& name, const std::string& contents)
    {
        const std::string path = directory + "/" + name;
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before any load.
        std::ofstream(path) << contents;
        files.push_back(path);
        return path;
    }
    // Clicks the button, then types the name after the folder the field shows, and Return.
    void choose(WrapperWindow& w, int32_t buttonTag, const std::u32string& name)
    {
        w.clickButton(buttonTag);
        w.window.idle();
        ASSERT_NE(w.window.frame()->getModalView(), nullptr);
        // The name is typed into the focused path field, after the folder it already shows.
        ASSERT_NE(dynamic_cast<CTextEdit*>(w.window.frame()->getFocusView()), nullptr);
        w.window.type(name);
        w.window.key(VirtualKey::enter);
        w.window.idle();
    }

    std::vector<std::string> savedPrograms;
    std::string savedHome;
    std::string directory;
    std::vector<std::string> files;
};

TEST_F(BankFileTest, AFileThatIsNotABankShowsTheErrorAlertAndOKClosesIt)
{
    WrapperWindow w;
    w.core.setProgramName("Kept");
    writeFile("notes.json", "these are not the programs you are looking for");
    choose(w, DefaultGUIWrapper::loadTag, U"notes.json");
    ASSERT_NE(w.window.frame()->getModalView(), nullptr);
    EXPECT_EQ(w.dialogTexts(),
              (std::vector<std::string> {"ERROR", "The selected file is not a valid bank ", "for this plug-in."}));
    EXPECT_EQ(text(w.core.getProgramName(0)), "Kept");
    // The error alert is 112 pixels tall.
    EXPECT_EQ(w.window.frame()->getModalView()->getViewSize().getHeight(), 112);

    w.click(w.dialogButton("OK"));
    w.window.idle();
    EXPECT_EQ(w.window.frame()->getModalView(), nullptr);
}

TEST_F(BankFileTest, SaveThenLoadBringsTheBankBackAndAFailedSaveShowsItsAlert)
{
    WrapperWindow w;
    w.core.setProgramName("Saved");
    choose(w, DefaultGUIWrapper::saveTag, U""); // the proposal: the bank's name, "Default", as a JSON file
    EXPECT_EQ(w.window.frame()->getModalView(), nullptr);
    // Recorded so TearDown removes the saved file as well.
    files.push_back(directory + "/Default.json");
    std::ifstream saved(directory + "/Default.json");
    ASSERT_TRUE(saved.good());

    w.core.setProgramName("Changed");
    choose(w, DefaultGUIWrapper::loadTag, U"Default.json");
    EXPECT_EQ(w.window.frame()->getModalView(), nullptr);
    EXPECT_EQ(text(w.core.getProgramName(0)), "Saved");
    EXPECT_EQ(w.menuEntries(), std::vector<std::string> {"Saved"});

    // The field starts at HOME/Default.json, which is no folder.
    choose(w, DefaultGUIWrapper::saveTag, U"/x.json");
    EXPECT_EQ(w.dialogTexts(),
              (std::vector<std::string> {"ERROR", "An error has occurred while trying to ", "save the bank."}));
}

// The Load chooser shows JSON files only, so Save proposes one; a bank name
// from a loaded file never points the proposal into another folder.
TEST_F(BankFileTest, SaveProposesTheBankNameAsAJSONFile)
{
    const struct
    {
        std::u32string bankName;
        std::string proposed;
    } cases[] = {
        {U"Live set", "Live set.json"},
        {U"Gig.JSON", "Gig.JSON"},
        {U"../up/there", "..-up-there.json"},
        {U"", ""},
    };
    for (const auto& c : cases)
    {
        WrapperWindow w;
        CTextEdit* field = w.wrapper.getBankNameField();
        w.click(field);
        for (int i = 0; i < 7; ++i)
            w.window.key(VirtualKey::back);
        w.window.type(c.bankName);
        w.window.key(VirtualKey::enter);
        w.clickButton(DefaultGUIWrapper::saveTag);
        w.window.idle();
        auto* pathField = dynamic_cast<CTextEdit*>(w.window.frame()->getFocusView());
        ASSERT_NE(pathField, nullptr);
        EXPECT_EQ(pathField->getText(), directory + "/" + c.proposed) << c.proposed;
        // Escape closes the chooser before the next case opens a new window.
        w.window.key(VirtualKey::escape);
    }
}

} // namespace
} // namespace tarvex
