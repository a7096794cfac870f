/*
 * Lets the user pick a file or folder by running an outside chooser program as a child whose
 * standard output is a pipe, or, when no program starts, a modal dialog with a text field inside
 * the frame. run starts one of the two and registers the selector with the frame, which calls poll
 * from its idle until it returns true. poll drains the pipe without blocking and reaps the child;
 * finish, reached from poll or from the dialog's valueChanged, stores at most one path and
 * notifies the delegate. mode and ended are shared by all of these, and terminate ends a running
 * child or drops the dialog without notifying anyone.
 */
#include "gui/kit/CNewFileSelector.h"

#include "gui/kit/CFrame.h"
#include "gui/kit/CTextButton.h"
#include "gui/kit/CTextEdit.h"
#include "gui/kit/CViewContainer.h"
#include "gui/kit/Gradient.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the chooser gets the host's environment.
extern char** environ;

namespace tarvex {

// Sent to the delegate's notify when a selection ends, chosen or not.
const char* const CNewFileSelector::kSelectEndMessage = "CNewFileSelector Select End Message";

namespace {

// A chooser writes one path; anything much longer is not an answer.
constexpr size_t maxOutput = 64 * 1024;
// After SIGTERM, terminate checks every 10 ms for this long (50 checks) before sending SIGKILL.
constexpr int terminateWaitMilliseconds = 500;

// The tags valueChanged uses to tell the dialog's controls apart.
enum DialogTag : int32_t
{
    okTag = 1,
    cancelTag = 2,
    fieldTag = 3
};

// One list shared by every selector, in the order run tries them; setChooserPrograms replaces it
// for all of them.
std::vector<std::string>& chooserPrograms()
{
    static std::vector<std::string> programs {"zenity", "kdialog"};
    return programs;
}

// Used so that a program given by full path, ending in kdialog, still gets kdialog's arguments.
bool endsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

void sleepMilliseconds(long ms)
{
    // Splits milliseconds into seconds and nanoseconds: 1500 becomes 1 s and 500000000 ns.
    timespec t {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

CTextButton* dialogButton(const CRect& r, IControlListener* listener, int32_t tag, const char* title)
{
    auto* b = new CTextButton(r, listener, tag, title, CTextButton::kKickStyle);
    b->setFont(Font::arial(10));
    b->setTextColour(colours::white);
    b->setTextColourHighlighted(colours::red);
    b->setFrameColour(colours::grey);
    b->setFrameColourHighlighted(colours::red);
    Gradient* g = Gradient::create(Colour(40, 40, 40, 255), colours::black);
    b->setGradient(g);
    b->setGradientHighlighted(g);
    // Both setters have the gradient by now, so the reference from create is given back.
    g->forget();
    b->setRoundRadius(0.0);
    return b;
}

CTextLabel* dialogLabel(const CRect& r, const char* text, const Colour& colour, HoriAlign align)
{
    auto* l = new CTextLabel(r, text);
    l->setFont(Font::arial(12));
    l->setFontColour(colour);
    l->setBackColour(colours::transparent);
    l->setFrameColour(colours::transparent);
    l->setHoriAlign(align);
    return l;
}

} // namespace

CNewFileSelector* CNewFileSelector::create(CFrame* frame, Style style)
{
    // No frame means no selector at all.
    return frame != nullptr ? new CNewFileSelector(frame, style) : nullptr;
}

CNewFileSelector::CNewFileSelector(CFrame* frame, Style style) : frame(frame), style(style)
{
}

CNewFileSelector::~CNewFileSelector()
{
    // Leaves no child running and no pipe open once the selector is gone.
    terminate();
}

void CNewFileSelector::setChooserPrograms(const std::vector<std::string>& programs)
{
    chooserPrograms() = programs;
}

const std::vector<std::string>& CNewFileSelector::getChooserPrograms()
{
    return chooserPrograms();
}

const char* CNewFileSelector::getSelectedFile(int32_t index) const
{
    // Out-of-range indexes, negatives included, give null.
    return index >= 0 && index < getNumSelectedFiles() ? selected[static_cast<size_t>(index)].c_str() : nullptr;
}

// Uses initialDirectory, else HOME, else nothing, adds a slash and, when saving, the default name:
// a HOME of /home/u and a name of a.txt give /home/u/a.txt. With no directory at all a save starts
// at the bare name.
std::string CNewFileSelector::startPath() const
{
    std::string dir = initialDirectory;
    if (dir.empty())
    {
        const char* home = std::getenv("HOME");
        dir = home != nullptr ? home : "";
    }
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    if (style == kSelectSaveFile)
        dir += defaultSaveName;
    return dir;
}

// argv[0] is the program itself. Names ending in kdialog get kdialog's syntax, with filters as
// lines of "*.ext|description"; every other program gets zenity's syntax, with one filter per
// extension plus an "All files" catch-all. The host's top-level window is attached only when its
// id is not 0.
std::vector<std::string> CNewFileSelector::argumentsFor(const std::string& program) const
{
    std::vector<std::string> args {program};
    const uintptr_t topLevel = frame->getTopLevelWindowId();
    const std::string start = startPath();
    if (endsWith(program, "kdialog"))
    {
        if (!title.empty())
            args.insert(args.end(), {"--title", title});
        if (topLevel != 0)
            args.insert(args.end(), {"--attach", std::to_string(topLevel)});
        args.push_back(style == kSelectSaveFile ? "--getsavefilename"
                                                : (style == kSelectDirectory ? "--getexistingdirectory"
                                                                             : "--getopenfilename"));
        args.push_back(start.empty() ? "." : start);
        if (style != kSelectDirectory && !extensions.empty())
        {
            std::string filter;
            for (const auto& e : extensions)
                filter += (filter.empty() ? "" : "\n") + std::string("*.") + e.extension + "|" + e.description;
            args.push_back(filter);
        }
        return args;
    }
    args.push_back("--file-selection");
    if (!title.empty())
        args.push_back("--title=" + title);
    if (style == kSelectSaveFile)
        args.insert(args.end(), {"--save", "--confirm-overwrite"});
    if (style == kSelectDirectory)
        args.push_back("--directory");
    if (!start.empty())
        args.push_back("--filename=" + start);
    if (style != kSelectDirectory)
    {
        for (const auto& e : extensions)
            args.push_back("--file-filter=" + e.description + " | *." + e.extension);
        if (!extensions.empty())
            args.push_back("--file-filter=All files | *");
    }
    if (topLevel != 0)
        args.push_back("--attach=" + std::to_string(topLevel));
    return args;
}

bool CNewFileSelector::spawn(const std::string& program)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of any other process the host starts.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A non-blocking read end lets poll return at once when the chooser has written nothing yet.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child: no input, standard output into the pipe, errors discarded, and every
    // descriptor from 3 upward closed.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // Hosts block signals or ignore some; the chooser starts with neither.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::vector<std::string> args = argumentsFor(program);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    // posix_spawnp searches PATH, so a chooser that is not installed fails here and run tries the
    // next one.
    const int error = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end; otherwise the pipe never reaches end of file after the
    // child exits.
    close(fds[1]);
    if (error != 0)
    {
        close(fds[0]);
        return false;
    }
    // Resets every per-child field, since a selector can be run again after it ends.
    pid = child;
    pipeFd = fds[0];
    output.clear();
    endOfOutput = false;
    exited = false;
    exitCode = -1;
    reapedElsewhere = false;
    return true;
}

bool CNewFileSelector::run(CBaseObject* newDelegate)
{
    // Refused while a child or the dialog is still running.
    if (mode != Mode::idle)
        return false;
    selected.clear();
    ended = false;
    delegate = newDelegate;
    bool started = false;
    for (const auto& program : chooserPrograms())
    {
        if (spawn(program))
        {
            mode = Mode::process;
            started = true;
            break;
        }
    }
    // No chooser started: the in-window dialog, which fails while the frame already shows a modal
    // view.
    if (!started)
        started = showInWindow();
    if (started)
        frame->addFileSelector(this);
    return started;
}

bool CNewFileSelector::poll()
{
    // True means finished; the frame stops polling then.
    if (ended)
        return true;
    // The dialog is finished through valueChanged, so until then this returns false.
    if (mode != Mode::process)
        return mode == Mode::idle;
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(pipeFd, buffer, sizeof(buffer));
        if (n > 0)
        {
            // Reading continues past the limit, throwing the rest away, so a chatty child never
            // blocks on a full pipe.
            if (output.size() < maxOutput)
                output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // End of file or a real read error ends the output; EAGAIN means nothing more for now and
        // EINTR is retried on the next poll.
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            endOfOutput = true;
        break;
    }
    if (!exited && !reapedElsewhere)
    {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
        {
            exited = true;
            // A child killed by a signal gets -1 and so chooses nothing.
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        else if (r < 0 && errno == ECHILD)
        {
            // The host reaps children itself (or ignores SIGCHLD): judge by the output.
            reapedElsewhere = true;
        }
    }
    // Without an exit status of its own, the end of the output is the only sign that the chooser
    // is done.
    if (!(exited || (reapedElsewhere && endOfOutput)))
        return false;
    // The answer is one line; an exit other than 0 (1 = cancelled, or killed) chooses nothing.
    std::string path;
    const bool accepted = exited ? exitCode == 0 : !output.empty();
    if (accepted)
    {
        // Only the first line counts: "/tmp/a.txt\n" gives /tmp/a.txt, and empty output gives no
        // path.
        path = output.substr(0, output.find('\n'));
    }
    closeProcess();
    finish(path);
    return true;
}

void CNewFileSelector::closeProcess()
{
    if (pipeFd >= 0)
        close(pipeFd);
    pipeFd = -1;
    // -1 marks that there is no pipe and no child.
    pid = -1;
}

void CNewFileSelector::finish(const std::string& path)
{
    // The delegate's notify may release the selector, so a reference is held until finish returns.
    SharedReference keep(this);
    mode = Mode::idle;
    ended = true;
    selected.clear();
    if (!path.empty())
        selected.push_back(path);
    if (delegate != nullptr)
        delegate->notify(this, kSelectEndMessage);
}

void CNewFileSelector::terminate()
{
    if (mode == Mode::process)
    {
        // A child that was already reaped is not signalled again.
        if (!exited && !reapedElsewhere && pid > 0)
        {
            kill(pid, SIGTERM);
            bool gone = false;
            for (int waited = 0; waited < terminateWaitMilliseconds && !gone; waited += 10)
            {
                const pid_t r = waitpid(pid, nullptr, WNOHANG);
                // ECHILD means someone else reaped it, which counts as gone too.
                gone = r == pid || (r < 0 && errno == ECHILD);
                if (!gone)
                    sleepMilliseconds(10);
            }
            if (!gone)
            {
                kill(pid, SIGKILL);
                // After SIGKILL the wait blocks, retrying only when a signal interrupts it.
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR)
                {
                }
            }
        }
        closeProcess();
    }
    else if (mode == Mode::inWindow)
    {
        // The views belong to the frame, which is closing.
        dialog = nullptr;
        pathField = nullptr;
    }
    mode = Mode::idle;
    // ended makes poll report true, but the delegate is not notified.
    ended = true;
}

bool CNewFileSelector::showInWindow()
{
    if (frame->getModalView() != nullptr)
        return false;
    const CRect bounds = frame->getViewSize();
    const double w = std::min(400.0, bounds.getWidth());
    const double h = 124.0;
    // Centred and floored to whole pixels: a 600 by 300 frame gives a 400-wide box at left 100,
    // top 88.
    const double left = std::floor((bounds.getWidth() - w) / 2.0);
    const double top = std::floor((bounds.getHeight() - h) / 2.0);
    auto* box = new CViewContainer(CRect(left, top, left + w, top + h));
    box->setBackgroundColour(colours::black);
    auto* inner = new CViewContainer(CRect(0, 0, w, h));
    inner->setBackgroundColour(colours::grey);
    inner->setBackgroundDrawStyle(DrawStyle::stroked);
    box->addView(inner);
    std::string heading = title.empty() ? (style == kSelectSaveFile ? "Save file" : "Open file") : title;
    box->addView(dialogLabel(CRect(0, 4, w, 20), heading.c_str(), colours::red, HoriAlign::centre));
    box->addView(dialogLabel(CRect(16, 24, w - 16, 40), "No file chooser (zenity or kdialog) is installed.",
                             colours::white, HoriAlign::left));
    box->addView(dialogLabel(CRect(16, 40, w - 16, 56), "Type the full path of the file:", colours::white,
                             HoriAlign::left));
    const std::string start = startPath();
    auto* field = new CTextEdit(CRect(16, 62, w - 16, 80), this, fieldTag, start.c_str());
    field->setFont(Font::arial(10));
    field->setBackColour(colours::black);
    field->setFrameColour(colours::red);
    field->setFontColour(colours::white);
    field->setHoriAlign(HoriAlign::left);
    field->setTextInset(CPoint(4, 0));
    field->setTruncateMode(CTextLabel::Truncate::head);
    field->setWantsFocus(true);
    box->addView(field);
    const double bw = 48.0;
    box->addView(dialogButton(CRect(w / 2 - 4 - bw, 90, w / 2 - 4, 114), this, okTag, "OK"));
    box->addView(dialogButton(CRect(w / 2 + 4, 90, w / 2 + 4 + bw, 114), this, cancelTag, "Cancel"));
    box->setWantsFocus(true);
    // The frame takes the box's reference only on success; on refusal it is released here.
    if (!frame->setModalView(box))
    {
        box->forget();
        return false;
    }
    dialog = box;
    pathField = field;
    mode = Mode::inWindow;
    return true;
}

void CNewFileSelector::valueChanged(CControl* control)
{
    if (mode != Mode::inWindow)
        return;
    const int32_t tag = control->getTag();
    // Buttons report again on release with a value other than 1, and the field reports when it
    // loses focus; only a press or a Return commit counts.
    const bool accept = (tag == okTag && control->getValue() == 1.0f)
                     || (tag == fieldTag && pathField != nullptr && pathField->wasCommittedByReturn());
    const bool cancel = tag == cancelTag && control->getValue() == 1.0f;
    if (!accept && !cancel)
        return;
    std::string path;
    if (accept && pathField != nullptr)
    {
        path = pathField->getText();
        const size_t first = path.find_first_not_of(" \t");
        const size_t last = path.find_last_not_of(" \t");
        // Surrounding spaces and tabs are cut: " /tmp/x\t" becomes /tmp/x, and a blank field
        // becomes empty.
        path = first == std::string::npos ? std::string() : path.substr(first, last - first + 1);
        if (!path.empty() && path.back() == '/')
            path.clear(); // a folder is not a file
    }
    // Idle first: removing the dialog ends the field's edit, which reports again.
    mode = Mode::idle;
    // The modal view is removed only when it is still this dialog.
    if (frame->getModalView() == dialog)
        frame->setModalView(nullptr);
    dialog = nullptr;
    pathField = nullptr;
    finish(path);
}

} // namespace tarvex
