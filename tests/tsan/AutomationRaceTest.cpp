// Built only with ThreadSanitizer: a host that automates, switches programs
// and restores state on one thread while another processes must give the
// sanitizer nothing to report and the listener nothing but finite samples.

#include "core/HeapBlock.h"
#include "core/String.h"
#include "presets/Program.h"
#include "product/TarvexApplicationCore.h"
#include "tests/support/TestLength.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

using Core = TarvexApplicationCore;

constexpr float hostRate = 48000.0f;
constexpr int maxBlock = 512;
// Each side does at least this much, however the scheduler treats it.
constexpr long minimumRounds = 50;

// Renders blocks of random sizes in float and double through the host's
// channel-array entry until told to stop; returns the bad samples seen.
long processUntil(Core& core, const std::atomic<bool>& stop, long& blocks)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> frames(1, maxBlock);
    std::normal_distribution<double> guitar(0.0, 0.1);
    std::vector<float> inF(2 * maxBlock), outF(2 * maxBlock);
    std::vector<double> inD(2 * maxBlock), outD(2 * maxBlock);
    long bad = 0;
    for (blocks = 0; !stop.load(std::memory_order_relaxed) || blocks < minimumRounds; ++blocks)
    {
        const int n = frames(random);
        if (blocks % 2 == 0)
        {
            for (float& x : inF)
                x = static_cast<float>(guitar(random));
            float* ins[] = { inF.data(), inF.data() + maxBlock };
            float* outs[] = { outF.data(), outF.data() + maxBlock };
            core.process(ins, outs, 2, 2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    bad += std::isfinite(outs[c][i]) ? 0 : 1;
        }
        else
        {
            for (double& x : inD)
                x = guitar(random);
            double* ins[] = { inD.data(), inD.data() + maxBlock };
            double* outs[] = { outD.data(), outD.data() + maxBlock };
            core.process(ins, outs, 2, 2, n);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    bad += std::isfinite(outs[c][i]) ? 0 : 1;
        }
    }
    return bad;
}

TEST(AutomationRace, AutomationProgramsAndStateWhileProcessing)
{
    Core core;
    core.setSampleRate(hostRate);
    core.setBlockSize(maxBlock);
    core.resume();

    // A bank of a few distinct programs, and its texts, for the host thread to throw back in.
    std::mt19937 setup(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int p = 1; p <= 3; ++p)
    {
        Program program(core.getCurrentProgram());
        program.setName(String("Program ") + std::to_string(p));
        for (int i = 0; i < Core::NumParameters; ++i)
            program.setValue(i, unit(setup));
        core.addProgram(program, false);
    }
    HeapBlock<char> bankText, programText;
    core.selectProgram(2, false);
    core.getState(bankText, false);
    core.getState(programText, true);
    core.selectProgram(0, false);
    const int numPrograms = core.getProgramBank().getNumPrograms();
    ASSERT_EQ(numPrograms, 4);

    std::atomic<bool> stop{ false };
    long blocks = 0, bad = 0;
    std::thread audio([&] { bad = processUntil(core, stop, blocks); });

    long changes = 0, stateFailures = 0;
    std::thread automation([&] {
        std::mt19937 random(2);
        std::uniform_int_distribution<int> action(0, 15), parameter(0, Core::NumParameters - 1),
            program(0, numPrograms - 1);
        // The structural parameters come up more often than their share.
        const int structural[] = { Core::Oversampling, Core::Mode, Core::Power };
        for (; !stop.load(std::memory_order_relaxed) || changes < minimumRounds; ++changes)
        {
            const int a = action(random);
            if (a < 7)
                core.setParameterValue(parameter(random), unit(random));
            else if (a < 12)
                core.setParameterValue(structural[a % 3], unit(random));
            else if (a == 12)
                core.selectProgram(program(random), a % 2 == 0);
            else if (a == 13)
                stateFailures += core.setState(bankText, false).isOK() ? 0 : 1;
            else if (a == 14)
                stateFailures += core.setState(programText, true).isOK() ? 0 : 1;
            else
                std::this_thread::yield();
        }
    });

    std::this_thread::sleep_for(test::raceDuration(std::chrono::seconds(4)));
    stop.store(true);
    automation.join();
    audio.join();

    EXPECT_EQ(bad, 0);
    EXPECT_EQ(stateFailures, 0);
    EXPECT_GE(blocks, minimumRounds);
    EXPECT_GE(changes, minimumRounds);
}

} // namespace
} // namespace tarvex
