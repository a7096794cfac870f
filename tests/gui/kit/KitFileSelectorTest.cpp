/*
 * Runs the file selector against small shell scripts that stand in for chooser programs, and
 * checks what reaches a delegate. Each test installs its own chooser list through
 * setChooserPrograms, creates a selector on a frame, calls run with a Delegate, then idles the
 * frame until the delegate records an end. The scripts record their arguments, print a path, fail,
 * get killed or never answer. One test leaves no program at all, so the selector falls back to a
 * path field drawn in the window. The fixture saves the process-wide chooser list in SetUp and
 * restores it in TearDown.
 */
#include "KitTestSupport.h"

#include "gui/kit/CNewFileSelector.h"
#include "gui/kit/CTextButton.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CViewContainer.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvex {
namespace {

using kittest::OffscreenFrame;

// Records one entry per end notification, so a selector that ended twice would leave two entries.
struct Delegate : CBaseObject
{
    std::vector<std::string> ends; // the first selected file, or "" when cancelled
    CMessageResult notify(CBaseObject* sender, const char* message) override
    {
        // Compares the message pointer with the selector's constant, not the text, so only that
        // exact constant counts.
        if (message != CNewFileSelector::kSelectEndMessage)
            return kMessageUnknown;
        auto* s = static_cast<CNewFileSelector*>(sender);
        ends.push_back(s->getNumSelectedFiles() > 0 ? s->getSelectedFile(0) : "");
        return kMessageNotified;
    }
};

// Fake chooser programs in a scratch folder; the real list is restored after.
class FileSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.getPath().empty());
        folder = scratch.getPath();
        // The chooser list is shared by the whole process, so a copy is kept for TearDown to
        // restore for later tests.
        saved = CNewFileSelector::getChooserPrograms();
    }

    void TearDown() override
    {
        CNewFileSelector::setChooserPrograms(saved);
    }

    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path = folder + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, before chmod
        // marks the script executable with mode 0755.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        return path;
    }

    // Idles until the delegate hears the end or `seconds` pass.
    bool runUntilEnd(OffscreenFrame& frame, Delegate& delegate, double seconds = 10.0)
    {
        // The deadline is fixed once, so slow idle calls cannot stretch the wait beyond the given
        // seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (delegate.ends.empty() && std::chrono::steady_clock::now() < until)
        {
            frame->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // True only if an end arrived before the deadline; callers assert on it, so a hung chooser
        // fails the test instead of blocking it.
        return !delegate.ends.empty();
    }

    test::ScratchFolder scratch;
    std::string folder;
    std::vector<std::string> saved;
};

TEST_F(FileSelectorTest, AChooserThatAnswersGivesThePath)
{
    const std::string args = folder + "/args";
    CNewFileSelector::setChooserPrograms(
        {folder + "/missing-chooser", script("chooser", "printf '%s\\n' \"$@\" > " + args + "\necho /banks/My Bank.json")});
    OffscreenFrame frame(100, 100);
    Delegate delegate;
    CNewFileSelector* selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectSaveFile);
    selector->addFileExtension({"JSON file", "json", "application/json", 0, ""});
    selector->setTitle("Save sound bank as...");
    selector->setDefaultSaveName("Bank");
    selector->setInitialDirectory("/banks");
    ASSERT_TRUE(selector->run(&delegate));
    selector->forget(); // the frame keeps it while it runs
    ASSERT_TRUE(runUntilEnd(frame, delegate));
    EXPECT_EQ(delegate.ends, std::vector<std::string> {"/banks/My Bank.json"});
    std::ifstream in(args);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The expected arguments follow the settings: the title, save mode with overwrite
    // confirmation, the initial directory joined with the default name, the JSON filter built from
    // description and extension, and a catch-all filter after it.
    EXPECT_EQ(lines, (std::vector<std::string> {"--file-selection", "--title=Save sound bank as...", "--save",
                                                 "--confirm-overwrite", "--filename=/banks/Bank",
                                                 "--file-filter=JSON file | *.json", "--file-filter=All files | *"}));
}

TEST_F(FileSelectorTest, CancelledKilledAndSilentChoosersEndAsCancelled)
{
    const struct
    {
        const char* name;
        const char* body;
    } cases[] = {
        {"cancel", "exit 1"},
        {"killed", "echo /half/answer.json\nkill -9 $$"},
        {"failing", "echo 'not a path' >&2; exit 5"},
    };
    // Each case must end with exactly one empty entry. These are a plain non-zero exit, a process
    // killed by signal after printing a path, whose output must not count, and a failure that
    // writes only to standard error.
    for (const auto& c : cases)
    {
        CNewFileSelector::setChooserPrograms({script(c.name, c.body)});
        OffscreenFrame frame(100, 100);
        Delegate delegate;
        CNewFileSelector* selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectFile);
        ASSERT_TRUE(selector->run(&delegate));
        selector->forget();
        ASSERT_TRUE(runUntilEnd(frame, delegate)) << c.name;
        EXPECT_EQ(delegate.ends, std::vector<std::string> {""}) << c.name;
    }
}

TEST_F(FileSelectorTest, AHostThatIgnoresSigchldStillGetsTheAnswer)
{
    CNewFileSelector::setChooserPrograms({script("chooser", "echo /x/y.json")});
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // With SIGCHLD set to SIG_IGN, POSIX lets the system reap children itself, so the selector
    // must still collect the chooser's output and end.
    sigaction(SIGCHLD, &ignore, &previous);
    OffscreenFrame frame(100, 100);
    Delegate delegate;
    CNewFileSelector* selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectFile);
    ASSERT_TRUE(selector->run(&delegate));
    selector->forget();
    // The result is stored before the assertion, so the previous SIGCHLD handling is restored even
    // when the wait times out.
    const bool ended = runUntilEnd(frame, delegate);
    sigaction(SIGCHLD, &previous, nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(delegate.ends, std::vector<std::string> {"/x/y.json"});
}

TEST_F(FileSelectorTest, ClosingTheWindowEndsAChooserThatNeverAnswers)
{
    const struct
    {
        const char* name;
        const char* body;
    } cases[] = {
        {"asleep", "exec sleep 1000"},
        {"stubborn", "trap '' TERM\nwhile :; do sleep 0.05; done"},
    };
    // The host blocks SIGTERM on its thread; the chooser must not inherit that.
    sigset_t term;
    sigset_t old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    // A blocked mask is inherited by child processes, so a chooser started from here would keep
    // SIGTERM blocked unless the selector clears it. The old mask is restored after the loop.
    pthread_sigmask(SIG_BLOCK, &term, &old);
    // "asleep" replaces the shell with sleep, so SIGTERM ends it at once. "stubborn" ignores
    // SIGTERM, so close has to go further, and only the two-second bound applies to it.
    for (const auto& c : cases)
    {
        CNewFileSelector::setChooserPrograms({script(c.name, c.body)});
        auto* frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
        Delegate delegate;
        CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);
        ASSERT_TRUE(selector->run(&delegate));
        // The frame holds the selector only while it runs. This extra reference keeps the pointer
        // valid after close, so isRunning can still be asked.
        selector->remember();
        // About a hundred milliseconds of idling give the chooser time to start before the window
        // closes.
        for (int i = 0; i < 20; ++i)
        {
            frame->idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto start = std::chrono::steady_clock::now();
        frame->close();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0) << c.name;
        if (std::string(c.name) == "asleep")
        {
            EXPECT_LT(seconds, 0.4); // SIGTERM works: no wait for the kill
        }
        EXPECT_FALSE(selector->isRunning());
        EXPECT_TRUE(delegate.ends.empty()); // nobody is told while the window closes
        selector->forget();
        // The two releases balance the reference from create and the one taken by remember.
        selector->forget();
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

TEST_F(FileSelectorTest, WithoutAChooserProgramAPathFieldIsShownInTheWindow)
{
    // Neither path exists, so no chooser can start, and run shows the in-window field instead, as
    // isInWindow confirms.
    CNewFileSelector::setChooserPrograms({folder + "/no-zenity", folder + "/no-kdialog"});
    OffscreenFrame frame(636, 488);
    Delegate delegate;
    CNewFileSelector* selector = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectSaveFile);
    selector->setInitialDirectory(folder.c_str());
    selector->setDefaultSaveName("Bank.json");
    ASSERT_TRUE(selector->run(&delegate));
    EXPECT_TRUE(selector->isInWindow());
    selector->forget();
    auto* dialog = static_cast<CViewContainer*>(frame->getModalView());
    ASSERT_NE(dialog, nullptr);
    auto* field = dynamic_cast<CTextEdit*>(frame->getFocusView());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), folder + "/Bank.json");
    // Worked example: the field starts as folder/Bank.json. Four backspaces remove "json", and
    // typing "bank" gives folder/Bank.bank, which Return hands to the delegate.
    frame.key(VirtualKey::back);
    frame.key(VirtualKey::back);
    frame.key(VirtualKey::back);
    frame.key(VirtualKey::back);
    frame.type(U"bank");
    frame.key(VirtualKey::enter); // Return accepts, like the OK button
    EXPECT_EQ(delegate.ends, std::vector<std::string> {folder + "/Bank.bank"});
    // Accepting clears the frame's modal view, which the second selector below needs before it can
    // show its own dialog.
    EXPECT_EQ(frame->getModalView(), nullptr);
    frame->idle();

    // Cancel ends it without a file; a busy window refuses to show the field.
    Delegate second;
    CNewFileSelector* another = CNewFileSelector::create(frame.get(), CNewFileSelector::kSelectFile);
    ASSERT_TRUE(another->run(&second));
    CTextButton* cancel = nullptr;
    auto* box = static_cast<CViewContainer*>(frame->getModalView());
    // Finds Cancel by title among the dialog's direct children. Its centre is converted to frame
    // coordinates because click takes frame positions.
    for (int i = 0; i < box->getNbViews(); ++i)
        if (auto* b = dynamic_cast<CTextButton*>(box->getView(i)); b != nullptr && b->getTitle() == "Cancel")
            cancel = b;
    ASSERT_NE(cancel, nullptr);
    const CPoint at = cancel->localToFrame(cancel->getViewSize().getCenter());
    frame.click(at.x, at.y);
    EXPECT_EQ(second.ends, std::vector<std::string> {""});
    frame->idle();

    auto* blocker = new CViewContainer(CRect(0, 0, 10, 10));
    // With another modal view already set, run on the ended selector returns false and shows
    // nothing.
    ASSERT_TRUE(frame->setModalView(blocker));
    Delegate third;
    EXPECT_FALSE(another->run(&third));
    // A single release, for the reference from create.
    another->forget();
}

} // namespace
} // namespace tarvex
