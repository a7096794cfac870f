/*
 * Connects the editor's own controls and its slaves to the core. A control's edit gestures and
 * value changes first call the matching hook, then reach the core only while a core is present and
 * the tag is bound; the binder turns the tag into a parameter index. idle, with a core, delivers
 * pending core events, polls status and refreshes controls from the core's parameter values, then
 * idles the slaves and the frame.
 */
#include "gui/AudioApplicationEditor.h"

#include "framework/AudioApplicationCore.h"
#include "gui/kit/CFrame.h"

namespace tarvex {

AudioApplicationEditor::AudioApplicationEditor(AudioApplicationCore* core, int32_t numControls,
                                               ParameterBinder* binder, int32_t id)
    : GUIEditorMaster(core, numControls, binder, id), CoreStatusWatcher(core), applicationCore(core)
{
}

AudioApplicationEditor::~AudioApplicationEditor() = default;

void AudioApplicationEditor::beginEdit(int32_t tag)
{
    onBeginEdit(tag);
    // The hook runs first, even for unbound tags or with no core.
    if (core != nullptr && isTagBound(tag))
        core->beginParameterEdit(binder->getParameterIndex(tag));
}

void AudioApplicationEditor::endEdit(int32_t tag)
{
    onEndEdit(tag);
    if (core != nullptr && isTagBound(tag))
        core->endParameterEdit(binder->getParameterIndex(tag));
}

void AudioApplicationEditor::valueChanged(int32_t tag, float value)
{
    onOwnValueChanging(tag, value);
    // onOwnValueChanging runs before the value reaches the core, onOwnValueChanged after.
    if (core != nullptr && isTagBound(tag))
        core->setParameterValueAndAutomate(binder->getParameterIndex(tag), value);
    onOwnValueChanged(tag, value);
}

void AudioApplicationEditor::idle()
{
    if (core != nullptr)
    {
        // Pending core events are delivered before status and controls are polled.
        core->deliverPendingEvents();
        pollCoreStatus(core);
        pollOwnControls();
    }
    onIdle();
    // Slaves idle after onIdle and before the frame.
    for (int32_t i = 0; i < slaves.size(); ++i)
        slaves[i]->idle();
    idleFrame();
}

// Only called from idle with a core present; a parameter index the core lacks reads as 0.
float AudioApplicationEditor::coreValueOfTag(int32_t tag) const
{
    // The parameter's value is the current program's, kept lock-free for the
    // editor and the audio thread.
    const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

void AudioApplicationEditor::pollOwnControls()
{
    // Changes found by polling call only the hooks, not the core, so values read from the core are
    // not sent back to it.
    pollControls(
        true, [this](int32_t tag) { return coreValueOfTag(tag); },
        [this](int32_t tag, float v) {
            onOwnValueChanging(tag, v);
            onOwnValueChanged(tag, v);
        });
}

void AudioApplicationEditor::slaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value)
{
    onSlaveValueChanged(slave, tag, value);
    // The slave's own binder maps the tag; a slave without one gets the hooks but never reaches
    // the core.
    ParameterBinder* b = slave->getBinder();
    if (core != nullptr && b != nullptr && b->isTagBound(tag))
        core->setParameterValueAndAutomate(b->getParameterIndex(tag), value);
    onSlaveValueApplied(slave, tag, value);
}

void AudioApplicationEditor::slaveBeginEdit(GUIEditorSlave* slave, int32_t tag)
{
    onSlaveBeginEdit(slave, tag);
    ParameterBinder* b = slave->getBinder();
    if (core != nullptr && b != nullptr && b->isTagBound(tag))
        core->beginParameterEdit(b->getParameterIndex(tag));
}

void AudioApplicationEditor::slaveEndEdit(GUIEditorSlave* slave, int32_t tag)
{
    onSlaveEndEdit(slave, tag);
    ParameterBinder* b = slave->getBinder();
    if (core != nullptr && b != nullptr && b->isTagBound(tag))
        core->endParameterEdit(b->getParameterIndex(tag));
}

void AudioApplicationEditor::slaveMessage(GUIEditorSlave* slave, const Event& event)
{
    // The hook gets its own copy of the event.
    onSlaveMessage(slave, Event(event));
}

void AudioApplicationEditor::refreshFrame()
{
    // Marks the frame's whole view area for redraw; without a frame nothing happens.
    if (frame != nullptr)
        frame->invalidLocalRect(frame->getViewSize());
}

// Default hooks do nothing.
void AudioApplicationEditor::onValueChanged(int32_t, float) {}
void AudioApplicationEditor::onBeginEdit(int32_t) {}
void AudioApplicationEditor::onEndEdit(int32_t) {}
void AudioApplicationEditor::onOwnValueChanging(int32_t, float) {}
void AudioApplicationEditor::onOwnValueChanged(int32_t, float) {}

} // namespace tarvex
