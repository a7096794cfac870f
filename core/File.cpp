/*
 * Names files by absolute path strings that resolve builds from the text given to a constructor:
 * "~" and "~user" are expanded through HOME or the password database, and relative text is joined
 * to the working folder. childOf and resolve call each other, and empty strings mean no file
 * throughout. The other members turn the stored path back into byte strings or hand it to POSIX
 * calls. Special locations map to fixed folders, or to the module image found through dladdr.
 */
#include "core/File.h"

#include "core/FileOutputStream.h"
#include "core/PluginBundle.h"
#include "core/SystemError.h"

#include <dlfcn.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarvex {

namespace {

// Paths are handled as UTF-8 bytes: "/", "." and "~" are single bytes there.
std::string bytesOf(const String& text)
{
    const char* raw = text.toRawUTF8();
    return raw != nullptr ? std::string(raw) : std::string();
}

void removeTrailingSlashes(std::string& path)
{
    // The size check keeps the root "/" whole.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

std::string parentOf(const std::string& path)
{
    // A path with no slash has no parent and gives the empty path; "/a" and "/" both give "/".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Home folder of a password-database entry; reentrant so that a host's other
// threads are not disturbed.
std::string homeFromPasswordDatabase(const char* userName)
{
    std::vector<char> buffer(16384);
    for (;;)
    {
        passwd entry {};
        passwd* found = nullptr;
        const int error = userName != nullptr
                              ? getpwnam_r(userName, &entry, buffer.data(), buffer.size(), &found)
                              : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit; the buffer doubles from 16 KiB up to 1 MiB before
        // giving up.
        if (error == ERANGE && buffer.size() < (1u << 20))
        {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
            return std::string();
        return found->pw_dir;
    }
}

std::string homeFolder()
{
    // Only an absolute HOME is taken, so that "~" can never resolve to itself.
    const char* home = std::getenv("HOME");
    std::string path = (home != nullptr && home[0] == '/') ? std::string(home) : homeFromPasswordDatabase(nullptr);
    // A relative folder from the password database is rejected too, leaving no home.
    if (!path.empty() && path[0] != '/')
        return std::string();
    removeTrailingSlashes(path);
    return path;
}

std::string workingFolder()
{
    std::vector<char> buffer(1023);
    if (getcwd(buffer.data(), buffer.size()) != nullptr)
        return buffer.data();
    if (errno != ERANGE)
        return std::string();
    // getcwd fails with ERANGE when the path does not fit; the retry starts at 4095 bytes and
    // grows by 1024 until it fits or another error occurs.
    for (size_t size = 4095;; size += 1024)
    {
        buffer.resize(size);
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            return std::string();
    }
}

// Replaces the leading "~" or "~user" of `path` by a home folder.
std::string expandHome(const std::string& path)
{
    const size_t slash = path.find('/');
    std::string home;
    if (path.size() == 1 || path[1] == '/')
        home = homeFolder();
    else
    {
        // For "~user/x" the name is the bytes between "~" and the first slash, "user"; without a
        // slash it is the whole rest.
        const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        home = homeFromPasswordDatabase(user.c_str());
        removeTrailingSlashes(home);
    }
    if (home.empty())
        return std::string(); // an unknown user names no file
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    // With home "/", "~/x" gives "/x" rather than "//x".
    if (home == "/")
        return rest.empty() ? home : rest;
    return home + rest;
}

std::string resolve(const std::string& text);

std::string childOf(std::string folder, std::string relative)
{
    // Absolute and home-relative texts ignore the folder.
    if (!relative.empty() && (relative[0] == '/' || relative[0] == '~'))
        return resolve(relative);
    if (folder.empty())
        return std::string();
    // Example: folder "/a/b" and "../c/./d" climb to "/a" and leave "c/./d". Only leading pieces
    // are consumed, so an inner "./" stays in the path.
    for (;;)
    {
        if (relative.compare(0, 2, "./") == 0)
            relative.erase(0, 2);
        else if (relative.compare(0, 3, "../") == 0)
        {
            // parentOf("/") is "/", so climbing past the root stays at the root.
            folder = parentOf(folder);
            relative.erase(0, 3);
        }
        else if (relative == ".")
            relative.clear();
        else if (relative == "..")
        {
            folder = parentOf(folder);
            relative.clear();
        }
        else
            break;
    }
    // The root already ends with "/", so no second slash is added.
    if (folder.back() != '/')
        folder += '/';
    return resolve(folder + relative);
}

std::string resolve(const std::string& text)
{
    if (text.empty())
        return std::string();
    std::string path;
    if (text[0] == '~')
        path = expandHome(text);
    else if (text[0] == '/')
        path = text;
    else
        return childOf(workingFolder(), text);
    removeTrailingSlashes(path);
    return path;
}

File makeFile(const std::string& path)
{
    return File(String(path));
}

// Any function of this library locates the image the library is linked into.
void moduleAnchor() {}

File computeModuleFile()
{
    Dl_info info {};
    // dladdr on a function of this library names the image the library is loaded from, not the
    // host executable.
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == 0)
        return File();
    return File(info.dli_fname);
}

const File& moduleFile()
{
    // Computed once, on the first call; C++11 makes this initialization thread-safe.
    static const File cached = computeModuleFile();
    return cached;
}

File executableFile()
{
    std::vector<char> buffer(8192);
    // readlink writes no terminator, so the path is built from its length n.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size())
        return File(); // a full buffer may hold a truncated path
    return makeFile(std::string(buffer.data(), static_cast<size_t>(n)));
}

} // namespace

File::File(const String& path) : fullPath(resolve(bytesOf(path))) {}

File::File(const char* path) : fullPath(resolve(path != nullptr ? std::string(path) : std::string())) {}

File::File(SpecialLocationType type) : File(getSpecialLocation(type)) {}

bool File::operator==(const File& other) const
{
    return fullPath.toLowerCase() == other.fullPath.toLowerCase();
}

bool File::exists() const
{
    return !fullPath.isEmpty() && access(fullPath.toRawUTF8(), F_OK) == 0;
}

bool File::existsAsFile() const
{
    return exists() && !isDirectory();
}

bool File::isDirectory() const
{
    struct stat info {};
    return !fullPath.isEmpty() && stat(fullPath.toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t File::getSize() const
{
    struct stat info {};
    if (fullPath.isEmpty() || stat(fullPath.toRawUTF8(), &info) != 0)
        return 0;
    // A missing file or a failed stat reports size 0, the same as an empty file.
    return static_cast<int64_t>(info.st_size);
}

File File::getParentDirectory() const
{
    return makeFile(parentOf(bytesOf(fullPath)));
}

String File::getFileName() const
{
    const std::string path = bytesOf(fullPath);
    const size_t slash = path.rfind('/');
    return String(slash == std::string::npos ? path : path.substr(slash + 1));
}

String File::getFileNameWithoutExtension() const
{
    const std::string name = bytesOf(getFileName());
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension.
    return String(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

File File::getChildFile(const String& relativePath) const
{
    return makeFile(childOf(bytesOf(fullPath), bytesOf(relativePath)));
}

Result File::create() const
{
    // exists is also true for a directory, which then counts as success as well.
    if (exists())
        return Result(true, "File already exists");
    const Result parent = getParentDirectory().createDirectory();
    if (!parent.isOK())
        return parent;
    // Opening the stream creates the empty file. Its destructor closes it when the method returns,
    // and its status holds any open failure.
    FileOutputStream stream(*this, 8);
    return stream.getStatus();
}

Result File::createDirectory() const
{
    if (isDirectory())
        return Result(true, "Directory already exists");
    const File parent = getParentDirectory();
    // The empty path is its own parent, so this stops the recursion with a failure. The root never
    // gets here, since it is a directory.
    if (bytesOf(parent.fullPath) == bytesOf(fullPath))
        return Result::fail("Cannot create parent directory");
    const Result parentResult = parent.createDirectory();
    if (!parentResult.isOK())
        return parentResult;
    if (mkdir(fullPath.toRawUTF8(), 0777) != 0)
        return Result::fail(systemErrorText(errno));
    return Result::ok();
}

File File::getSpecialLocation(int type)
{
    switch (type)
    {
        case userHomeDirectory: return File("~");
        case userDocumentsDirectory: return File("~/Documents");
        case userDesktopDirectory: return File("~/Desktop");
        case userMusicDirectory: return File("~/Music");
        case userMoviesDirectory: return File("~/Movies");
        case userPicturesDirectory: return File("~/Pictures");
        case userLibraryDirectory: return File("~/Library");
        case commonLibraryDirectory: return File("/Library");
        case globalApplicationsDirectory: return File("/Applications");
        case userApplicationCacheDirectory:
        {
            // The cache folder is named after the module file without its extension, and it is
            // created before it is returned.
            const File cache(String("~/Library/Caches/") + moduleFile().getFileNameWithoutExtension());
            cache.createDirectory();
            return cache;
        }
        case currentModuleFile:
        case currentApplicationFile: return moduleFile();
        case currentBundle: return getBundleOfModule(moduleFile());
        case currentWorkingDirectory:
        {
            const std::string folder = workingFolder();
            return folder.empty() ? File() : makeFile(folder);
        }
        case hostApplicationFile: return executableFile();
        default: return File();
    }
}

File File::getBundleOfModule(const File& moduleFile)
{
    const File parent = moduleFile.getParentDirectory();
    // Example: a module at "/X.bundle/Contents/MacOS/X" gives "/X.bundle".
    if (parent.getFullPathName().endsWith("Contents/MacOS"))
        return parent.getParentDirectory().getParentDirectory();
    return moduleFile;
}

PluginBundle* File::getPluginBundle()
{
    return PluginBundle::forModule(moduleFile());
}

} // namespace tarvex
