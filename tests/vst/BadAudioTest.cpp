// Tarvex.so fed what a broken upstream plug-in or a bad file hands a host: NaN, infinities,
// denormals and wildly out-of-range samples. Whatever comes in, every output sample is
// finite, and once the input is good again the chain is back within one block.

#include "tests/support/VstPlugin.h"

#include <gtest/gtest.h>


#include <cmath>
#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

using namespace tarvex;

namespace {

using tarvex::test::PluginEntry;

constexpr double kPi = 3.14159265358979323846;
constexpr std::int32_t kMode = 10;


enum class Bad { NaN, PlusInfinity, MinusInfinity, Denormal, PlusThousand, MinusThousand, LoudSine, OneNaN };

const char* name(Bad bad)
{
    switch (bad) {
    case Bad::NaN: return "NaN";
    case Bad::PlusInfinity: return "+infinity";
    case Bad::MinusInfinity: return "-infinity";
    case Bad::Denormal: return "denormal";
    case Bad::PlusThousand: return "+1000";
    case Bad::MinusThousand: return "-1000";
    case Bad::LoudSine: return "sine of 1000";
    case Bad::OneNaN: return "one NaN in the sine";
    }
    return "?";
}

constexpr Bad kBadInputs[] = {Bad::NaN,          Bad::PlusInfinity,  Bad::MinusInfinity, Bad::Denormal,
                              Bad::PlusThousand, Bad::MinusThousand, Bad::LoudSine,      Bad::OneNaN};

template <typename T>
class Instance {
public:
    Instance(PluginEntry entry, float rate, int block, bool stereo) : effect(entry(&tarvex::test::versionOnlyHost))
    {
        if (!effect)
            return;
        call(effOpen);
        call(effSetSampleRate, 0, 0, nullptr, rate);
        call(effSetBlockSize, 0, block);
        effect->setParameter(effect, kMode, stereo ? 1.0f : 0.0f);
        call(effMainsChanged, 0, 1);
    }
    ~Instance()
    {
        if (effect)
            call(effClose);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    std::intptr_t call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    void process(std::vector<T>& inL, std::vector<T>& inR, std::vector<T>& outL, std::vector<T>& outR, int frames)
    {
        T* inputs[] = {inL.data(), inR.data()};
        T* outputs[] = {outL.data(), outR.data()};
        if constexpr (std::is_same<T, float>::value)
            effect->processReplacing(effect, inputs, outputs, frames);
        else
            effect->processDoubleReplacing(effect, inputs, outputs, frames);
    }

    AEffect* effect;
};

struct Config {
    float rate;
    int block;
};

bool overload(Bad bad)
{
    return bad == Bad::PlusThousand || bad == Bad::MinusThousand || bad == Bad::LoudSine;
}

// Two instances in lockstep on the same sine: one only ever gets the sine, the other gets
// each kind of bad input in turn, for at least 10 ms (two blocks at the least), then the
// sine again. Every output block, bad or good, must be finite.
//
// What "back" means, on the left output (and the right one in "Stereo"), as the RMS of the
// dirty instance over that of the clean one, in step:
// - the first block after the bad input carries the sine at its clean level within a
//   factor of 2 (6 dB) either way. A block shorter than 5 ms holds too little of a 220 Hz
//   sine for its level to mean anything, so short blocks are taken together up to 5 ms.
//   A chain that restarts with the stages' whole drain voltage as a step is several times
//   too loud there, a silenced or stuck one far too quiet;
// - after a NaN or an infinity (which reset the chain) and after denormals, every block
//   from 20 ms on is within 2 dB of the clean instance;
// - a finite overload (+/-1000, a sine of 1000) drives the circuit's coupling and bypass
//   capacitors far beyond anything a guitar does, and the stages block for a while as a
//   real circuit would: the first block only needs to carry the sine at a quarter of its
//   level or more, and with a long enough tail every block from 300 ms on is within 2 dB.
template <typename T>
void feedBadInput(PluginEntry entry, Config config, bool stereo, double tailSeconds)
{
    const int n = config.block;
    Instance<T> clean(entry, config.rate, n, stereo);
    Instance<T> dirty(entry, config.rate, n, stereo);
    ASSERT_TRUE(clean.effect && dirty.effect);
    std::vector<T> inL(n), inR(n), badL(n), badR(n), cleanL(n), cleanR(n), dirtyL(n), dirtyR(n);
    long position = 0;
    const auto sine = [&](int i, double frequency) {
        return 0.25 * std::sin(2.0 * kPi * frequency * static_cast<double>(position + i) / config.rate);
    };
    const auto fill = [&]() {
        for (int i = 0; i < n; ++i) {
            inL[i] = static_cast<T>(sine(i, 220.0));
            inR[i] = static_cast<T>(sine(i, 330.0));
        }
    };
    const auto fillBad = [&](Bad bad) {
        for (int i = 0; i < n; ++i) {
            T x = static_cast<T>(sine(i, 220.0));
            switch (bad) {
            case Bad::NaN: x = std::numeric_limits<T>::quiet_NaN(); break;
            case Bad::PlusInfinity: x = std::numeric_limits<T>::infinity(); break;
            case Bad::MinusInfinity: x = -std::numeric_limits<T>::infinity(); break;
            case Bad::Denormal: x = std::numeric_limits<T>::denorm_min() * static_cast<T>(1 + i % 100); break;
            case Bad::PlusThousand: x = T(1000); break;
            case Bad::MinusThousand: x = T(-1000); break;
            case Bad::LoudSine: x = static_cast<T>(4000.0 * sine(i, 220.0)); break;
            case Bad::OneNaN:
                if (i == n / 2)
                    x = std::numeric_limits<T>::quiet_NaN();
                break;
            }
            badL[i] = badR[i] = x;
        }
    };
    const auto finite = [&](const std::vector<T>& l, const std::vector<T>& r) {
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(l[i]) || !std::isfinite(r[i]))
                return ::testing::AssertionFailure() << "frame " << i << " is (" << l[i] << ", " << r[i] << ")";
        return ::testing::AssertionSuccess();
    };
    const auto run = [&](bool bad) {
        clean.process(inL, inR, cleanL, cleanR, n);
        if (bad)
            dirty.process(badL, badR, dirtyL, dirtyR, n);
        else
            dirty.process(inL, inR, dirtyL, dirtyR, n);
        position += n;
    };

    // A warm-up long enough for the sine's own onset to pass.
    const int warmBlocks = std::max(1, static_cast<int>(0.1 * config.rate) / n);
    for (int b = 0; b < warmBlocks; ++b) {
        fill();
        run(false);
    }

    const int badBlocks = std::max(2, static_cast<int>(0.01 * config.rate) / n);
    const int afterBlocks = std::max(2, static_cast<int>(tailSeconds * config.rate) / n);
    const int firstBlocks = std::max(1, (static_cast<int>(0.005 * config.rate) + n - 1) / n);
    for (Bad bad : kBadInputs) {
        SCOPED_TRACE(name(bad));
        const int backBlock = static_cast<int>((overload(bad) ? 0.3 : 0.02) * config.rate) / n;
        const double lowest = overload(bad) ? 0.25 : 0.5;
        for (int b = 0; b < badBlocks; ++b) {
            fill();
            fillBad(bad);
            run(true);
            ASSERT_TRUE(finite(dirtyL, dirtyR)) << "bad block " << b;
        }
        double firstDirty[2] = {}, firstClean[2] = {};
        for (int b = 0; b < afterBlocks; ++b) {
            fill();
            run(false);
            ASSERT_TRUE(finite(dirtyL, dirtyR)) << "good block " << b << " after";
            const std::vector<T>* channels[][2] = {{&dirtyL, &cleanL}, {&dirtyR, &cleanR}};
            for (int c = 0; c < (stereo ? 2 : 1); ++c) {
                double dirtySum = 0.0, cleanSum = 0.0;
                for (int i = 0; i < n; ++i) {
                    dirtySum += static_cast<double>((*channels[c][0])[i]) * static_cast<double>((*channels[c][0])[i]);
                    cleanSum += static_cast<double>((*channels[c][1])[i]) * static_cast<double>((*channels[c][1])[i]);
                }
                if (b < firstBlocks) {
                    firstDirty[c] += dirtySum;
                    firstClean[c] += cleanSum;
                }
                if (b == firstBlocks - 1) {
                    const double r = std::sqrt(firstDirty[c] / firstClean[c]);
                    EXPECT_TRUE(r >= lowest && r <= 2.0) << "first block after, channel " << c << ": RMS ratio " << r;
                }
                if (b >= std::max(backBlock, firstBlocks)) {
                    const double r = std::sqrt(dirtySum / cleanSum);
                    ASSERT_TRUE(r >= 0.79 && r <= 1.26) << "block " << b << " after, channel " << c << ": RMS ratio " << r;
                }
            }
        }
    }
}

class BadAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.isLoaded()) << module.getError();
        entry = module.getEntry();
    }

    tarvex::test::PluginModule module;
    PluginEntry entry = nullptr;
};

TEST_F(BadAudio, OutputsStayFiniteAndTheChainIsBackWithinOneBlock)
{
    const Config configs[] = {{44100.0f, 64}, {48000.0f, 512}, {96000.0f, 4096}, {192000.0f, 512}};
    for (const Config& config : configs) {
        for (bool stereo : {false, true}) {
            SCOPED_TRACE(std::to_string(config.rate) + " Hz, blocks of " + std::to_string(config.block) +
                         (stereo ? ", Stereo" : ", Mono"));
            {
                SCOPED_TRACE("float");
                feedBadInput<float>(entry, config, stereo, 0.03);
            }
            {
                SCOPED_TRACE("double");
                feedBadInput<double>(entry, config, stereo, 0.03);
            }
        }
    }
}

TEST_F(BadAudio, AfterAFiniteOverloadTheChainIsBackWithinAFewHundredMilliseconds)
{
    for (bool stereo : {false, true}) {
        SCOPED_TRACE(stereo ? "Stereo" : "Mono");
        feedBadInput<float>(entry, {48000.0f, 512}, stereo, 0.4);
    }
}

// A reset after a non-finite block puts every stage back at rest: silence goes on as
// silence, where a stage whose output filter restarted from zero would step by its whole
// drain voltage and thump for a good part of a second.
TEST_F(BadAudio, SilenceAfterANonFiniteBlockStaysNearlySilent)
{
    for (float rate : {44100.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        Instance<double> plugin(entry, rate, 512, false);
        std::vector<double> silence(512, 0.0), bad(512, std::numeric_limits<double>::quiet_NaN()), outL(512),
            outR(512), sine(512);
        for (int i = 0; i < 512; ++i)
            sine[i] = 0.25 * std::sin(2.0 * kPi * 220.0 * i / rate);
        double loud = 0.0;
        for (int b = 0; b < 4; ++b) {
            plugin.process(sine, sine, outL, outR, 512);
            for (double y : outL)
                loud = std::max(loud, std::fabs(y));
        }
        plugin.process(bad, bad, outL, outR, 512);
        double peak = 0.0;
        for (int b = 0; b < 20; ++b) {
            plugin.process(silence, silence, outL, outR, 512);
            for (double y : outL)
                peak = std::max(peak, std::fabs(y));
        }
        // Rest is below 1e-8 here; the sine peaks at about 0.17.
        EXPECT_LT(peak, 1e-6) << "the sine peaked at " << loud;
    }
}

} // namespace
