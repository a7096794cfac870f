#include "gui/AudioProcessorEditor.h"

#include "framework/AudioApplicationCore.h"
#include "framework/ProgrammableComponent.h"
#include "gui/GUIEditorMaster.h"

namespace tarvex {

namespace {

// Each curve undoes its partner: slow start and fast start, steep and flat middle.
int32_t inverseCurve(int32_t curve)
{
    switch (curve)
    {
    case CurveSlowStart:
        return CurveFastStart;
    case CurveFastStart:
        return CurveSlowStart;
    case CurveSteepMiddle:
        return CurveFlatMiddle;
    case CurveFlatMiddle:
        return CurveSteepMiddle;
    default:
        return CurveLinear;
    }
}

const Variant& emptyVariant()
{
    static const Variant empty;
    return empty;
}

} // namespace

AudioProcessorEditor::AudioProcessorEditor(GUIEditorMaster* master, int32_t numControls, ParameterBinder* binder,
                                           int32_t id)
    : GUIEditorSlave(master, numControls, binder, id)
{
    AudioApplicationCore* core = getCore();
    status = CoreStatus::of(core);
    statusFromCore = core != nullptr;
}

AudioProcessorEditor::~AudioProcessorEditor() = default;

AudioApplicationCore* AudioProcessorEditor::getCore() const
{
    return master != nullptr ? master->getCore() : nullptr;
}

void AudioProcessorEditor::valueChanged(int32_t tag, float value)
{
    if (mode == boundToComponents)
        setParameterValue(tag, value, true);
    GUIEditorSlave::valueChanged(tag, value);
}

void AudioProcessorEditor::idle()
{
    if (mode == boundToCore)
    {
        AudioApplicationCore* core = getCore();
        if (core != nullptr)
        {
            pollCoreStatus(core);
            for (int32_t tag = 0; tag < getNumControls(); ++tag)
            {
                CControl* control = controls[tag];
                if (control == nullptr || !isTagBound(tag))
                    continue;
                const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
                const float v = p != nullptr ? p->getNormalisedValue() : 0.0f;
                // A NaN on either side counts as a difference.
                if (v == getControlValue(tag) || control->getEditing() > 0)
                    continue;
                // The value came from the core: the master is not told.
                setControlValue(tag, v);
                onValueChanged(tag, v);
                onValueApplied(tag, v);
            }
        }
    }
    else if (mode == boundToComponents)
    {
        if (ProgrammableComponent* component = readComponent())
        {
            for (int32_t tag = 0; tag < getNumControls(); ++tag)
            {
                CControl* control = controls[tag];
                if (control == nullptr)
                    continue;
                const float v = component->getValue(tag);
                if (v == getControlValue(tag) || control->getEditing() > 0)
                    continue;
                setControlValue(tag, v);
                onValueChanged(tag, v);
                onValueApplied(tag, v);
            }
        }
    }
    onIdle();
}

void AudioProcessorEditor::pollCoreStatus(AudioApplicationCore* core)
{
    const CoreStatus now = CoreStatus::of(core);
    if (!statusFromCore)
    {
        status = now;
        statusFromCore = true;
        return;
    }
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

const GenericParameter<float>* AudioProcessorEditor::getParameter(int32_t tag)
{
    if (mode == boundToCore)
    {
        AudioApplicationCore* core = getCore();
        if (core == nullptr || !isTagBound(tag))
            return nullptr;
        return core->getParameter(binder->getParameterIndex(tag));
    }
    if (mode == boundToComponents)
        return GUIEditor::getParameter(tag);
    return nullptr;
}

void AudioProcessorEditor::syncControls()
{
    if (mode == boundToCore)
    {
        AudioApplicationCore* core = getCore();
        if (core == nullptr)
            return;
        for (int32_t tag = 0; tag < getNumControls(); ++tag)
        {
            if (!isTagBound(tag))
                continue;
            const int32_t index = binder->getParameterIndex(tag);
            const AudioApplicationParameter* p = core->getParameter(index);
            const float v = p != nullptr ? p->getNormalisedValue() : 0.0f;
            float d;
            {
                const auto lock = core->lockState();
                d = core->getProgramBank().getDefaultProgram().getValue(index);
            }
            setControlValue(tag, v);
            setControlDefaultValue(tag, d);
            onValueChanged(tag, v);
            onValueApplied(tag, v);
        }
    }
    else if (mode == boundToComponents)
    {
        ProgrammableComponent* component = readComponent();
        if (component == nullptr)
            return;
        for (int32_t tag = 0; tag < getNumControls(); ++tag)
        {
            const float v = component->getValue(tag);
            setControlValue(tag, v);
            setControlDefaultValue(tag, v);
            onValueChanged(tag, v);
            onValueApplied(tag, v);
        }
    }
}

void AudioProcessorEditor::addComponent(ProgrammableComponent* component)
{
    components.add(component);
}

bool AudioProcessorEditor::removeComponent(ProgrammableComponent* component)
{
    return components.removeAll(component);
}

void AudioProcessorEditor::clearComponents()
{
    components.clear();
}

ProgrammableComponent* AudioProcessorEditor::readComponent() const
{
    const auto* node = components.getLastNode();
    return node != nullptr ? node->value : nullptr;
}

template <typename Operation>
bool AudioProcessorEditor::forEachComponentWith(int32_t tag, Operation operation)
{
    bool allOK = true;
    for (auto* node = components.getLastNode(); node != nullptr; node = node->previous)
        if (tag >= 0 && node->value->getNumParameters() > tag)
            allOK = operation(*node->value).isOK() && allOK;
    return allOK;
}

Result AudioProcessorEditor::setParameterValue(int32_t tag, float value, bool withEdit)
{
    if (mode == boundToComponents)
    {
        const bool ok = forEachComponentWith(tag, [&](ProgrammableComponent& c) { return c.setParameterValue(tag, value); });
        return ok ? Result::ok() : Result::ko();
    }
    if (mode != boundToCore)
        return Result::ko();
    if (!isTagBound(tag))
        return Result::fail(String("Parameter binding not found for index: ") + String(tag, "%d"));
    AudioApplicationCore* core = getCore();
    if (core == nullptr)
        return Result::ko();
    const int32_t index = binder->getParameterIndex(tag);
    if (!withEdit)
        return core->setParameterValue(index, value);
    core->beginParameterEdit(index);
    Result result = core->setParameterValueAndAutomate(index, value);
    core->endParameterEdit(index);
    return result;
}

float AudioProcessorEditor::normalisedOfPlain(const GenericParameter<float>& parameter, float plain)
{
    const ParameterRange& range = parameter.getSlice(0)->getRange();
    if (plain >= range.maximum)
        return 1.0f;
    if (plain <= range.minimum)
        return 0.0f;
    const float t = (plain - range.minimum) / (range.maximum - range.minimum);
    return shapeByParameterCurve(inverseCurve(range.curve), t);
}

Result AudioProcessorEditor::setParameterPlainValue(int32_t tag, float plain, bool withEdit)
{
    if (mode == boundToComponents)
    {
        const bool ok =
            forEachComponentWith(tag, [&](ProgrammableComponent& c) { return c.setParameterPlainValue(tag, plain); });
        return ok ? Result::ok() : Result::ko();
    }
    if (mode != boundToCore)
        return Result::ko();
    if (!isTagBound(tag))
        return Result::fail(String("Parameter binding not found for index: ") + String(tag, "%d"));
    AudioApplicationCore* core = getCore();
    if (core == nullptr)
        return Result::ko();
    const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
    if (p == nullptr)
        return Result::ko();
    if (p->isDiscrete())
        return Result::fail("Parameter is not continuous");
    return setParameterValue(tag, normalisedOfPlain(*p, plain), withEdit);
}

Result AudioProcessorEditor::setMetadataValue(const String& controlKey, const Variant& value, bool notifyHost)
{
    if (mode == boundToComponents)
    {
        bool ok = true;
        for (auto* node = components.getLastNode(); node != nullptr; node = node->previous)
            ok = node->value->setMetadataValue(controlKey, value).isOK() && ok;
        return ok ? Result::ok() : Result::ko();
    }
    if (mode != boundToCore)
        return Result::ko();
    if (binder == nullptr || !binder->isControlKeyBound(controlKey))
        return Result::fail(String("Metadata binding not found for key: ") + controlKey);
    AudioApplicationCore* core = getCore();
    if (core == nullptr)
        return Result::ko();
    const String& key = binder->getMetadataKey(controlKey);
    return notifyHost ? core->setMetadataValueAndNotifyHost(key, value) : core->setMetadataValue(key, value);
}

float AudioProcessorEditor::getParameterValue(int32_t tag) const
{
    if (mode == boundToComponents)
    {
        const ProgrammableComponent* c = readComponent();
        return c != nullptr ? c->getValue(tag) : 0.0f;
    }
    AudioApplicationCore* core = getCore();
    if (mode != boundToCore || core == nullptr || !isTagBound(tag))
        return 0.0f;
    const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
    return p != nullptr ? p->getNormalisedValue() : 0.0f;
}

float AudioProcessorEditor::getParameterPlainValue(int32_t tag) const
{
    if (mode == boundToComponents)
    {
        const ProgrammableComponent* c = readComponent();
        return c != nullptr ? c->getPlainValue(tag) : 0.0f;
    }
    AudioApplicationCore* core = getCore();
    if (mode != boundToCore || core == nullptr || !isTagBound(tag))
        return 0.0f;
    const AudioApplicationParameter* p = core->getParameter(binder->getParameterIndex(tag));
    return p != nullptr ? p->getPlainValue() : 0.0f;
}

const Variant& AudioProcessorEditor::getMetadataValue(const String& controlKey) const
{
    if (mode == boundToComponents)
    {
        const ProgrammableComponent* c = readComponent();
        return c != nullptr ? c->getMetadataValue(controlKey) : emptyVariant();
    }
    AudioApplicationCore* core = getCore();
    if (mode != boundToCore || core == nullptr || binder == nullptr || !binder->isControlKeyBound(controlKey))
        return emptyVariant();
    // A reference into the bank: valid until the next state change.
    const auto lock = core->lockState();
    return core->getCurrentProgram().getMetadataValue(binder->getMetadataKey(controlKey));
}

void AudioProcessorEditor::onCoreSampleRateChanged() {}
void AudioProcessorEditor::onCoreBlockSizeChanged(int32_t) {}
void AudioProcessorEditor::onCoreLatencyChanged(int32_t) {}
void AudioProcessorEditor::onCoreTailSizeChanged(int32_t) {}
void AudioProcessorEditor::onCoreRoutingChanged(int32_t) {}
void AudioProcessorEditor::onCoreStateChanged(int32_t) {}

} // namespace tarvex
