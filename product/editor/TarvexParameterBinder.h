#pragma once

#include "gui/ParameterBinder.h"

namespace tarvex {

// Binds the front panel's controls to the core's parameters. The panel's tags
// are the preamp processor's own parameter indices, so the binder is made
// from the core's table of them.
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
