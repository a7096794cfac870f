#include "gui/AudioApplicationEditor.h"

#include "framework/AudioApplicationCore.h"
#include "gui/kit/CFrame.h"

namespace tarvex {

AudioApplicationEditor::AudioApplicationEditor(AudioApplicationCore* core, int32_t numControls,
                                               ParameterBinder* binder, int32_t id)
    : GUIEditorMaster(core, numControls, binder, id), applicationCore(core), status(CoreStatus::of(core))
{
}

AudioApplicationEditor::~AudioApplicationEditor() = default;

void AudioApplicationEditor::beginEdit(int32_t tag)
{
    onBeginEdit(tag);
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
    if (core != nullptr && isTagBound(tag))
        core->setParameterValueAndAutomate(binder->getParameterIndex(tag), value);
    onOwnValueChanged(tag, value);
}

void AudioApplicationEditor::idle()
{
    if (core != nullptr)
        core->deliverPendingEvents();
    pollCoreStatus();
    pollOwnControls();
    onIdle();
    for (int32_t i = 0; i < slaves.size(); ++i)
        slaves[i]->idle();
    idleFrame();
}

void AudioApplicationEditor::pollCoreStatus()
{
    if (core == nullptr)
        return;
    const CoreStatus now = CoreStatus::of(core);
    const uint32_t changes = status.update(now);
    if (changes == 0)
        return;
    if (changes & CoreStatus::sampleRateChanged)
        onCoreSampleRateChanged();
    if (changes & CoreStatus::blockSizeChanged)
        onCoreBlockSizeChanged(now.blockSize);
    if (changes & CoreStatus::latencyChanged)
        onCoreLatencyChanged(now.latency);
    if (changes & CoreStatus::tailSizeChanged)
        onCoreTailSizeChanged(now.tailSize);
    if (changes & CoreStatus::routingChanged)
        onCoreRoutingChanged(now.routing);
    if (changes & CoreStatus::stateChanged)
        onCoreStateChanged(now.state);
}

float AudioApplicationEditor::coreValueOfTag(int32_t tag) const
{
    // The parameter's value is the current program's, kept lock-free for the
    // editor and the audio thread.
    const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

void AudioApplicationEditor::pollOwnControls()
{
    if (core == nullptr)
        return;
    for (int32_t tag = 0; tag < getNumControls(); ++tag)
    {
        CControl* control = controls[tag];
        if (control == nullptr || !isTagBound(tag))
            continue;
        const float v = coreValueOfTag(tag);
        const float shown = getControlValue(tag);
        // A NaN on either side counts as a difference.
        if (v == shown)
            continue;
        if (control->getEditing() > 0)
            continue;
        setControlValue(tag, v);
        onOwnValueChanging(tag, v);
        onOwnValueChanged(tag, v);
    }
}

void AudioApplicationEditor::slaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value)
{
    onSlaveValueChanged(slave, tag, value);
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
    onSlaveMessage(slave, Event(event));
}

void AudioApplicationEditor::refreshFrame()
{
    if (frame != nullptr)
        frame->invalidLocalRect(frame->getViewSize());
}

void AudioApplicationEditor::onValueChanged(int32_t, float) {}
void AudioApplicationEditor::onBeginEdit(int32_t) {}
void AudioApplicationEditor::onEndEdit(int32_t) {}
void AudioApplicationEditor::onOwnValueChanging(int32_t, float) {}
void AudioApplicationEditor::onOwnValueChanged(int32_t, float) {}
void AudioApplicationEditor::onCoreSampleRateChanged() {}
void AudioApplicationEditor::onCoreBlockSizeChanged(int32_t) {}
void AudioApplicationEditor::onCoreLatencyChanged(int32_t) {}
void AudioApplicationEditor::onCoreTailSizeChanged(int32_t) {}
void AudioApplicationEditor::onCoreRoutingChanged(int32_t) {}
void AudioApplicationEditor::onCoreStateChanged(int32_t) {}

} // namespace tarvex
