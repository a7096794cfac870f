#pragma once

#include "core/LinkedList.h"
#include "core/Result.h"
#include "gui/CoreStatusWatcher.h"
#include "gui/GUIEditorSlave.h"

namespace tarvex {

class AudioApplicationCore;
class AudioApplicationParameter;
class ProgrammableComponent;

// A slave whose controls edit parameters: in mode 0 those of the master's
// core through the binder, in mode 1 parameter t of each programmable
// component of its list for tag t. Like its master it polls on every idle
// tick and moves only controls that are not being edited. User-interface
// thread only.
class AudioProcessorEditor : public GUIEditorSlave, protected CoreStatusWatcher
{
public:
    enum Mode : int32_t
    {
        boundToCore = 0,
        boundToComponents = 1
    };

    AudioProcessorEditor(GUIEditorMaster* master, int32_t numControls, ParameterBinder* binder, int32_t id);
    ~AudioProcessorEditor() override;

    using GUIEditorSlave::valueChanged;

    // In mode 1 the components take the value first.
    void valueChanged(int32_t tag, float value) override;
    // The core's status, then the controls that are not being edited, then onIdle.
    void idle() override;
    // Mode 0: the bound core parameter (null when unbound); mode 1: the placeholder.
    const GenericParameter<float>* getParameter(int32_t tag) override;

    // Every bound control takes its value from the current program and its
    // default from the bank's default program; createContent calls it.
    void syncControls();

    // The list of components (not owned). The newest is at the head; reads
    // use the one added first.
    void addComponent(ProgrammableComponent* component);
    bool removeComponent(ProgrammableComponent* component);
    void clearComponents();
    int32_t getMode() const { return mode; }
    void setMode(int32_t newMode) { mode = newMode; }

    // Direct access by tag, for editors that change values outside a
    // control's gesture. `withEdit` wraps the change in a host gesture.
    Result setParameterValue(int32_t tag, float value, bool withEdit);
    Result setParameterPlainValue(int32_t tag, float plain, bool withEdit);
    Result setMetadataValue(const String& controlKey, const Variant& value, bool notifyHost);
    float getParameterValue(int32_t tag) const;
    float getParameterPlainValue(int32_t tag) const;
    const Variant& getMetadataValue(const String& controlKey) const;

    // The normalised value of `plain` in `parameter`'s first slice: 0 at or
    // below its minimum, 1 at or above its maximum, the inverse of the
    // slice's curve between.
    static float normalisedOfPlain(const GenericParameter<float>& parameter, float plain);

protected:
    AudioApplicationCore* getCore() const;

private:
    // Mode 0: the core's parameter bound to `tag`, or null.
    const AudioApplicationParameter* boundParameter(int32_t tag) const;
    // Mode 0's conditions for a change by tag: the mode, the binding, the core.
    Result checkCoreChange(int32_t tag) const;
    template <typename FromComponent, typename FromParameter>
    float readValue(int32_t tag, FromComponent fromComponent, FromParameter fromParameter) const;
    // The component reads use (the one added first), or null.
    ProgrammableComponent* readComponent() const;
    // Every component with a parameter `tag`, from the first added to the last.
    template <typename Operation>
    bool forEachComponentWith(int32_t tag, Operation operation);

    LinkedList<ProgrammableComponent*> components;
    int32_t mode = boundToCore;
};

} // namespace tarvex
