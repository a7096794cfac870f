/*
 * Keeps an ordered list of heap-held Program copies, plus a default program that every new entry
 * starts from, and converts the whole bank to and from a Variant tree. Copying a bank duplicates
 * each program through copyProgramsFrom, while the descriptor pointer is shared rather than
 * copied. fromJSON checks the root, the name, the application identity and the program list before
 * it changes anything. It then rebuilds the list from copies of the default program, so programs
 * read from a file keep this bank's parameter records.
 */
#include "presets/ProgramBank.h"

namespace tarvex {

ProgramBank::ProgramBank(const String& name, const ApplicationIdentity& descriptor)
    : name(name), defaultProgram("Default", descriptor.getNumParameters(), descriptor.getName()),
      descriptor(&descriptor)
{
    // The bank is never built empty: one copy of the default program is the first entry, so the
    // initial current index 0 names a program.
    programs.add(new Program(defaultProgram));
}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name), defaultProgram(other.defaultProgram), currentProgram(other.currentProgram),
      descriptor(other.descriptor)
{
    // Each program is duplicated, so later edits to one bank's programs never show in the other.
    copyProgramsFrom(other);
}

ProgramBank& ProgramBank::operator=(const ProgramBank& other)
{
    // Without this guard, programs.clear() would empty the source list before it is copied,
    // leaving the bank with no programs.
    if (this != &other)
    {
        name = other.name;
        defaultProgram = other.defaultProgram;
        currentProgram = other.currentProgram;
        descriptor = other.descriptor;
        // Old entries go first, so the result holds exactly other's programs in other's order.
        programs.clear();
        copyProgramsFrom(other);
    }
    return *this;
}

ProgramBank::~ProgramBank() = default;

void ProgramBank::copyProgramsFrom(const ProgramBank& other)
{
    for (int i = 0; i < other.programs.size(); ++i)
        programs.add(new Program(*other.programs[i]));
}

Program* ProgramBank::getProgram(int index) const
{
    // With 3 programs, index 3 or -1 gives null rather than reading past the list.
    return index >= 0 && index < programs.size() ? programs[index] : nullptr;
}

int ProgramBank::addOrReplaceProgram(const Program& program)
{
    // Linear search by exact name; only the first match is replaced, so any later program with the
    // same name stays.
    for (int i = 0; i < programs.size(); ++i)
    {
        if (programs[i]->getName() == program.getName())
        {
            // The copy is made first: `program` may be the one replaced.
            programs.set(i, new Program(program));
            return i;
        }
    }
    programs.add(new Program(program));
    // An appended copy takes the last index: the add makes size 4, so 3 is returned.
    return programs.size() - 1;
}

void ProgramBank::setParameterName(int index, const String& parameterName)
{
    // The default program is renamed as well, so the programs fromJSON later makes from it carry
    // the new name.
    defaultProgram.setParameterName(index, parameterName);
    for (int i = 0; i < programs.size(); ++i)
        programs[i]->setParameterName(index, parameterName);
}

void ProgramBank::toJSON(Variant& out) const
{
    // out is rebuilt as a fresh object, so whatever it held before is discarded.
    out = Variant(Variant::TypeObject);
    Array<NamedVariant>& members = out.getObject();
    members.add(NamedVariant("Name", Variant(name)));

    Variant application(Variant::TypeObject);
    Array<NamedVariant>& identity = application.getObject();
    // Vendor and version are only written; fromJSON checks the name alone.
    identity.add(NamedVariant("Name", Variant(descriptor->getName())));
    identity.add(NamedVariant("Vendor", Variant(descriptor->getVendor())));
    identity.add(NamedVariant("Version", Variant(descriptor->getVersionText(false))));
    members.add(NamedVariant("Application", application));

    Variant list(Variant::TypeArray);
    Array<Variant>& elements = list.getArray();
    for (int i = 0; i < programs.size(); ++i)
    {
        Variant element(Variant::TypeObject);
        programs[i]->toJSON(element);
        elements.add(element);
    }
    members.add(NamedVariant("Programs", list));
    members.add(NamedVariant("Default Program", Variant(currentProgram)));
}

Result ProgramBank::fromJSON(const Variant& in)
{
    if (!in.isObject())
        return Result::fail("JSON root is not an Object.");

    const Variant& newName = in["Name"];
    if (!newName.isString())
        return Result::fail("Program Bank Name not valid.");

    const Variant& application = in["Application"];
    if (!application.isObject())
        return Result::fail("Application object not present.");
    const Variant& applicationName = application["Name"];
    if (!applicationName.isString())
        return Result::fail("Application name not valid.");
    // An exact name match is required, so a bank from another application fails here.
    if (!(applicationName.getString() == descriptor->getName()))
        return Result::fail("Application name doesn't match.");

    const Variant& list = in["Programs"];
    if (!list.isArray())
        return Result::fail("Programs not found.");

    // From here on the bank changes; if no element of the list reads as a program, the bank is
    // left empty.
    name = newName.getString();
    programs.clear();

    const Array<Variant>& elements = list.getArray();
    for (int i = 0; i < elements.size(); ++i)
    {
        const Variant& element = elements[i];
        // Elements without a "Name" member are skipped before Program::fromJSON runs.
        if (!element.isObject() || !element.hasMember("Name"))
            continue;
        // Each entry starts as a copy of the default program, so its records and metadata keys
        // come from this bank, not from the file.
        Program* program = new Program(defaultProgram);
        // A program that fails to read is deleted, so a half-read program never enters the list.
        if (program->fromJSON(element).isOK())
            programs.add(program);
        else
            delete program;
    }

    const Variant& current = in["Default Program"];
    // A missing or non-integer entry selects 0.
    currentProgram = current.isInt() ? current.getInt() : 0;
    return Result::ok();
}

} // namespace tarvex
