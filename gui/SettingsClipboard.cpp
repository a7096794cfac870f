/*
 * Keeps the process-wide copied settings in a single lazily created Program. The first copy clones
 * the program whole; later copies write values into the existing one, so its parameter count and
 * metadata set stay those of the first copy.
 */
#include "gui/SettingsClipboard.h"

#include "core/ScopedPointer.h"
#include "presets/Program.h"

#include <algorithm>

namespace tarvex {

namespace {

// Destroyed with the module's static objects.
ScopedPointer<Program> clipboard;

} // namespace

const Program* SettingsClipboard::get()
{
    return clipboard.get();
}

void SettingsClipboard::copyFrom(const Program& program)
{
    if (!clipboard)
    {
        clipboard.reset(new Program(program));
        return;
    }
    // With 10 stored parameters and a 12-parameter source, only indices 0 to 9 are written.
    const int n = std::min(clipboard->getNumParameters(), program.getNumParameters());
    for (int i = 0; i < n; ++i)
        clipboard->setValue(i, program.getValue(i));
    program.getMetadata().forEachEntry(
        [](const ParametricComponent::MetadataMap::Entry& e) { clipboard->setMetadataValue(e.key, e.value.value); });
}

void SettingsClipboard::clear()
{
    clipboard.reset();
}

} // namespace tarvex
