/*
 * Lets a slave editor's controls and direct setters edit parameters from one of two sources,
 * chosen by `mode`. In core mode every read and write goes through the binder's parameter index
 * into the master's core. In component mode the tag itself is the parameter number on each
 * programmable component in the list. idle polls whichever source the mode names and calls onIdle.
 * syncControls loads values and defaults in one pass. The direct setters and getters serve code
 * that acts outside a control's gesture.
 */
#include "gui/AudioProcessorEditor.h"

#include "framework/AudioApplicationCore.h"
#include "framework/ProgrammableComponent.h"
#include "gui/GUIEditorMaster.h"

namespace tarvex {

namespace {

const Variant& emptyVariant()
{
    // A function-local static, so that getMetadataValue can return a reference on every failure
    // path that stays valid after the call.
    static const Variant empty;
    return empty;
}

} // namespace

// Without a master or a core the watcher starts from CoreStatus defaults; pollCoreStatus then
// takes the real values on its first poll without running hooks.
AudioProcessorEditor::AudioProcessorEditor(GUIEditorMaster* master, int32_t numControls, ParameterBinder* binder,
                                           int32_t id)
    : GUIEditorSlave(master, numControls, binder, id),
      CoreStatusWatcher(master != nullptr ? master->getCore() : nullptr)
{
}

AudioProcessorEditor::~AudioProcessorEditor() = default;

// Asked of the master on each call, so a core the master gains or loses later is seen at once.
AudioApplicationCore* AudioProcessorEditor::getCore() const
{
    return master != nullptr ? master->getCore() : nullptr;
}

void AudioProcessorEditor::valueChanged(int32_t tag, float value)
{
    // In component mode the components take the value first, wrapped in an edit; in core mode only
    // the base class's handling runs.
    if (mode == boundToComponents)
        setParameterValue(tag, value, true);
    GUIEditorSlave::valueChanged(tag, value);
}

void AudioProcessorEditor::idle()
{
    // The values come from the core or the components: the master is not told.
    const auto applied = [this](int32_t tag, float v) {
        onValueChanged(tag, v);
        onValueApplied(tag, v);
    };
    if (mode == boundToCore)
    {
        if (AudioApplicationCore* core = getCore())
        {
            pollCoreStatus(core);
            pollControls(
                true,
                [this](int32_t tag) {
                    // An unbound tag, or a core without that parameter, reads as 0.
                    const AudioApplicationParameter* p = boundParameter(tag);
                    return p != nullptr ? p->getNormalisedValue() : 0.0f;
                },
                applied);
        }
    }
    else if (mode == boundToComponents)
    {
        // Reads come only from the component readComponent returns, even when the list holds
        // several.
        if (ProgrammableComponent* component = readComponent())
            pollControls(false, [component](int32_t tag) { return component->getValue(tag); }, applied);
    }
    // Runs in every mode, also when there is no core or component to poll.
    onIdle();
}

const GenericParameter<float>* AudioProcessorEditor::getParameter(int32_t tag)
{
    // In component mode the base editor's placeholder parameter is returned; in core mode a null
    // is possible for unbound tags.
    if (mode == boundToComponents)
        return GUIEditor::getParameter(tag);
    return boundParameter(tag);
}

const AudioApplicationParameter* AudioProcessorEditor::boundParameter(int32_t tag) const
{
    AudioApplicationCore* core = getCore();
    // Null outside core mode, without a core, or for an unbound tag, so callers need only one null
    // check.
    if (mode != boundToCore || core == nullptr || !isTagBound(tag))
        return nullptr;
    return core->getParameter(binder->getParameterIndex(tag));
}

void AudioProcessorEditor::syncControls()
{
    if (mode == boundToCore)
    {
        // Without a core (or a component) nothing changes and no hooks run.
        AudioApplicationCore* core = getCore();
        if (core == nullptr)
            return;
        for (int32_t tag = 0; tag < getNumControls(); ++tag)
        {
            // Unbound tags keep whatever the controls already show.
            if (!isTagBound(tag))
                continue;
            const int32_t index = binder->getParameterIndex(tag);
            const AudioApplicationParameter* p = core->getParameter(index);
            const float v = p != nullptr ? p->getNormalisedValue() : 0.0f;
            float d;
            {
                // The lock is held only while the default is read from the bank, and is released
                // before controls and hooks run.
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
        // Every tag is sent to the component, bound or not. The current value is also used as the
        // default, since a component offers no default program.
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
    // The head holds the newest component, so the last node is the one added first.
    const auto* node = components.getLastNode();
    return node != nullptr ? node->value : nullptr;
}

template <typename Operation>
bool AudioProcessorEditor::forEachComponentWith(int32_t tag, Operation operation)
{
    bool allOK = true;
    // Walks from the first-added component to the newest. It skips negative tags and components
    // with no parameter at `tag`: for a tag of 5, a component with 4 parameters is skipped and one
    // with 8 is used. The call comes before `&& allOK`, so a failure does not stop later
    // components. An empty list yields true.
    for (auto* node = components.getLastNode(); node != nullptr; node = node->previous)
        if (tag >= 0 && node->value->getNumParameters() > tag)
            allOK = operation(*node->value).isOK() && allOK;
    return allOK;
}

Result AudioProcessorEditor::checkCoreChange(int32_t tag) const
{
    // Distinguishes "not applicable" (ko, for the wrong mode or no core) from a real error with a
    // message (fail, for an unbound tag).
    if (mode != boundToCore)
        return Result::ko();
    if (!isTagBound(tag))
        return Result::fail(String("Parameter binding not found for index: ") + String(tag, "%d"));
    return getCore() != nullptr ? Result::ok() : Result::ko();
}

Result AudioProcessorEditor::setParameterValue(int32_t tag, float value, bool withEdit)
{
    if (mode == boundToComponents)
    {
        // `withEdit` has no effect here; a component list with no eligible member still counts as
        // success.
        const bool ok = forEachComponentWith(tag, [&](ProgrammableComponent& c) { return c.setParameterValue(tag, value); });
        return ok ? Result::ok() : Result::ko();
    }
    const Result checked = checkCoreChange(tag);
    if (!checked.isOK())
        return checked;
    AudioApplicationCore* core = getCore();
    const int32_t index = binder->getParameterIndex(tag);
    // A plain set leaves the host unaware of the change. With an edit, the host sees begin, the
    // automated set and end, and end is sent even when the set fails.
    if (!withEdit)
        return core->setParameterValue(index, value);
    core->beginParameterEdit(index);
    Result result = core->setParameterValueAndAutomate(index, value);
    core->endParameterEdit(index);
    return result;
}

float AudioProcessorEditor::normalisedOfPlain(const GenericParameter<float>& parameter, float plain)
{
    // Only the range of the first slice is used.
    return parameter.getSlice(0)->getRange().toNormalised(plain);
}

Result AudioProcessorEditor::setParameterPlainValue(int32_t tag, float plain, bool withEdit)
{
    if (mode == boundToComponents)
    {
        const bool ok =
            forEachComponentWith(tag, [&](ProgrammableComponent& c) { return c.setParameterPlainValue(tag, plain); });
        return ok ? Result::ok() : Result::ko();
    }
    const Result checked = checkCoreChange(tag);
    if (!checked.isOK())
        return checked;
    const AudioApplicationParameter* p = boundParameter(tag);
    if (p == nullptr)
        return Result::ko();
    // A discrete parameter has no single plain range to map through, so it is refused.
    if (p->isDiscrete())
        return Result::fail("Parameter is not continuous");
    return setParameterValue(tag, normalisedOfPlain(*p, plain), withEdit);
}

Result AudioProcessorEditor::setMetadataValue(const String& controlKey, const Variant& value, bool notifyHost)
{
    if (mode == boundToComponents)
    {
        bool ok = true;
        // Every component gets the key; metadata is not filtered by tag the way parameters are.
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
    // The control key is translated to the core's metadata key before the core is asked.
    const String& key = binder->getMetadataKey(controlKey);
    return notifyHost ? core->setMetadataValueAndNotifyHost(key, value) : core->setMetadataValue(key, value);
}

template <typename FromComponent, typename FromParameter>
float AudioProcessorEditor::readValue(int32_t tag, FromComponent fromComponent, FromParameter fromParameter) const
{
    // A missing component or parameter reads as 0, so callers cannot tell it apart from a real 0.
    if (mode == boundToComponents)
    {
        const ProgrammableComponent* c = readComponent();
        return c != nullptr ? fromComponent(*c) : 0.0f;
    }
    const AudioApplicationParameter* p = boundParameter(tag);
    return p != nullptr ? fromParameter(*p) : 0.0f;
}

float AudioProcessorEditor::getParameterValue(int32_t tag) const
{
    return readValue(
        tag, [tag](const ProgrammableComponent& c) { return c.getValue(tag); },
        [](const AudioApplicationParameter& p) { return p.getNormalisedValue(); });
}

float AudioProcessorEditor::getParameterPlainValue(int32_t tag) const
{
    return readValue(
        tag, [tag](const ProgrammableComponent& c) { return c.getPlainValue(tag); },
        [](const AudioApplicationParameter& p) { return p.getPlainValue(); });
}

const Variant& AudioProcessorEditor::getMetadataValue(const String& controlKey) const
{
    // Without a component, or when the key is unbound, the shared empty variant is returned rather
    // than a null.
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

} // namespace tarvex
