#pragma once

#include "gui/CoreStatusWatcher.h"
#include "gui/GUIEditorMaster.h"

namespace tarvex {

class AudioApplicationCore;

// A master bound to an application core: the one place where edits, its own
// and its slaves', become core parameter changes, and the editor that keeps
// every control in step with the core by polling it on each idle tick (the
// core pushes nothing to editors). User-interface thread only.
class AudioApplicationEditor : public GUIEditorMaster, protected CoreStatusWatcher
{
public:
    // Source of the events a slave sends its master (sendToMaster) asking it
    // to refresh what it shows of the program bank; compared by address.
    static constexpr char editorEventSourceName[] = "AudioApplicationEditorEvent";
    static constexpr int32_t refreshEvent = 3;

    AudioApplicationEditor(AudioApplicationCore* core, int32_t numControls, ParameterBinder* binder, int32_t id);
    ~AudioApplicationEditor() override;

    using GUIEditorMaster::valueChanged;

    // The master's own controls: hooks, then the bound core parameter.
    void beginEdit(int32_t tag) override;
    void endEdit(int32_t tag) override;
    void valueChanged(int32_t tag, float value) override;

    // Core events left by host automation, the core's status, the own
    // controls that are not being edited, the hooks, the slaves, then the
    // frame (events and redraws).
    void idle() override;

    void slaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value) override;
    void slaveBeginEdit(GUIEditorSlave* slave, int32_t tag) override;
    void slaveEndEdit(GUIEditorSlave* slave, int32_t tag) override;
    void slaveMessage(GUIEditorSlave* slave, const Event& event) override;

protected:
    // The master's own hooks of control listening; the edit paths above do
    // not call onValueChanged.
    void onValueChanged(int32_t tag, float value) override;
    void onBeginEdit(int32_t tag) override;
    void onEndEdit(int32_t tag) override;
    virtual void onOwnValueChanging(int32_t tag, float value);
    virtual void onOwnValueChanged(int32_t tag, float value);

    // Redraws the whole window at the next idle.
    void refreshFrame();
    // The current program's value of the parameter bound to `tag`.
    float coreValueOfTag(int32_t tag) const;

    AudioApplicationCore* applicationCore;

private:
    void pollOwnControls();
};

} // namespace tarvex
