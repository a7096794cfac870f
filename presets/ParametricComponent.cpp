/*
 * Holds a component's parameter records in an owning pointer set and its metadata in a hash map,
 * every index and key going through parameterAt and metadataEntry, so misses are ignored or read
 * as defaults. Setters taking a name find the first record of that name with indexOf and then call
 * the index setter, so overrides of the index setters see every change. revert and store move
 * values between each record's current and stored slots, and copies make new records from the
 * other's.
 */
#include "presets/ParametricComponent.h"

#include "presets/ParameterCurve.h"

namespace tarvex {

ParametricComponent::ParametricComponent(int numParameters)
{
    // Each record starts with value and stored value both 0.5, so a fresh component reverts to the
    // same state.
    for (int i = 0; i < numParameters; ++i)
        appendParameter(String("Parameter ") + String(static_cast<int32_t>(i), "%d"), 0.5f, ParameterRange());
}

ParametricComponent::ParametricComponent(const ParametricComponent& other) : metadata(other.metadata)
{
    copyParametersFrom(other);
}

ParametricComponent& ParametricComponent::operator=(const ParametricComponent& other)
{
    // The guard matters: clearing first would drop the source's own records before they are
    // copied.
    if (this != &other)
    {
        parameters.clear();
        copyParametersFrom(other);
        metadata = other.metadata;
    }
    return *this;
}

ParametricComponent::~ParametricComponent() = default;

// Adds to what is there; callers clear first or start empty, else the records would double.
void ParametricComponent::copyParametersFrom(const ParametricComponent& other)
{
    for (int i = 0; i < other.parameters.size(); ++i)
        parameters.add(new Parameter(*other.parameters[i]));
}

ParametricComponent::Parameter* ParametricComponent::parameterAt(int index) const
{
    return index >= 0 && index < parameters.size() ? parameters[index] : nullptr;
}

ParametricComponent::MetadataMap::Entry* ParametricComponent::metadataEntry(const String& key) const
{
    return metadata.getEntry(key);
}

void ParametricComponent::setValue(int index, float value)
{
    if (Parameter* p = parameterAt(index))
        p->value = value;
}

void ParametricComponent::setValue(const String& name, float value)
{
    const int index = indexOf(name);
    if (index >= 0)
        setValue(index, value);
}

void ParametricComponent::setStoredValue(int index, float value)
{
    if (Parameter* p = parameterAt(index))
        p->storedValue = value;
}

void ParametricComponent::setStoredValue(const String& name, float value)
{
    const int index = indexOf(name);
    if (index >= 0)
        setStoredValue(index, value);
}

void ParametricComponent::setRange(int index, const ParameterRange& range)
{
    if (Parameter* p = parameterAt(index))
        p->range = range;
}

void ParametricComponent::setRange(const String& name, const ParameterRange& range)
{
    const int index = indexOf(name);
    if (index >= 0)
        setRange(index, range);
}

void ParametricComponent::setPlainValue(int index, float plain)
{
    // Goes through the virtual setValue so an override sees the change; with a linear range of 0
    // to 10, plain 5 sets 0.5 and plain 12 sets 1.
    if (const Parameter* p = parameterAt(index))
        setValue(index, p->range.toNormalised(plain));
}

void ParametricComponent::setPlainValue(const String& name, float plain)
{
    const int index = indexOf(name);
    if (index >= 0)
        setPlainValue(index, plain);
}

void ParametricComponent::setMetadataValue(const String& key, const Variant& value)
{
    // A missing key is not added; putMetadata does that.
    if (MetadataMap::Entry* e = metadataEntry(key))
        e->value.value = value;
}

void ParametricComponent::revert(bool notify)
{
    // Values are restored directly, bypassing the virtual setters.
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->value = parameters[i]->storedValue;
    metadata.forEachEntry([](MetadataMap::Entry& e) { e.value.value = e.value.storedValue; });

    if (!notify)
        return;
    // Each value is already in place; passing it again through the virtual setters lets an
    // override react to it.
    for (int i = 0; i < parameters.size(); ++i)
        setValue(i, parameters[i]->value);
    // setMetadataValue may replace the value it is given, so each gets a copy.
    metadata.forEachEntry([this](MetadataMap::Entry& e) { setMetadataValue(e.key, Variant(e.value.value)); });
}

void ParametricComponent::store()
{
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->storedValue = parameters[i]->value;
    metadata.forEachEntry([](MetadataMap::Entry& e) { e.value.storedValue = e.value.value; });
}

const ParametricComponent::Parameter* ParametricComponent::getParameter(int index) const
{
    return parameterAt(index);
}

int ParametricComponent::indexOf(const String& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i]->name == name)
            return i;
    return -1;
}

float ParametricComponent::getValue(int index) const
{
    const Parameter* p = parameterAt(index);
    return p != nullptr ? p->value : 0.0f;
}

float ParametricComponent::getStoredValue(int index) const
{
    const Parameter* p = parameterAt(index);
    return p != nullptr ? p->storedValue : 0.0f;
}

ParameterRange ParametricComponent::getRange(int index) const
{
    const Parameter* p = parameterAt(index);
    return p != nullptr ? p->range : ParameterRange();
}

float ParametricComponent::getPlainValue(int index) const
{
    const Parameter* p = parameterAt(index);
    // With a range of 0 to 10 on the slow start curve, a value of 0.5 reads as 10 × 0.1 = 1.
    return p != nullptr ? p->range.toPlain(p->value) : 0.0f;
}

void ParametricComponent::setParameterName(int index, const String& name)
{
    if (Parameter* p = parameterAt(index))
        p->name = name;
}

void ParametricComponent::replaceParameter(int index, const String& name, float value, const ParameterRange& range)
{
    // The new record takes the old one's index, so the indices of the others do not move.
    if (parameterAt(index) != nullptr)
        parameters.set(index, new Parameter(name, value, value, range));
}

void ParametricComponent::appendParameter(const String& name, float value, const ParameterRange& range)
{
    // Names are not checked for duplicates; indexOf later finds only the first.
    parameters.add(new Parameter(name, value, value, range));
}

const Variant& ParametricComponent::getMetadataValue(const String& key) const
{
    const MetadataMap::Entry* e = metadataEntry(key);
    return e != nullptr ? e->value.value : Variant::null();
}

void ParametricComponent::putMetadata(const String& key, const Variant& value)
{
    metadata.put(key, Metadata{value, value});
}

void ParametricComponent::copyValuesFrom(const ParametricComponent& source)
{
    if (&source == this)
        return;
    // Copies up to the shorter list: a source of 5 records into 8 sets records 0 to 4 and leaves 5
    // to 7 as they were.
    const int n = parameters.size() < source.parameters.size() ? parameters.size() : source.parameters.size();
    for (int i = 0; i < n; ++i)
    {
        parameters[i]->value = source.parameters[i]->value;
        parameters[i]->storedValue = source.parameters[i]->storedValue;
    }
    // Only keys this component already has are visited, and each takes both value and stored value
    // from the source.
    metadata.forEachEntry([&source](MetadataMap::Entry& e) {
        if (const MetadataMap::Entry* s = source.metadataEntry(e.key))
            e.value = s->value;
    });
}

} // namespace tarvex
