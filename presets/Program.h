#pragma once

#include "core/JSON.h"
#include "core/Result.h"
#include "core/String.h"
#include "core/Variant.h"
#include "presets/ParametricComponent.h"

namespace tarvex {

// One preset: parameter and metadata values with the program's name, the
// model (application) it was made for and a modified flag. A program is plain
// data; it is changed on whichever thread owns it (the application core's
// callers, or a component's).
class Program : public ParametricComponent, public JSON::Convertible
{
public:
    // `parameterCount` records "Parameter 0", ... at 0.5, range 0 to 1; no metadata.
    Program(const String& name, int parameterCount, const String& model);
    // Records, metadata, model and name; the copy is not modified.
    Program(const Program& other);
    Program& operator=(const Program& other);
    ~Program() override;

    // A value that differs (a NaN always does) sets the modified flag. The
    // name forms of ParametricComponent come here through the index.
    void setValue(int index, float value) override;
    using ParametricComponent::setValue;
    // Compared with Variant inequality; an unknown key changes nothing.
    void setMetadataValue(const String& key, const Variant& value) override;
    void revert(bool notify) override;
    void store() override;

    const String& getModel() const { return model; }
    void setModel(const String& text) { model = text; }
    const String& getName() const { return name; }
    void setName(const String& text) { name = text; }
    bool isModified() const { return modified; }

    // Takes the name, the model and the values of `source` (copyValuesFrom:
    // records and keys stay this program's own); not modified afterwards.
    void takeValuesFrom(const Program& source);

    // { "Model", "Name", "Parameters" : [ { name : value }, ... ], "Metadata" }
    // with "Metadata" only when there is at least one entry.
    void toJSON(Variant& out) const override;
    // Reads values by parameter name. Never adds records or metadata keys.
    // A failure may leave the model, the name and some values changed, so
    // callers that must not see partial changes read into a copy.
    Result fromJSON(const Variant& in) override;

private:
    String model;
    String name;
    bool modified = false;
};

} // namespace tarvex
