// Runs a fuzz harness over every file of the given folders, without fuzzing:
// the committed corpus and the regression inputs stay covered by the tests.
// A folder that does not exist is skipped; finding no input at all fails.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    int inputs = 0;
    for (int a = 1; a < argc; ++a)
    {
        DIR* dir = ::opendir(argv[a]);
        if (dir == nullptr)
            continue;
        std::vector<std::string> paths;
        while (const dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            const std::string path = std::string(argv[a]) + "/" + entry->d_name;
            struct stat info;
            if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                paths.push_back(path);
        }
        ::closedir(dir);
        for (const std::string& path : paths)
        {
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::fprintf(stderr, "%s\n", path.c_str());
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
