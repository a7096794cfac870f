/*
 * A Program adds a model, a name and a modified flag to ParametricComponent: its setValue and
 * setMetadataValue raise the flag only when a value really changes, and revert, store, assignment,
 * takeValuesFrom and a successful fromJSON clear it. toJSON builds a Variant object with Model,
 * Name, a Parameters array of one-member objects and, when there is any, Metadata; fromJSON reads
 * the same shape back onto records and keys the program already has.
 */
#include "presets/Program.h"

#include <cmath>

namespace tarvex {

namespace {

// A number from a file as a normalised value. Values are 0 to 1 everywhere a
// program goes, so larger or smaller ones are clamped (which also keeps the
// narrowing to float defined); a non-finite one is refused.
bool readNormalisedValue(const Variant& v, float& out)
{
    // Ints and doubles both count as numbers; anything else is refused. 1.7 reads as 1, and -3 as
    // 0.
    double d;
    if (v.isInt())
        d = v.getInt();
    else if (v.isDouble())
        d = v.getDouble();
    else
        return false;
    if (!std::isfinite(d))
        return false;
    out = static_cast<float>(d < 0.0 ? 0.0 : (d > 1.0 ? 1.0 : d));
    return true;
}

// A value as written. JSON has no token for NaN or infinity and one such
// value would make the whole bank text unreadable, so those are written as
// the nearest end of the normalised range (NaN as 0).
double writableValue(float value)
{
    if (std::isnan(value))
        return 0.0;
    if (std::isinf(value))
        return value > 0.0f ? 1.0 : 0.0;
    return static_cast<double>(value);
}

} // namespace

Program::Program(const String& name, int parameterCount, const String& model)
    : ParametricComponent(parameterCount), model(model), name(name)
{
}

Program::Program(const Program& other) : ParametricComponent(other), model(other.model), name(other.name) {}

Program& Program::operator=(const Program& other)
{
    if (this != &other)
    {
        ParametricComponent::operator=(other);
        model = other.model;
        name = other.name;
        // An assigned program starts unmodified, whatever the source's flag was.
        modified = false;
    }
    return *this;
}

Program::~Program() = default;

void Program::setValue(int index, float value)
{
    Parameter* p = parameterAt(index);
    // Written as a negated equality so that a NaN, which equals nothing, always counts as a
    // change.
    if (p != nullptr && !(value == p->value))
    {
        p->value = value;
        modified = true;
    }
}

void Program::setMetadataValue(const String& key, const Variant& value)
{
    MetadataMap::Entry* e = metadataEntry(key);
    if (e == nullptr)
        return;
    metadata.entryAccessed(e);
    if (value != e->value.value)
    {
        e->value.value = value;
        modified = true;
    }
}

void Program::revert(bool notify)
{
    ParametricComponent::revert(notify);
    modified = false;
}

void Program::store()
{
    ParametricComponent::store();
    modified = false;
}

void Program::takeValuesFrom(const Program& source)
{
    // Records, ranges and keys stay this program's own; only their values, the model and the name
    // come from the source.
    copyValuesFrom(source);
    model = source.model;
    name = source.name;
    modified = false;
}

void Program::toJSON(Variant& out) const
{
    // Members go in the order Model, Name, Parameters, then Metadata; metadata values are written
    // as they are, without writableValue.
    out = Variant(Variant::TypeObject);
    Array<NamedVariant>& members = out.getObject();
    members.add(NamedVariant("Model", Variant(model)));
    members.add(NamedVariant("Name", Variant(name)));

    Variant values(Variant::TypeArray);
    Array<Variant>& elements = values.getArray();
    for (int i = 0; i < parameters.size(); ++i)
    {
        Variant element(Variant::TypeObject);
        element.getObject().add(NamedVariant(parameters[i]->name, Variant(writableValue(parameters[i]->value))));
        elements.add(element);
    }
    members.add(NamedVariant("Parameters", values));

    if (!metadata.isEmpty())
    {
        Variant entries(Variant::TypeObject);
        Array<NamedVariant>& entryMembers = entries.getObject();
        metadata.forEachEntry([&entryMembers](const MetadataMap::Entry& e) {
            entryMembers.add(NamedVariant(e.key, e.value.value));
        });
        members.add(NamedVariant("Metadata", entries));
    }
}

Result Program::fromJSON(const Variant& in)
{
    if (!in.isObject())
        return Result::fail("JSON root is not an Object.");

    const Variant& newName = in["Name"];
    if (!newName.isString())
        return Result::fail("Program Name not valid.");

    const Variant& newModel = in["Model"];
    if (newModel.isString())
        model = newModel.getString();

    const Variant& values = in["Parameters"];
    if (!values.isArray())
        return Result::fail("Parameters array not valid.");
    // The name is taken only once Parameters is known to be an array.
    name = newName.getString();

    const Array<Variant>& elements = values.getArray();
    for (int i = 0; i < elements.size(); ++i)
    {
        const Variant& element = elements[i];
        if (!element.isObject() || element.getObject().isEmpty())
            continue;
        // Only the first member counts; later ones are ignored.
        const NamedVariant& member = element.getObject()[0];
        float value;
        // Elements with an empty name, or a value that is not a finite number, are skipped; names
        // the program lacks are skipped too, so records are never added and missing ones keep
        // their values.
        if (member.name.isEmpty() || !readNormalisedValue(member.value, value))
            continue;
        const int index = indexOf(member.name);
        // replaceParameter resets the range to 0 to 1 linear and sets value and stored value
        // alike.
        if (index >= 0)
            replaceParameter(index, member.name, value, ParameterRange());
    }

    if (in.hasMember("Metadata"))
    {
        const Variant& entries = in["Metadata"];
        // An absent or null Metadata leaves the entries as they are; only keys the program already
        // has are taken, with value and stored value both set.
        if (!entries.isNull())
        {
            if (!entries.isObject())
                return Result::fail("Metadata object not valid.");
            const Array<NamedVariant>& members = entries.getObject();
            for (int i = 0; i < members.size(); ++i)
                if (hasMetadata(members[i].name))
                    putMetadata(members[i].name, members[i].value);
        }
    }

    modified = false;
    return Result::ok();
}

} // namespace tarvex
