/*
 * Works out the editor scale by trying its sources in a fixed order, and keeps the user's chosen
 * step in a small file. resolve takes the first source whose factor sanitise accepts and rounds it
 * to whole per cent. readSources fills those sources but asks the X server only when the user
 * file, the host and the environment all say nothing. readUserChoice and writeUserChoice both go
 * through userChoicePath, and parseNumber reads both the file's text and the environment
 * variables.
 */
#include "gui/EditorScale.h"

#include "gui/kit/PlatformWindow.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex {

namespace {

// This is sanitise's outer window: a factor outside 0.5 to 8 is thrown away, not clamped.
constexpr double plausibleLow = 0.5;
constexpr double plausibleHigh = 8.0;
// An Xft.dpi of 96 counts as factor 1, so 144 dpi gives 1.5.
constexpr double referenceDpi = 96.0;
// A choice file is a few bytes; anything longer is not ours.
constexpr std::streamsize maxChoiceBytes = 64;

// An unset variable and one that parseNumber rejects both read as 0, which resolve skips.
double environmentNumber(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? EditorScale::parseNumber(value) : 0.0;
}

bool isStep(int percent)
{
    for (int step : EditorScale::steps)
        if (step == percent)
            return true;
    return false;
}

bool makeFolder(const std::string& path)
{
    // A folder that already exists counts as made; a new folder is open to its owner only.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

double EditorScale::sanitise(double factor)
{
    // Examples: 0.4 gives 0, 4.0 is clamped to 3, 0.75 is raised to 1, and a NaN fails isfinite
    // and gives 0.
    if (!std::isfinite(factor) || factor < plausibleLow || factor > plausibleHigh)
        return 0.0;
    return std::fmin(std::fmax(factor, minimum), maximum);
}

double EditorScale::parseNumber(const std::string& text)
{
    std::istringstream in(text);
    // Uses the classic locale so that "1.5" parses the same whatever locale the host has set.
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    if (in.fail())
        return 0.0;
    in >> std::ws;
    // Leading blanks are skipped by >> and trailing ones by ws, after which the stream must be at
    // its end: "2x" or "1.5 2" gives 0.
    return in.eof() ? value : 0.0;
}

double EditorScale::resolve(const Sources& sources)
{
    // A missing dpi (0) stays 0 and is skipped, rather than becoming a factor.
    const double dpiFactor = sources.dpi > 0.0 ? sources.dpi / referenceDpi : 0.0;
    // The list order is the priority: user, host, GDK, Qt, then dpi.
    for (double candidate : {sources.user, sources.host, sources.gdk, sources.qt, dpiFactor})
    {
        const double factor = sanitise(candidate);
        // Rounded to whole per cent, so 1.234 becomes 1.23.
        if (factor > 0.0)
            return std::round(factor * 100.0) / 100.0;
    }
    return 1.0;
}

namespace {

// Every source but the X server's.
EditorScale::Sources readLocalSources(double hostScale)
{
    EditorScale::Sources sources;
    sources.user = EditorScale::readUserChoice();
    sources.host = hostScale;
    sources.gdk = environmentNumber("GDK_SCALE");
    sources.qt = environmentNumber("QT_SCALE_FACTOR");
    return sources;
}

bool decidedLocally(const EditorScale::Sources& sources)
{
    // Uses the same sanitise test as resolve, so when this says true, resolve stops at one of
    // these four sources before the dpi.
    for (double factor : {sources.user, sources.host, sources.gdk, sources.qt})
        if (EditorScale::sanitise(factor) > 0.0)
            return true;
    return false;
}

} // namespace

double EditorScale::resolveWithoutServer(double hostScale)
{
    const Sources sources = readLocalSources(hostScale);
    // 0 tells the caller that the scale still depends on the X server.
    return decidedLocally(sources) ? resolve(sources) : 0.0;
}

EditorScale::Sources EditorScale::readSources(double hostScale)
{
    Sources sources = readLocalSources(hostScale);
    // Asking the X server takes a connection of its own: only when nothing before it decides.
    if (decidedLocally(sources))
        return sources;
    // Its resources rarely change while a host runs; one look per process.
    static const double desktopDpi = readDesktopDpi();
    sources.dpi = desktopDpi;
    return sources;
}

std::string EditorScale::userChoicePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and the HOME path is used instead.
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/tarvex/editor-scale";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return std::string();
    return std::string(home) + "/.config/tarvex/editor-scale";
}

double EditorScale::readUserChoice()
{
    const std::string path = userChoicePath();
    if (path.empty())
        return 0.0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0.0;
    std::string text(static_cast<size_t>(maxChoiceBytes), '\0');
    in.read(&text[0], maxChoiceBytes);
    // Filling all 64 bytes means the file is at least that long, so it is rejected. A shorter file
    // is trimmed to what was read.
    if (in.gcount() >= maxChoiceBytes)
        return 0.0;
    text.resize(static_cast<size_t>(in.gcount()));
    const double percent = parseNumber(text);
    // Written so that a NaN fails too. The file holds per cent, so 250 gives 2.5, while 90 or 400
    // give 0. Values between the steps are accepted here.
    if (!(percent >= minimum * 100.0 && percent <= maximum * 100.0))
        return 0.0;
    return percent / 100.0;
}

bool EditorScale::writeUserChoice(int percent)
{
    const std::string path = userChoicePath();
    if (path.empty())
        return false;
    // 0 forgets the choice, and a file that is already absent counts as forgotten.
    if (percent == 0)
        return std::remove(path.c_str()) == 0 || errno == ENOENT;
    if (!isStep(percent))
        return false;
    // For ".../tarvex/editor-scale" the folder is ".../tarvex"; its parent is made first, so a
    // missing .config does not stop the write.
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!makeFolder(folder.substr(0, folder.rfind('/'))) || !makeFolder(folder))
        return false;
    // The process id gives each process its own temporary file, so two writers never share one.
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << percent << '\n';
        out.close();
        // Checked after close, so that a failed final flush also shows in the stream state.
        if (!out)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // rename replaces the old file in one step, so a reader sees either the old choice or the new
    // one.
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tarvex
