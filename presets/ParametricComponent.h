#pragma once

#include "core/HashMap.h"
#include "core/Set.h"
#include "core/String.h"
#include "core/Variant.h"
#include "presets/ParameterRange.h"

#include <cstdint>

namespace tarvex {

// A component's settings as plain data: an indexed list of parameter records
// and a map of metadata entries. Copies are deep. Behaviour (validation,
// hooks, modified tracking) lives in the classes built on it.
//
// Index and key arguments are checked: a missing parameter or entry is ignored
// by the setters and read as 0, a default range or null by the getters, so a
// program with fewer records than its user expects cannot be read or written
// out of bounds.
//
// No thread of its own; an object is used by one thread at a time.
class ParametricComponent
{
public:
    struct Parameter
    {
        Parameter(const String& name, float value, float storedValue, const ParameterRange& range)
            : name(name), value(value), storedValue(storedValue), range(range)
        {
        }

        String name;      // also the parameter's key in programs
        float value;      // normalised
        float storedValue; // value at the last store; revert restores it
        ParameterRange range;
    };

    struct Metadata
    {
        Variant value;
        Variant storedValue;
    };

    using MetadataMap = HashMap<String, Metadata, DefaultHashGenerator>;

    // `numParameters` records named "Parameter 0", "Parameter 1", ... at 0.5
    // with the range 0 to 1, linear; no metadata.
    explicit ParametricComponent(int numParameters = 0);
    ParametricComponent(const ParametricComponent& other);
    ParametricComponent& operator=(const ParametricComponent& other);
    virtual ~ParametricComponent();

    virtual void setValue(int index, float value);
    // The first parameter of that name; no match does nothing.
    virtual void setValue(const String& name, float value);
    virtual void setStoredValue(int index, float value);
    virtual void setStoredValue(const String& name, float value);
    virtual void setRange(int index, const ParameterRange& range);
    virtual void setRange(const String& name, const ParameterRange& range);
    // Converts with the range's toNormalised and sets the value through setValue.
    virtual void setPlainValue(int index, float plain);
    virtual void setPlainValue(const String& name, float plain);
    // Replaces the value of an existing entry; an unknown key does nothing.
    virtual void setMetadataValue(const String& key, const Variant& value);
    // Values return to their stored values; with `notify` each parameter
    // value (index order) and then each metadata value (map order) is passed
    // through setValue and setMetadataValue again.
    virtual void revert(bool notify);
    // Stored values take the current values.
    virtual void store();

    int getNumParameters() const { return parameters.size(); }
    // Null when `index` is out of range.
    const Parameter* getParameter(int index) const;
    // Index of the first parameter of that name, or -1.
    int indexOf(const String& name) const;
    float getValue(int index) const;
    float getStoredValue(int index) const;
    ParameterRange getRange(int index) const;
    // minimum + (maximum - minimum) * curve(value).
    float getPlainValue(int index) const;

    // Renames the record at `index`; nothing else changes.
    void setParameterName(int index, const String& name);
    // Replaces (and deletes) the record at `index` by a new one whose value
    // and stored value are both `value`. An index out of range does nothing.
    void replaceParameter(int index, const String& name, float value, const ParameterRange& range);
    void appendParameter(const String& name, float value, const ParameterRange& range);

    const MetadataMap& getMetadata() const { return metadata; }
    bool hasMetadata(const String& key) const { return metadata.contains(key); }
    // Null when the key is absent.
    const Variant& getMetadataValue(const String& key) const;
    // Adds the entry, or replaces an existing one; value and stored value both `value`.
    void putMetadata(const String& key, const Variant& value);

    // Takes value and stored value of every parameter both components have
    // (by index) and of every metadata key both have. Names, ranges, the
    // number of records and the set of keys stay this component's own.
    void copyValuesFrom(const ParametricComponent& source);

protected:
    Parameter* parameterAt(int index) const;
    MetadataMap::Entry* metadataEntry(const String& key) const;

    OwnedPointersSet<Parameter> parameters;
    MetadataMap metadata;

private:
    void copyParametersFrom(const ParametricComponent& other);
};

} // namespace tarvex
