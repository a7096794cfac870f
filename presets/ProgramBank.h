#pragma once

#include "core/HeapBlock.h"
#include "core/JSON.h"
#include "core/Result.h"
#include "core/Set.h"
#include "core/String.h"
#include "core/Variant.h"
#include "presets/ApplicationIdentity.h"
#include "presets/Program.h"

#include <cstdint>

namespace tarvex {

// The programs of an application in order, the default program new programs
// are made from, and the index of the current program. Plain data, changed on
// the thread of its owner (the application core's callers).
class ProgramBank : public JSON::Convertible
{
public:
    // The default program is "Default" with the application's parameter count
    // and name as model; the bank starts with one copy of it. The descriptor
    // (the application's identity) is not owned and must outlive the bank.
    ProgramBank(const String& name, const ApplicationIdentity& descriptor);
    ProgramBank(const ProgramBank& other);
    ProgramBank& operator=(const ProgramBank& other);
    ~ProgramBank() override;

    // { "Name", "Application" : { "Name", "Vendor", "Version" }, "Programs" : [ ... ],
    //   "Default Program" : index }. The default program is not written.
    void toJSON(Variant& out) const override;
    // Every check comes before the first change, so a failure changes
    // nothing. Elements that do not read as programs are skipped. The current
    // index is taken as written, even when no program has it: users check it
    // (getProgram gives null).
    Result fromJSON(const Variant& in) override;

    // A copy of `program` replaces the first program of the same name, at
    // its index, or is appended. Returns the copy's index.
    int addOrReplaceProgram(const Program& program);

    // Gives the records at `index` of the default program and of every
    // program that name, so that programs are written and read under it.
    void setParameterName(int index, const String& name);

    OwnedPointersSet<Program, ObjectAllocator>& getPrograms() { return programs; }
    const OwnedPointersSet<Program, ObjectAllocator>& getPrograms() const { return programs; }
    int getNumPrograms() const { return programs.size(); }
    // Null when `index` is out of range.
    Program* getProgram(int index) const;

    Program& getDefaultProgram() { return defaultProgram; }
    const Program& getDefaultProgram() const { return defaultProgram; }
    int32_t getCurrentProgramIndex() const { return currentProgram; }
    void setCurrentProgramIndex(int32_t index) { currentProgram = index; }
    const String& getName() const { return name; }
    void setName(const String& text) { name = text; }
    const ApplicationIdentity& getDescriptor() const { return *descriptor; }

private:
    void copyProgramsFrom(const ProgramBank& other);

    String name;
    OwnedPointersSet<Program, ObjectAllocator> programs;
    Program defaultProgram;
    int32_t currentProgram = 0;
    const ApplicationIdentity* descriptor;
};

} // namespace tarvex
