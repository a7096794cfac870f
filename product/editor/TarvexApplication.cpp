/*
 * Builds the application from its core, a generic wrapper window bound to the core, and the Tarvex
 * panel added to that wrapper as a slave with its own binder. The core is created before the
 * editor because the wrapper is handed the core.
 */
#include "product/TarvexApplication.h"

#include "core/ScopedPointer.h"
#include "framework/AudioApplication.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/GUIWrapperParameterBinder.h"
#include "product/editor/TarvexEditor.h"
#include "product/editor/TarvexParameterBinder.h"

namespace tarvex {

namespace {

constexpr double contentWidth = 634.0;
constexpr double contentHeight = 440.0;
constexpr double windowMargin = 1.0;

// Editors only read their binder; the shared binders are never changed.
ParameterBinder* shared(const ParameterBinder& binder)
{
    return const_cast<ParameterBinder*>(&binder);
}

} // namespace

DefaultGUIWrapper* createApplicationEditor(AudioApplicationCore* core)
{
    // The panel starts with no master, no binder and id -1; addSlave passes it the panel binder.
    ScopedPointer<TarvexEditor> panel(new TarvexEditor(nullptr, nullptr, -1));
    ScopedPointer<DefaultGUIWrapper> wrapper(new DefaultGUIWrapper(
        core, shared(GUIWrapperParameterBinder::getInstance()), contentWidth, contentHeight, windowMargin));
    wrapper->addSlave(panel.release(), shared(TarvexParameterBinder::getInstance()));
    // Each ScopedPointer is released only once ownership has been handed on, so an earlier failure
    // deletes what was already built.
    return wrapper.release();
}

AudioApplication* createApplication()
{
    ScopedPointer<AudioApplicationCore> core(createApplicationCore());
    ScopedPointer<DefaultGUIWrapper> wrapper(createApplicationEditor(core.get()));
    return new AudioApplication(core, wrapper);
}

} // namespace tarvex
