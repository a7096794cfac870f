/*
 * Reads and writes the application's state file. load() hands the file's bytes to the core and,
 * when it is given a RigSettings, reads the "Rig" member from the same JSON. A file that cannot be
 * read or applied is renamed aside by setAside(), and if even that rename fails, savingAllowed is
 * cleared. save() takes the core's state, adds the rig's member, and writes the result to a
 * temporary file beside the target. That file is synced and renamed over the target, so the target
 * holds either the old contents or the new ones whole.
 */
#include "standalone/StateStore.h"

#include "core/HeapBlock.h"
#include "core/JSON.h"
#include "core/NamedVariant.h"
#include "framework/AudioApplicationCore.h"
#include "standalone/RigSettings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace tarvex {

namespace {

// A bank of a few hundred programs is well under a megabyte; anything far
// larger is not a state file.
constexpr off_t maximumStateSize = 64 * 1024 * 1024;

constexpr const char* rigMember = "Rig";

std::string systemError(int error)
{
    return std::strerror(error);
}

Result failure(const std::string& message)
{
    return Result::fail(String(message.c_str()));
}

std::string parentOf(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A path with no slash lies in "."; "/a" has "/" as its parent, and "a/b" has "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir -p; the folders it creates are the user's own.
bool makeFolders(const std::string& folder, int& error)
{
    struct stat info;
    // An existing path ends the climb: true when it is a folder, otherwise false with ENOTDIR;
    // callers read error only when false is returned.
    if (stat(folder.c_str(), &info) == 0)
    {
        error = ENOTDIR;
        return S_ISDIR(info.st_mode);
    }
    const std::string parent = parentOf(folder);
    // Parents come first; parent == folder stops the climb at "/" or ".", which are their own
    // parents.
    if (parent != folder && !makeFolders(parent, error))
        return false;
    // EEXIST is accepted, since the folder may appear between the stat() and the mkdir().
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        error = errno;
        return false;
    }
    return true;
}

bool writeAll(int fd, const char* bytes, size_t count, int& error)
{
    while (count > 0)
    {
        // write() may take fewer bytes than asked; the loop goes on from where it stopped and
        // retries after EINTR.
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool readAll(int fd, HeapBlock<char>& bytes, off_t size, int& error)
{
    bytes.allocate(size);
    off_t done = 0;
    while (done < size)
    {
        const ssize_t got = ::read(fd, bytes.getData() + done, static_cast<size_t>(size - done));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (got == 0)
        {
            // Shorter than stat said: only what was there counts.
            bytes.reallocate(done);
            break;
        }
        done += got;
    }
    return true;
}

// Saves go beside the file a symbolic link points to, so a link kept by the
// user (dotfiles under version control) stays a link.
std::string resolvedTarget(const std::string& path)
{
    struct stat info;
    // A path that is no link, or whose link cannot be resolved, is used as it is.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

std::string timeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

std::string StateStore::defaultPath()
{
    std::string base;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        base = configHome;
    else
    {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0')
        {
            const passwd* entry = getpwuid(getuid());
            home = entry != nullptr ? entry->pw_dir : "/";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/tarvex/state.json";
}

StateStore::StateStore(std::string path) : path(std::move(path)) {}

Result StateStore::load(AudioApplicationCore& core, RigSettings* rig)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // No file yet is a first run, not a failure.
        if (errno == ENOENT)
            return Result::ok();
        return setAside(systemError(errno));
    }
    struct stat info;
    HeapBlock<char> bytes;
    std::string reason;
    int error = 0;
    if (fstat(fd, &info) != 0)
        reason = systemError(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a file";
    else if (info.st_size > maximumStateSize)
        reason = "too large to be a state file";
    else if (!readAll(fd, bytes, info.st_size, error))
        reason = systemError(error);
    close(fd);
    if (!reason.empty())
        return setAside(reason);
    if (bytes.getSize() == 0)
        return setAside("empty file");

    // The core gets the bytes first. Only once it accepts them is the rig read, and a file that
    // fails to parse as JSON leaves rig as it was.
    const Result applied = core.setState(bytes, false);
    if (!applied.isOK())
        return setAside(applied.getMessage().toRawUTF8());
    Variant root;
    if (rig != nullptr && JSON::parse(bytes.getData(), bytes.getSize(), root).isOK())
        rig->fromJSON(root[rigMember]);
    return Result::ok();
}

Result StateStore::setAside(const std::string& reason)
{
    const std::string stamp = path + ".corrupt-" + timeStamp();
    std::string aside = stamp;
    struct stat info;
    // Adds -2, -3 and so on until the name is free, so two set-asides in the same second keep both
    // files.
    for (int n = 2; lstat(aside.c_str(), &info) == 0; ++n)
        aside = stamp + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
    {
        savingAllowed = false;
        return failure("the saved state " + path + " cannot be used (" + reason + ") nor set aside ("
                       + systemError(errno) + "); starting from the defaults, which will not be saved over it");
    }
    return failure("the saved state " + path + " cannot be used (" + reason + "); it is kept as " + aside
                   + " and the defaults are loaded");
}

Result StateStore::save(AudioApplicationCore& core, const RigSettings* rig) const
{
    HeapBlock<char> bytes;
    core.getState(bytes, false);
    Variant root;
    // State that does not parse as a JSON object is saved as it is, without the rig's member.
    if (rig != nullptr && JSON::parse(bytes.getData(), bytes.getSize(), root).isOK() && root.isObject())
    {
        Variant settings(Variant::TypeObject);
        rig->toJSON(settings);
        root.setMember(rigMember, settings);
        const String text = JSON::toText(root);
        const int64_t size = text.byteSize(false);
        if (!bytes.reallocate(size))
            return failure("cannot save the state: out of memory");
        std::memcpy(bytes.getData(), text.toRawUTF8(), static_cast<size_t>(size));
    }

    const std::string target = resolvedTarget(path);
    const std::string folder = parentOf(target);
    int error = 0;
    if (!makeFolders(folder, error))
        return failure("cannot save the state in " + folder + ": " + systemError(error));

    const std::string pattern = target + ".saving-XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure("cannot save the state in " + folder + ": " + systemError(errno));

    // umask() can only be read by setting it, so it is set to 0 and put back at once; fchmod()
    // then gives the file the mode a plain create would have had instead of the 0600 that
    // mkostemp() uses.
    const mode_t mask = umask(0);
    umask(mask);
    bool written = false;
    if (fchmod(fd, 0666 & ~mask) != 0)
        error = errno;
    else if (writeAll(fd, bytes.getData(), static_cast<size_t>(bytes.getSize()), error))
    {
        written = fsync(fd) == 0;
        if (!written)
            error = errno;
    }
    // A close() failure counts only when everything before it succeeded, so an earlier error is
    // not overwritten.
    if (close(fd) != 0 && written)
    {
        error = errno;
        written = false;
    }
    if (written && std::rename(temporary.data(), target.c_str()) != 0)
    {
        error = errno;
        written = false;
    }
    if (!written)
    {
        // On any failure the temporary file is removed and the target is left as it was.
        unlink(temporary.data());
        return failure("cannot save the state to " + target + ": " + systemError(error));
    }
    // The rename itself is on the disk only once the folder is.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return Result::ok();
}

} // namespace tarvex
