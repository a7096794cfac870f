// tarvex-cabinet-curves, which doc/cabinets.md's plots and table come from.

#include "RenderFolders.h"
#include "rig/BuiltInCabinets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex::test {
namespace {

// Uses the shared tools fixture as it is, for its scratch and log folders and its run().
class CabinetCurves : public RenderFolders {};

TEST_F(CabinetCurves, CoverEveryCabinetFrom20HzTo20kHzWithTheRenderingOnTheModel)
{
    // With no arguments the tool prints CSV on standard output: a header row, then one row per
    // cabinet and frequency.
    ProgramRun result = run(TARVEX_CABINET_CURVES, {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "cabinet,hz,model_db,rendered_db");
    // lowest starts at 1e9 and highest at 0, so a cabinet's first row sets both through min and
    // max.
    struct Range {
        double lowest = 1e9, highest = 0.0;
        int points = 0;
    };
    std::map<std::string, Range> ranges;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, hz, model, rendered;
        // Each row needs four comma-separated fields; the last getline takes the rest of the line.
        ASSERT_TRUE(std::getline(fields, name, ',') && std::getline(fields, hz, ',') && std::getline(fields, model, ',')
                    && std::getline(fields, rendered))
            << line;
        const double frequency = std::atof(hz.c_str());
        Range& range = ranges[name];
        range.lowest = std::min(range.lowest, frequency);
        range.highest = std::max(range.highest, frequency);
        ++range.points;
        // Model and rendering must agree within 0.5 dB only from 40 Hz to 12 kHz; rows outside
        // that band still count towards the range and the point total.
        if (frequency >= 40.0 && frequency <= 12000.0) {
            ASSERT_NEAR(std::atof(model.c_str()), std::atof(rendered.c_str()), 0.5) << line;
        }
    }
    // With the loop below, this keeps to built-in names only: a missing cabinet would be
    // default-inserted by ranges[...] and fail at lowest 1e9.
    ASSERT_EQ(ranges.size(), builtInCabinets().size());
    for (const CabinetModel& model : builtInCabinets()) {
        const Range& range = ranges[model.name];
        EXPECT_NEAR(range.lowest, 20.0, 0.01) << model.name;
        EXPECT_NEAR(range.highest, 20000.0, 0.01) << model.name;
        EXPECT_GT(range.points, 200) << model.name;
    }

    // --table must print a cell "| name |" for every built-in cabinet.
    result = run(TARVEX_CABINET_CURVES, {"--table"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (const CabinetModel& model : builtInCabinets())
        EXPECT_NE(result.out.find("| " + std::string(model.name) + " |"), std::string::npos) << result.out;
}

} // namespace
} // namespace tarvex::test
