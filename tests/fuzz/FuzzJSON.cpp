// JSON reader and writer: any document that reads must be written as text
// that reads again into the same tree.

#include "core/JSON.h"
#include "core/String.h"
#include "core/Variant.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvex {
namespace {

void checkRoundTrip(const Variant& tree)
{
    // Only an empty text reads as a null root, and "null" is no document.
    if (!tree.isObject() && !tree.isArray())
        return;
    const String text = JSON::toText(tree);
    Variant again;
    const Result r = JSON::parse(text, again);
    fuzz::require(r.isOK(), "the writer's text reads back", r.getMessage());
    // Not the same text: a double just above 1e-6 is written as 0.000001,
    // which is then written in exponent form.
    fuzz::require(fuzz::sameTree(tree, again), "the text reads back into the same tree", text);
}

} // namespace
} // namespace tarvex

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarvex;

    Variant fromBytes;
    if (JSON::parse(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), fromBytes).isOK())
        checkRoundTrip(fromBytes);
    else
        fuzz::require(fromBytes.isNull(), "a failed read leaves null");

    // The String form, as bank files and tests use it.
    const String text(std::string(reinterpret_cast<const char*>(data), size));
    Variant fromText;
    if (JSON::parse(text, fromText).isOK())
        checkRoundTrip(fromText);
    return 0;
}
