// Bank files: loadBank of a file holding raw bytes, on the product core.

#include "core/File.h"
#include "core/String.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tarvex {
namespace {

// One folder per process, removed at exit; the file in it is rewritten for every input.
class BankFile
{
public:
    // Built on the first call, so the temporary folder is made when the first input arrives.
    static BankFile& get()
    {
        static BankFile instance;
        return instance;
    }

    const std::string& path() const { return filePath; }

    // "wb" truncates the file, so no bytes of a longer earlier input remain. A zero size skips
    // fwrite and leaves an empty file. Any failure to open, write or close stops the run through
    // fuzz::require.
    void write(const uint8_t* data, size_t size) const
    {
        FILE* f = std::fopen(filePath.c_str(), "wb");
        fuzz::require(f != nullptr, "the bank file can be written");
        const bool complete = size == 0 || std::fwrite(data, 1, size, f) == size;
        fuzz::require(std::fclose(f) == 0 && complete, "the bank file is complete");
    }

private:
    BankFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR is used when set and non-empty, otherwise /tmp. mkdtemp replaces the XXXXXX in
        // place, which is why it gets a mutable buffer.
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/tarvex-fuzz-XXXXXX";
        fuzz::require(::mkdtemp(&pattern[0]) != nullptr, "a temporary folder can be made");
        folder = pattern;
        filePath = folder + "/bank.json";
        // The handler captures nothing, so it reaches the paths through get(). The file is removed
        // first because rmdir needs an empty folder.
        std::atexit([] {
            ::unlink(get().filePath.c_str());
            ::rmdir(get().folder.c_str());
        });
    }

    std::string folder;
    std::string filePath;
};

} // namespace
} // namespace tarvex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvex;
    fuzz::SharedCore& shared = fuzz::SharedCore::get();
    TarvexApplicationCore& core = shared.core();
    const BankFile& file = BankFile::get();
    // The shared core is brought back to its initial state before each input, so one input cannot
    // affect the next.
    shared.restore();

    file.write(data, size);
    const Result r = core.loadBank(File(file.path().c_str()));
    if (r.isOK())
    {
        shared.markChanged();
        fuzz::require(core.getProgramBank().getNumPrograms() > 0, "a loaded bank holds a program");
        fuzz::require(core.getProgramBank().getProgram(core.getCurrentProgramIndex()) != nullptr,
                      "the current program of a loaded bank exists");
    }
    else
    {
        // On failure, the core's current state text must match the initial bank text byte for
        // byte: sizes first, then contents.
        HeapBlock<char> now;
        core.getState(now, false);
        const HeapBlock<char>& before = shared.initialBankText();
        fuzz::require(now.getSize() == before.getSize() &&
                          std::memcmp(now.getData(), before.getData(), static_cast<size_t>(now.getSize())) == 0,
                      "a bank file that fails to load changes nothing", r.getMessage());
    }
    return 0;
}
