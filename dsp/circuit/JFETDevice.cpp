/*
 * Supplies the device-type rows and the one transistor that stages share. The shared device is a
 * lazily built static bundle holding a Shichman-Hodges drain model and a diode gate model, with
 * the device struct pointing into that same bundle.
 */
#include "dsp/circuit/JFETDevice.h"

namespace tarvex {

JFETDeviceType getJFETDeviceType(int type) noexcept
{
    switch (type)
    {
        case 0: return { -4.0, 0.0005, 0.0, 4.667e-12, 2.992e-12 };
        case 1: return { -0.6, 0.001621, 0.002236, 4.667e-12, 2.992e-12 };
        case 2: return { -1.8, 0.00135, 0.001, 1e-12, 1e-12 };
        case 3: return { -1.5, 0.003, 0.01, 1e-12, 1e-12 };
        case 4: return { -0.9723, 0.01428, 0.008, 1.076e-11, 9.56e-12 };
        case 5: return { -0.9, 0.002, 0.08, 1.076e-11, 9.56e-12 };
        // Any type outside 0 to 5 gets row 0's Vto, beta and lambda, with both capacitances zero.
        default: return { -4.0, 0.0005, 0.0, 0.0, 0.0 };
    }
}

DiodeParameters getJFETGateJunction() noexcept
{
    return { 4.352e-9, 1.0 / 0.0491748, 1e-6 };
}

namespace {
    // Function-local statics: built once, thread-safely, whatever the order of static
    // initialisation across translation units.
    struct SharedDeviceModels
    {
        // type is declared before the models, so it is initialised before drainModel reads it.
        // device stores addresses of sibling members, so a copy of the bundle would still point
        // into the original.
        SharedDeviceModels()
            : type(getJFETDeviceType(jfetDeviceType)),
              drainModel(type.thresholdVoltage, type.transconductance, type.channelLengthModulation),
              diodeGateModel(getJFETGateJunction()),
              device { &drainModel, &diodeGateModel, type.gateDrainCapacitance, type.gateSourceCapacitance }
        {
        }

        JFETDeviceType type;
        ShichmanHodgesJFETDrainCurrentModel drainModel;
        DummyJFETGateCurrentModel dummyGateModel;
        DiodeBasedJFETGateCurrentModel diodeGateModel;
        JFETDevice device;
    };
} // namespace

const JFETDevice& getSharedJFETDevice()
{
    static SharedDeviceModels models;
    return models.device;
}

} // namespace tarvex
