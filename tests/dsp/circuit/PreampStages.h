#pragma once

#include "dsp/circuit/JFETStageFullyBypassedSource.h"
#include "dsp/circuit/JFETStageUnbypassedSource.h"
#include "product/TarvexCircuit.h"

#include <memory>

namespace tarvex {

// The preamp's five stages, built in the preamp's order: each gain stage is driven by the
// output impedance of the one before.
struct PreampStages
{
    explicit PreampStages(double sampleRate, const JFETDevice& device = getSharedJFETDevice())
    {
        const TarvexGainStageCircuit* circuits[4] = { &TarvexCircuit::stage1, &TarvexCircuit::stage2,
                                                      &TarvexCircuit::stage3, &TarvexCircuit::stage4 };
        double sourceImpedance = TarvexCircuit::inputSourceResistance;
        for (int i = 0; i < 4; ++i)
        {
            gain[i] = std::make_unique<JFETStageFullyBypassedSource>(
                &device, sampleRate, circuits[i]->withInputResistance(sourceImpedance), circuits[i]->sourceBypassCapacitor);
            sourceImpedance = gain[i]->outputImpedance();
        }
        follower = std::make_unique<JFETStageUnbypassedSource>(
            &device, TarvexCircuit::sourceFollowerOutputSelect, sampleRate, TarvexCircuit::stage5.parameters());
    }

    std::unique_ptr<JFETStageFullyBypassedSource> gain[4];
    std::unique_ptr<JFETStageUnbypassedSource> follower;
};

} // namespace tarvex
