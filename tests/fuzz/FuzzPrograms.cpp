// Programs and banks read from parsed documents, with the product's
// descriptor and parameter names. What reads must be written as a tree that
// reads again into the same values; a bank that fails to read is unchanged.

#include "core/JSON.h"
#include "core/Variant.h"
#include "presets/Program.h"
#include "presets/ProgramBank.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

namespace tarvex {
namespace {

Variant treeOf(const JSON::Convertible& c)
{
    Variant out(Variant::TypeObject);
    c.toJSON(out);
    return out;
}

template <typename T>
void checkRoundTrip(const T& loaded, const T& pristine)
{
    const Variant written = treeOf(loaded);
    // Through the text, as the core stores it.
    Variant read;
    fuzz::require(JSON::parse(JSON::toText(written), read).isOK(), "the written text parses");
    T again(pristine);
    const Result r = again.fromJSON(read);
    fuzz::require(r.isOK(), "what was read and written reads again", r.getMessage());
    fuzz::require(fuzz::sameTree(written, treeOf(again)), "reading back gives the same values", JSON::toText(written));
}

} // namespace
} // namespace tarvex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvex;
    // As the core makes them: the product's descriptor, its twelve names.
    static const ProgramBank pristineBank(fuzz::SharedCore::get().core().getProgramBank());
    static const Program pristineProgram(fuzz::SharedCore::get().core().getCurrentProgram());
    static const Variant pristineBankTree = treeOf(pristineBank);

    Variant json;
    JSON::parse(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), json);

    ProgramBank bank(pristineBank);
    if (bank.fromJSON(json).isOK())
        checkRoundTrip(bank, pristineBank);
    else
        fuzz::require(fuzz::sameTree(treeOf(bank), pristineBankTree), "a bank that fails to read is unchanged");

    Program program(pristineProgram);
    if (program.fromJSON(json).isOK())
    {
        fuzz::require(!program.isModified(), "a program just read is not modified");
        checkRoundTrip(program, pristineProgram);
    }
    return 0;
}
