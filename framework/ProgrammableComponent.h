#pragma once

#include "core/Result.h"
#include "core/String.h"
#include "core/Uncopyable.h"
#include "core/Variant.h"
#include "presets/ParameterRange.h"
#include "presets/ParametricComponent.h"
#include "presets/Program.h"

namespace tarvex {

// An object that runs with a working program and can store, revert and load
// whole programs. Changes are validated, applied to the working program and
// reported through the on... hooks; the component posts no events.
//
// The component's structure (number of parameters, names, ranges, metadata
// keys) is its own: addParameter, setParameterRange and addMetadata define it,
// and loading a program takes only values from it. A parameter index or
// metadata key the component does not have is refused with a failure by the
// setters and read as 0, a default range or null by the getters.
//
// No thread of its own: the component is changed on the thread that calls
// it, and its hooks run there (for the preamp processor, the host's
// parameter thread, between audio blocks).
class ProgrammableComponent : private Uncopyable
{
public:
    // Working and reference programs are both "Default" with `numParameters`
    // records and `model` as model.
    ProgrammableComponent(const String& model, int numParameters);
    virtual ~ProgrammableComponent();

    // Validates, stores a value that differs (a NaN always does) and sets
    // modified, then calls onParameterValueChanged even for an unchanged value.
    virtual Result setParameterValue(int index, float value);
    // The plain value through the parameter's range, then setParameterValue.
    virtual Result setParameterPlainValue(int index, float plain);
    virtual Result setParameterStoredValue(int index, float value);
    // Validates, stores a value that differs (Variant inequality) and sets
    // modified, then calls onMetadataValueChanged.
    virtual Result setMetadataValue(const String& key, const Variant& value);

    // Null when `index` is out of range.
    virtual const ParametricComponent::Parameter* getParameter(int index) const;
    virtual float getStoredValue(int index) const;
    // Normalised.
    virtual float getValue(int index) const;
    virtual float getPlainValue(int index) const;
    virtual ParameterRange getRange(int index) const;
    virtual const ParametricComponent::MetadataMap& getMetadata() const;
    // Null when the key is absent.
    virtual const Variant& getMetadataValue(const String& key) const;

    // The working program's values become its stored values and the reference
    // becomes a copy of it; then onStored.
    virtual void store();
    // Every parameter value (index order), then every metadata value (map
    // order), through the hooks.
    virtual void applyAll();
    // load(reference).
    virtual void revert();
    // Takes the program's name, model and values (parameters by index up to
    // the smaller count, metadata for the keys the component has) and clears
    // modified, unless `program` is the working program itself; then applyAll.
    virtual void load(const Program& program);

    // In the working and the reference program, then onRangeChanged.
    virtual void setParameterRange(int index, const ParameterRange& range);
    // Puts a new record at `index` of each program, replacing the one there,
    // when the program has no records yet (the record is then appended) or
    // `index` is below its count; other indices leave that program unchanged.
    virtual void addParameter(int index, const String& name, const ParameterRange& range, float defaultValue);
    // Adds the entry to the working and the reference program.
    virtual void addMetadata(const String& key, const Variant& value);

    int getNumParameters() const { return working.getNumParameters(); }
    bool isModified() const { return modified; }
    // False until the first store: revert then goes back to the construction state.
    bool hasBeenStored() const { return !neverStored; }
    const Program& getWorkingProgram() const { return working; }
    const Program& getReferenceProgram() const { return reference; }

protected:
    virtual Result validateParameterValue(int index, float value);
    virtual Result validateMetadataValue(const String& key, const Variant& value);

    virtual void onParameterValueChanged(int index, float value);
    virtual void onStoredValueChanged(int index, float value);
    virtual void onRangeChanged(int index, const ParameterRange& range);
    virtual void onStored();
    virtual void onMetadataValueChanged(const String& key, const Variant& value);

private:
    bool hasParameter(int index) const { return index >= 0 && index < working.getNumParameters(); }

    Program working;
    bool modified = false;
    Program reference;
    bool neverStored = true;
};

} // namespace tarvex
