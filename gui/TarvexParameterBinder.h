#pragma once

#include "gui/ParameterBinder.h"

namespace tarvex {

// Binds the front panel's controls to the core's parameters. The panel's tags
// are also the preamp processor's own parameter indices, so the core uses this
// binder to forward a parameter index to the preamp.
class TarvexParameterBinder : public ParameterBinder
{
public:
    TarvexParameterBinder();
    ~TarvexParameterBinder() override = default;

    // The one binder shared by every panel and core of every instance, built
    // on first use and never changed afterwards.
    static const TarvexParameterBinder& getInstance();
};

} // namespace tarvex
