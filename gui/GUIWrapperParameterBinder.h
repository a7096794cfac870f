#pragma once

#include "gui/ParameterBinder.h"

namespace tarvex {

// Binds the generic wrapper's controls to the core's parameters: the INPUT
// and OUTPUT knobs and the OVERSAMPLING and ROUTING menus.
class GUIWrapperParameterBinder : public ParameterBinder
{
public:
    GUIWrapperParameterBinder();
    ~GUIWrapperParameterBinder() override = default;

    // The one binder shared by every wrapper of every instance, built on
    // first use and never changed afterwards.
    static const GUIWrapperParameterBinder& getInstance();
};

} // namespace tarvex
