// The factory bank in the repository (presets/banks/Factory.json) is a bank the
// product loads as it stands, with every preset complete; it does not change the
// bank a new instance starts with.

#include "core/File.h"
#include "core/JSON.h"
#include "core/String.h"
#include "product/TarvexApplicationCore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tarvex {
namespace {

const std::string factoryBank = std::string(TARVEX_SOURCE_DIR) + "/presets/banks/Factory.json";

std::string text(const String& s)
{
    return s.toRawUTF8();
}

TEST(FactoryBank, LoadsWithEveryPresetNamedAndComplete)
{
    TarvexApplicationCore core;
    const Result loaded = core.loadBank(File(factoryBank.c_str()));
    ASSERT_TRUE(loaded.isOK()) << text(loaded.getMessage());
    EXPECT_EQ(text(core.getProgramBank().getName()), "Factory");
    EXPECT_EQ(core.getCurrentProgramIndex(), 0);
    EXPECT_GE(core.getNumPrograms(), 10);
    EXPECT_LE(core.getNumPrograms(), 16);
    std::set<std::string> names;
    for (int i = 0; i < core.getNumPrograms(); ++i)
        names.insert(text(core.getProgramName(i)));
    EXPECT_EQ(names.size(), static_cast<size_t>(core.getNumPrograms())) << "names are unique";
    EXPECT_EQ(names.count(""), 0u);

    // A parameter a preset leaves out would keep whatever the loading
    // instance had: every preset sets all of them, by name, in range.
    std::ifstream in(factoryBank, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Variant bank;
    ASSERT_TRUE(JSON::parse(String(bytes.c_str()), bank).isOK());
    const Array<Variant>& programs = bank["Programs"].getArray();
    ASSERT_EQ(programs.size(), core.getNumPrograms());
    for (int32_t p = 0; p < programs.size(); ++p)
    {
        const Array<Variant>& parameters = programs[p]["Parameters"].getArray();
        const std::string name = text(programs[p]["Name"].getString());
        ASSERT_EQ(parameters.size(), core.getNumParameters()) << name;
        for (int32_t i = 0; i < parameters.size(); ++i)
        {
            const Array<NamedVariant>& member = parameters[i].getObject();
            ASSERT_EQ(member.size(), 1) << name;
            EXPECT_EQ(text(member[0].name), text(core.getParameter(i)->getName())) << name;
            ASSERT_TRUE(member[0].value.isNumber()) << name;
            const double value = member[0].value.isInt() ? member[0].value.getInt() : member[0].value.getDouble();
            EXPECT_GE(value, 0.0) << name << " " << text(member[0].name);
            EXPECT_LE(value, 1.0) << name << " " << text(member[0].name);
        }
    }
}

TEST(FactoryBank, ANewInstanceStillStartsWithItsOneDefaultProgram)
{
    TarvexApplicationCore loaded;
    ASSERT_TRUE(loaded.loadBank(File(factoryBank.c_str())).isOK());
    TarvexApplicationCore fresh;
    ASSERT_EQ(fresh.getNumPrograms(), 1);
    EXPECT_EQ(text(fresh.getProgramName(0)), "Default");
    EXPECT_EQ(text(fresh.getProgramBank().getName()), "Default");
}

} // namespace
} // namespace tarvex
