/*
 * Keeps two programs: a working program that the value setters and getters use, and a reference
 * copy that store refreshes and revert loads back. Each value setter checks the index or key, runs
 * the validate hook, writes the working program, sets modified only when the value differs, then
 * calls the matching on... hook. Structural changes (ranges, new parameters, metadata entries) are
 * written to both programs so they stay alike. load and revert replay every value through
 * applyAll. The validators here accept everything and the hooks do nothing; subclasses override
 * them.
 */
#include "framework/ProgrammableComponent.h"

namespace tarvex {

namespace {

// Returned by each of the three parameter setters for an index outside 0..count-1.
const char* const unknownParameterMessage = "Parameter index out of range.";
// Returned by setMetadataValue for a key the working program does not have, so the setters never
// add keys.
const char* const unknownMetadataMessage = "Metadata key not found.";

} // namespace

ProgrammableComponent::ProgrammableComponent(const String& model, int numParameters)
    : working("Default", numParameters, model), reference("Default", numParameters, model)
{
}

ProgrammableComponent::~ProgrammableComponent() = default;

Result ProgrammableComponent::setParameterValue(int index, float value)
{
    if (!hasParameter(index))
        return Result::fail(unknownParameterMessage);
    Result r = validateParameterValue(index, value);
    if (!r.isOK())
        return r;
    if (!(value == working.getValue(index)))
    {
        working.setValue(index, value);
        // Only store or load clears this, so setting a value back to what it was still leaves the
        // component modified.
        modified = true;
    }
    // The hook runs after the working program holds the value, so it can read it back through
    // getValue.
    onParameterValueChanged(index, value);
    return r;
}

Result ProgrammableComponent::setParameterPlainValue(int index, float plain)
{
    if (!hasParameter(index))
        return Result::fail(unknownParameterMessage);
    // The plain value is normalised before validation, so validateParameterValue and the hook see
    // the normalised value, never the plain one.
    return setParameterValue(index, working.getRange(index).toNormalised(plain));
}

Result ProgrammableComponent::setParameterStoredValue(int index, float value)
{
    if (!hasParameter(index))
        return Result::fail(unknownParameterMessage);
    Result r = validateParameterValue(index, value);
    if (!r.isOK())
        return r;
    // No equality check and no modified flag: stored values are not treated as edits, and the
    // reference program is left as it was.
    working.setStoredValue(index, value);
    onStoredValueChanged(index, value);
    return r;
}

Result ProgrammableComponent::setMetadataValue(const String& key, const Variant& value)
{
    if (!working.hasMetadata(key))
        return Result::fail(unknownMetadataMessage);
    Result r = validateMetadataValue(key, value);
    if (!r.isOK())
        return r;
    if (value != working.getMetadataValue(key))
    {
        working.setMetadataValue(key, value);
        modified = true;
    }
    onMetadataValueChanged(key, value);
    return r;
}

const ParametricComponent::Parameter* ProgrammableComponent::getParameter(int index) const
{
    return working.getParameter(index);
}

float ProgrammableComponent::getStoredValue(int index) const { return working.getStoredValue(index); }

float ProgrammableComponent::getValue(int index) const { return working.getValue(index); }

float ProgrammableComponent::getPlainValue(int index) const { return working.getPlainValue(index); }

ParameterRange ProgrammableComponent::getRange(int index) const { return working.getRange(index); }

const ParametricComponent::MetadataMap& ProgrammableComponent::getMetadata() const { return working.getMetadata(); }

const Variant& ProgrammableComponent::getMetadataValue(const String& key) const
{
    return working.getMetadataValue(key);
}

void ProgrammableComponent::store()
{
    // The working program's stored values are updated before the copy, so the reference gets them
    // too.
    working.store();
    modified = false;
    reference = working;
    neverStored = false;
    // Last, so the hook sees the new reference and a cleared modified flag.
    onStored();
}

void ProgrammableComponent::applyAll()
{
    for (int i = 0; i < working.getNumParameters(); ++i)
        onParameterValueChanged(i, working.getValue(i));
    // Each entry's value is a record whose `value` field is the metadata value passed to the hook.
    working.getMetadata().forEachEntry([this](const ParametricComponent::MetadataMap::Entry& e) {
        onMetadataValueChanged(e.key, e.value.value);
    });
}

// reference is never the working object, so this always copies values and clears modified. Before
// the first store it holds the construction values plus whatever addParameter and addMetadata put
// there.
void ProgrammableComponent::revert() { load(reference); }

void ProgrammableComponent::load(const Program& program)
{
    // Loading the working program itself copies nothing and leaves modified unchanged but still
    // replays every value, which resends the current state to the hooks.
    if (&program != &working)
    {
        // Values only: a program from a file or another model may have fewer
        // records or other keys than this component works with.
        working.takeValuesFrom(program);
        modified = false;
    }
    applyAll();
}

void ProgrammableComponent::setParameterRange(int index, const ParameterRange& range)
{
    // Out-of-range indices are ignored silently; unlike the setters there is no Result.
    if (!hasParameter(index))
        return;
    working.setRange(index, range);
    reference.setRange(index, range);
    onRangeChanged(index, range);
}

void ProgrammableComponent::addParameter(int index, const String& name, const ParameterRange& range, float defaultValue)
{
    // Both programs get the record, so a later load(reference) has a value at that index.
    for (Program* program : {&working, &reference})
    {
        // For a component built with 0 parameters the first call appends whatever `index` is;
        // later calls go to replaceParameter.
        if (program->getNumParameters() == 0)
            program->appendParameter(name, defaultValue, range);
        else
            program->replaceParameter(index, name, defaultValue, range);
    }
}

void ProgrammableComponent::addMetadata(const String& key, const Variant& value)
{
    // Neither sets modified nor calls a hook; a key added here can then be set with
    // setMetadataValue.
    working.putMetadata(key, value);
    reference.putMetadata(key, value);
}

// Default: every value passes.
Result ProgrammableComponent::validateParameterValue(int, float) { return Result::ok(); }

Result ProgrammableComponent::validateMetadataValue(const String&, const Variant&) { return Result::ok(); }

void ProgrammableComponent::onParameterValueChanged(int, float) {}

void ProgrammableComponent::onStoredValueChanged(int, float) {}

void ProgrammableComponent::onRangeChanged(int, const ParameterRange&) {}

void ProgrammableComponent::onStored() {}

void ProgrammableComponent::onMetadataValueChanged(const String&, const Variant&) {}

} // namespace tarvex
