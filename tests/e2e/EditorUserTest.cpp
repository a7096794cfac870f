// A user at the editor window, with the mouse and the keyboard (xdotool),
// in the test host's window; after every step the plug-in is asked through
// its AEffect what changed, and after a sequence of steps the window must
// show exactly what a fresh editor of the same state draws.

#include "EditorSession.h"
#include "gui/DefaultGUIWrapper.h"

#include <algorithm>
#include <sys/stat.h>

namespace tarvex::e2e {
namespace {

constexpr int power = 11;
constexpr int shape = 7;
constexpr int oversampling = 9;
constexpr int mode = 10;
constexpr int reserved = 12;

using Tag = DefaultGUIWrapper::CommandTag;

bool fileExists(const std::string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0;
}

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

class EditorUser : public EditorSession
{
protected:
    void SetUp() override
    {
        EditorSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        e = &openEditor();
        layout = std::make_unique<Layout>();
        idleTicks(2);
        host->clearCalls();
    }

    Instance& plugin() { return *e->instance; }

    // The calls the plug-in made to the host since the last look, without
    // the "Reserved" parameter's state-changed signal.
    std::vector<HostCall> gestures()
    {
        std::vector<HostCall> calls = host->takeCalls();
        calls.erase(std::remove_if(calls.begin(), calls.end(),
                                   [](const HostCall& c) {
                                       return c.opcode == audioMasterUpdateDisplay
                                           || (c.opcode == audioMasterAutomate && c.index == reserved);
                                   }),
                    calls.end());
        return calls;
    }

    // Waits until the parameter differs from `before`.
    bool changes(int index, float before)
    {
        return idleUntil([&] { return plugin().parameter(index) != before; });
    }

    void pickFromMenu(const CRect& menu, int entries, int entry)
    {
        const CRect list = layout->menuList(menu, entries);
        ASSERT_TRUE(click(menu));
        idleTicks(3);
        ASSERT_TRUE(click(list.getCenter().x, list.top + 16.0 * entry + 8.0));
    }

    void clearAndType(const std::string& text)
    {
        ASSERT_TRUE(xdotool({"key", "End"}));
        ASSERT_TRUE(xdotool({"key", "--repeat", "40", "--delay", "1", "BackSpace"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "5", text}));
    }

    BankState bank() { return Layout::readBank(plugin().chunk()); }

    Editor* e = nullptr;
    std::unique_ptr<Layout> layout;
};

TEST_F(EditorUser, KnobsSwitchesAndMenusChangeTheirParameterAndTellTheHost)
{
    const struct
    {
        const char* name;
        bool panel;
        int tag;
        int parameter;
    } knobs[] = {
        {"Gain", true, 1, 1},   {"Bass", true, 3, 2},   {"Lo Mids", true, 4, 3},       {"Hi Mids", true, 5, 4},
        {"Treble", true, 6, 5}, {"Volume", true, 7, 6}, {"INPUT", false, 0, 0},       {"OUTPUT", false, 1, 8},
    };
    for (const auto& k : knobs)
    {
        SCOPED_TRACE(k.name);
        const std::vector<float> before = plugin().parameters();
        const CRect r = k.panel ? layout->panelControl(k.tag) : layout->wrapperControl(k.tag);
        // Down for the ones that start high, so that every drag moves its knob.
        const double dy = before[k.parameter] > 0.7f ? 30.0 : -30.0;
        ASSERT_TRUE(drag(r.getCenter().x, r.getCenter().y, 0.0, dy));
        // The whole gesture has arrived when the host is told it ended.
        std::vector<HostCall> calls;
        ASSERT_TRUE(idleUntil([&] {
            for (const HostCall& c : gestures())
                calls.push_back(c);
            return !calls.empty() && calls.back().opcode == audioMasterEndEdit;
        }));
        std::vector<float> after = plugin().parameters();
        EXPECT_EQ(after[k.parameter] > before[k.parameter], dy < 0);
        after[k.parameter] = before[k.parameter];
        after[reserved] = before[reserved];
        EXPECT_EQ(after, before) << "only the dragged knob's parameter moves";

        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
        EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
        for (const HostCall& c : calls)
        {
            EXPECT_EQ(c.effect, plugin().effect);
            EXPECT_EQ(c.index, k.parameter) << "the host's parameter number";
        }
        EXPECT_EQ(calls[calls.size() - 2].opcode, audioMasterAutomate);
        EXPECT_EQ(calls[calls.size() - 2].opt, plugin().parameter(k.parameter));
    }

    // The footswitch takes clicks on its pedal only, not elsewhere on its picture.
    const CRect pedal = layout->panelMouseArea(0);
    const CRect picture = layout->panelControl(0);
    ASSERT_GT(pedal.top, picture.top);
    const float on = plugin().parameter(power);
    ASSERT_TRUE(click(pedal.getCenter().x, pedal.top - 1));
    ASSERT_TRUE(click(pedal.right, pedal.getCenter().y));
    // Once a later edit has arrived, the clicks before it have been handled.
    const CRect gainKnob = layout->panelControl(1);
    const float gainBefore = plugin().parameter(1);
    ASSERT_TRUE(drag(gainKnob.getCenter().x, gainKnob.getCenter().y, 0, 6));
    ASSERT_TRUE(changes(1, gainBefore));
    EXPECT_EQ(plugin().parameter(power), on) << "clicks just outside the pedal";
    ASSERT_TRUE(click(pedal.left, pedal.top)); // its first pixel
    ASSERT_TRUE(changes(power, on));
    EXPECT_EQ(plugin().parameter(power), on >= 0.5f ? 0.0f : 1.0f);
    ASSERT_TRUE(click(pedal.right - 1, pedal.bottom - 1)); // its last pixel
    ASSERT_TRUE(changes(power, 1.0f - on));
    EXPECT_EQ(plugin().parameter(power), on);
    ASSERT_TRUE(click(pedal.getCenter()));
    ASSERT_TRUE(changes(power, on));

    const float shapeBefore = plugin().parameter(shape);
    ASSERT_TRUE(click(layout->panelControl(2)));
    ASSERT_TRUE(changes(shape, shapeBefore));
    EXPECT_EQ(plugin().parameter(shape), shapeBefore >= 0.5f ? 0.0f : 1.0f);

    host->clearCalls();
    pickFromMenu(layout->wrapperControl(2), 3, 2);
    ASSERT_TRUE(idleUntil([&] { return plugin().parameterDisplay(oversampling) == "8x"; }));
    pickFromMenu(layout->wrapperControl(3), 2, 1);
    ASSERT_TRUE(idleUntil([&] { return plugin().parameterDisplay(mode) == "Stereo"; }));
    bool automated[2] = {false, false};
    for (const HostCall& c : gestures())
        if (c.opcode == audioMasterAutomate)
            automated[c.index == oversampling ? 0 : (c.index == mode ? 1 : 0)] = true;
    EXPECT_TRUE(automated[0] && automated[1]) << "menu choices are automated under their host numbers";

    // A second preset, then the first one again through the preset menu.
    ASSERT_TRUE(click(layout->command(Tag::addTag)));
    ASSERT_TRUE(idleUntil([&] { return plugin().program() == 1; }));
    pickFromMenu(layout->presetMenu(), 2, 0);
    ASSERT_TRUE(idleUntil([&] { return plugin().program() == 0; }));

    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(screenIsFreshRender(*e, "controls", false, true));
}

TEST_F(EditorUser, ThePresetSectionEditsTheBankTheHostSaves)
{
    ASSERT_TRUE(click(layout->bankNameField().right - 3, layout->bankNameField().getCenter().y));
    clearAndType("Live Set");
    ASSERT_TRUE(xdotool({"key", "Return"}));
    ASSERT_TRUE(idleUntil([&] { return bank().name == "Live Set"; }));

    ASSERT_TRUE(click(layout->command(Tag::addTag)));
    ASSERT_TRUE(idleUntil([&] { return bank().programs.size() == 2; }));
    EXPECT_EQ(plugin().program(), 1);
    EXPECT_EQ(plugin().programName(1), "Preset 1");
    EXPECT_EQ(plugin().effect->numPrograms, 2) << "hosts can select the new preset";

    // Rename: the "E" button shows while the pointer is over the preset menu.
    const CPoint menu = layout->presetMenu().getCenter();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", sx(menu.x), sy(menu.y)}));
    idleTicks(3);
    ASSERT_TRUE(click(layout->command(Tag::renameTag)));
    idleTicks(3);
    ASSERT_TRUE(click(layout->renameField().right - 3, layout->renameField().getCenter().y));
    clearAndType("Crunch");
    ASSERT_TRUE(click(layout->renameOk()));
    ASSERT_TRUE(idleUntil([&] { return plugin().programName(1) == "Crunch"; }));

    // Revert takes an edit back; Store keeps it.
    const CRect gainKnob = layout->panelControl(1);
    const float stored = plugin().parameter(1);
    ASSERT_TRUE(drag(gainKnob.getCenter().x, gainKnob.getCenter().y, 0, -20));
    ASSERT_TRUE(changes(1, stored));
    ASSERT_TRUE(click(layout->command(Tag::revertTag)));
    ASSERT_TRUE(idleUntil([&] { return plugin().parameter(1) == stored; }));
    ASSERT_TRUE(drag(gainKnob.getCenter().x, gainKnob.getCenter().y, 0, -24));
    ASSERT_TRUE(changes(1, stored));
    const float edited = plugin().parameter(1);
    ASSERT_TRUE(click(layout->command(Tag::storeTag)));
    // Stored: Revert has nothing to go back to, and after one more edit it
    // goes back to the stored value.
    ASSERT_TRUE(click(layout->command(Tag::revertTag)));
    ASSERT_TRUE(drag(gainKnob.getCenter().x, gainKnob.getCenter().y, 0, -10));
    ASSERT_TRUE(changes(1, edited));
    ASSERT_TRUE(click(layout->command(Tag::revertTag)));
    ASSERT_TRUE(idleUntil([&] { return plugin().parameter(1) == edited; }));

    // Copy from "Crunch", paste into "Default".
    const std::vector<float> crunch = plugin().parameters();
    ASSERT_TRUE(click(layout->command(Tag::copyTag)));
    idleTicks(2);
    pickFromMenu(layout->presetMenu(), 2, 0);
    ASSERT_TRUE(idleUntil([&] { return plugin().program() == 0; }));
    ASSERT_NE(plugin().parameter(1), edited);
    ASSERT_TRUE(click(layout->command(Tag::pasteTag)));
    ASSERT_TRUE(idleUntil([&] { return plugin().parameter(1) == edited; }));
    std::vector<float> pasted = plugin().parameters();
    pasted[reserved] = crunch[reserved];
    EXPECT_EQ(pasted, crunch);

    // Remove the pasted-into "Default": "Crunch" is left.
    ASSERT_TRUE(click(layout->command(Tag::removeTag)));
    ASSERT_TRUE(idleUntil([&] { return bank().programs.size() == 1; }));
    EXPECT_EQ(bank().programs, std::vector<std::string> {"Crunch"});
    EXPECT_EQ(plugin().program(), 0);
    EXPECT_EQ(bank().name, "Live Set");

    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(screenIsFreshRender(*e, "presets", true));
}

TEST_F(EditorUser, TheAboutViewOpensAndAClickAnywhereClosesIt)
{
    const std::vector<float> before = plugin().parameters();
    const Image closed = Layout::render(plugin().chunk(), false);
    ASSERT_TRUE(click(layout->command(Tag::aboutTag)));
    Image shown;
    ASSERT_TRUE(idleUntil([&] {
        shown = screen(*e);
        return shown.countDifferences(closed) > 100000;
    })) << "the overlay covers the window";
    // A click over a knob closes the overlay and leaves the knob alone.
    ASSERT_TRUE(click(layout->panelControl(1)));
    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(screenIsFreshRender(*e, "about-closed"));
    EXPECT_EQ(plugin().parameters(), before);
}

// Loading and saving bank files, through whichever way the window offers.
class BankFiles : public EditorUser
{
protected:
    void SetUp() override
    {
        EditorUser::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        notABank = *scratch / "notes.json";
        fiveBank = *scratch / "five.json";
        ASSERT_TRUE(writeFile(notABank, "{ \"notes\" : \"not a bank\" }\n"));
        ASSERT_TRUE(Layout::writeBank(fiveBank, "Five", {"Clean", "Edge", "Crunch", "Lead", "Solo"}));
    }

    // After the editor's Load brought the five-program bank: the host sees
    // every program and can select each one.
    void expectTheFiveProgramsReachTheHost()
    {
        ASSERT_TRUE(idleUntil([&] { return plugin().effect->numPrograms == 5; }));
        const char* names[] = {"Clean", "Edge", "Crunch", "Lead", "Solo"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(plugin().programName(i), names[i]);
        bool told = false;
        for (const HostCall& c : host->takeCalls())
            told = told || c.opcode == audioMasterIOChanged;
        EXPECT_TRUE(told) << "the host is told that the program count changed";
        for (int i : {4, 2, 0, 3, 1})
        {
            plugin().call(effSetProgram, 0, i);
            EXPECT_EQ(plugin().program(), i);
            EXPECT_FLOAT_EQ(plugin().parameter(1), static_cast<float>(i) / 5.0f);
        }
        idleTicks(2);
    }

    // The ERROR alert is up (the window differs where it is drawn), then its OK closes it.
    void expectAlertAndDismiss(const std::string& chunkBefore)
    {
        const Image expected = Layout::render(chunkBefore, false);
        const CRect ok = layout->alertOk();
        ASSERT_TRUE(idleUntil([&] {
            const Image shown = screen(*e);
            return shown.width > 0 && shown.at(static_cast<int>(ok.left) + 2, static_cast<int>(ok.top) + 2)
                != expected.at(static_cast<int>(ok.left) + 2, static_cast<int>(ok.top) + 2);
        }, 15000)) << "the alert appears";
        EXPECT_EQ(plugin().chunk(), chunkBefore) << "nothing was loaded";
        ASSERT_TRUE(click(ok));
        ASSERT_TRUE(pointerAway());
        EXPECT_TRUE(screenIsFreshRender(*e, "alert-closed"));
    }

    std::string notABank;
    std::string fiveBank;
};

class BankFilesThroughTheChooser : public BankFiles
{
protected:
    void SetUp() override
    {
        if (test::findProgram("zenity").empty())
            GTEST_SKIP() << "zenity is needed (scripts/install-deps.sh installs it)";
        BankFiles::SetUp();
    }

    // Types `path` into the chooser titled `title` and accepts it. A chooser
    // still there after a while gets Return again (its completion popup may
    // have taken the first).
    void choose(const char* title, const std::string& path, bool saving)
    {
        std::string found;
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", title}, &found));
        const std::string window = firstLine(found);
        ASSERT_FALSE(window.empty());
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
        idleFor(300);
        ASSERT_TRUE(xdotool({"key", saving ? "ctrl+a" : "ctrl+l"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "2", path}));
        idleFor(600);
        ASSERT_TRUE(xdotool({"key", "Return"}));
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (idleUntil([&] { return !chooserShown(title); }, 3000))
                return;
            xdotool({"windowfocus", "--sync", window, "key", "Return"});
        }
        FAIL() << "the chooser does not take " << path;
    }

    // Accepts what the chooser titled `title` proposes.
    void acceptProposal(const char* title)
    {
        std::string found;
        ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", title}, &found));
        const std::string window = firstLine(found);
        ASSERT_FALSE(window.empty());
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            idleFor(attempt == 0 ? 600 : 0);
            xdotool({"windowfocus", "--sync", window, "key", "Return"});
            if (idleUntil([&] { return !chooserShown(title); }, 3000))
                return;
        }
        FAIL() << "the chooser does not take its proposal";
    }

    bool chooserShown(const char* title)
    {
        std::string found;
        xdotool({"search", "--onlyvisible", "--name", title}, &found);
        return !firstLine(found).empty();
    }
};

TEST_F(BankFilesThroughTheChooser, LoadAndSave)
{
    const std::string start = plugin().chunk();
    ASSERT_TRUE(click(layout->command(Tag::loadTag)));
    choose("Choose a sound bank file", notABank, false);
    expectAlertAndDismiss(start);

    host->clearCalls();
    ASSERT_TRUE(click(layout->command(Tag::loadTag)));
    choose("Choose a sound bank file", fiveBank, false);
    expectTheFiveProgramsReachTheHost();

    // Save proposes the bank's name as a JSON file, in HOME (the scratch folder).
    const std::string proposed = *scratch / "Five.json";
    ASSERT_TRUE(click(layout->command(Tag::saveTag)));
    acceptProposal("Save sound bank as");
    std::string content;
    ASSERT_TRUE(idleUntil([&] { return readFile(proposed, content) && Layout::readBank(content).valid; }, 10000));
    EXPECT_EQ(Layout::readBank(content).programs, bank().programs);
    EXPECT_EQ(Layout::readBank(content).name, "Five");

    // A name typed without an extension is kept as typed.
    const std::string saved = *scratch / "saved";
    ASSERT_TRUE(click(layout->command(Tag::saveTag)));
    choose("Save sound bank as", saved, true);
    ASSERT_TRUE(idleUntil([&] { return readFile(saved, content) && Layout::readBank(content).valid; }, 10000));
    EXPECT_EQ(Layout::readBank(content).programs, bank().programs);
    EXPECT_FALSE(fileExists(saved + ".json"));

    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(screenIsFreshRender(*e, "chooser"));
}

class BankFilesThroughThePathField : public BankFiles
{
protected:
    void SetUp() override
    {
        BankFiles::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // No chooser program anywhere in PATH.
        const std::string empty = *scratch / "bin";
        ASSERT_EQ(mkdir(empty.c_str(), 0700), 0);
        setenv("PATH", empty.c_str(), 1);
    }

    // The field starts with HOME and, when saving, the bank's name as a JSON file.
    void typeIntoPathField(const std::string& rest, bool withReturn)
    {
        idleTicks(3);
        ASSERT_TRUE(click(layout->pathField().right - 3, layout->pathField().getCenter().y));
        ASSERT_TRUE(xdotool({"key", "End"}));
        if (!rest.empty())
        {
            ASSERT_TRUE(xdotool({"type", "--delay", "2", rest}));
        }
        if (withReturn)
        {
            ASSERT_TRUE(xdotool({"key", "Return"}));
        }
        else
        {
            ASSERT_TRUE(click(layout->pathOk()));
        }
    }
};

TEST_F(BankFilesThroughThePathField, LoadAndSave)
{
    const std::string start = plugin().chunk();
    ASSERT_TRUE(click(layout->command(Tag::loadTag)));
    typeIntoPathField("notes.json", false);
    expectAlertAndDismiss(start);

    host->clearCalls();
    ASSERT_TRUE(click(layout->command(Tag::loadTag)));
    typeIntoPathField("five.json", true);
    expectTheFiveProgramsReachTheHost();

    ASSERT_TRUE(click(layout->command(Tag::saveTag)));
    typeIntoPathField("", true);
    const std::string saved = *scratch / "Five.json";
    std::string content;
    ASSERT_TRUE(idleUntil([&] { return readFile(saved, content) && Layout::readBank(content).valid; }));
    EXPECT_EQ(Layout::readBank(content).programs, bank().programs);

    ASSERT_TRUE(pointerAway());
    EXPECT_TRUE(screenIsFreshRender(*e, "path-field"));
}

} // namespace
} // namespace tarvex::e2e
