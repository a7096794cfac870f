/*
 * Implements the shared editor state: a fixed table of control slots by tag, a placeholder
 * parameter for each tag, and the calls that move values between the controls and the editor's
 * hooks. Every tag is checked by isTag, and a tag out of range is dropped. close runs onClose
 * before it empties the slots. The file selector's end message is turned into an editor event that
 * handleEvent receives.
 */
#include "gui/GUIEditor.h"

#include "gui/kit/CNewFileSelector.h"

#include <algorithm>

namespace tarvex {

namespace {

const ParameterRange placeholderRange(0.0f, 1.0f, CurveLinear);

} // namespace

GUIEditor::GUIEditor(int32_t numControls, ParameterBinder* binder, int32_t id)
    : controls(std::max(0, numControls)), parameters(std::max(0, numControls)), id(id), binder(binder),
      numControls(std::max(0, numControls))
{
    // The table is sized up front, so that getControl and setControl can index any valid tag
    // before a control registers.
    controls.setCount(this->numControls);
    // Each placeholder is linear from 0 to 1 with a default of 0.5, and is named by its tag, as in
    // "Control 3".
    for (int32_t i = 0; i < this->numControls; ++i)
        parameters.add(new GenericParameter<float>(String("Control ") + String(i, "%d"), placeholderRange, String(""),
                                                   "%.2f", 0.5f));
}

GUIEditor::~GUIEditor() = default;

CControl* GUIEditor::getControl(int32_t tag) const
{
    return isTag(tag) ? controls[tag] : nullptr;
}

void GUIEditor::setControl(int32_t tag, CControl* control)
{
    if (isTag(tag))
        controls.set(tag, control);
}

void GUIEditor::close()
{
    // The hook runs first, while the slots still hold the controls; only then are they cleared.
    onClose();
    clearControls();
    isOpen = false;
}

void GUIEditor::setControlValue(int32_t tag, float value)
{
    if (CControl* c = getControl(tag))
        c->setValueNormalized(value);
}

void GUIEditor::setControlDefaultValue(int32_t tag, float value)
{
    if (CControl* c = getControl(tag))
        c->setDefaultValue(value);
}

float GUIEditor::getControlValue(int32_t tag)
{
    CControl* c = getControl(tag);
    return c != nullptr ? c->getValueNormalized() : 0.0f;
}

void GUIEditor::performEdit(int32_t tag, float value)
{
    // Wraps the change in a begin and an end, so listeners see one whole edit.
    beginEdit(tag);
    valueChanged(tag, value);
    endEdit(tag);
}

void GUIEditor::clearControls()
{
    for (int32_t i = 0; i < numControls; ++i)
        controls.set(i, nullptr);
    onControlsCleared();
}

void GUIEditor::parameterChanged(int32_t tag, float value)
{
    setControlValue(tag, value);
    onControlUpdated(tag, value);
}

CMessageResult GUIEditor::notify(CBaseObject* sender, const char* message)
{
    // This compares pointers, so only the selector's own constant matches, not an equal string
    // held elsewhere.
    if (message != CNewFileSelector::kSelectEndMessage)
        return kMessageUnknown;
    const Event event(fileSelectionEndedEvent, eventSourceName, sender);
    return handleEvent(event) ? kMessageNotified : kMessageUnknown;
}

CNewFileSelector* GUIEditor::getFileSelector(const Event& event)
{
    if (event.getSourceName() != eventSourceName || event.getType() != fileSelectionEndedEvent)
        return nullptr;
    const Event::EventDataContainer* data = event.getDataContainer();
    if (data == nullptr || !data->hasData())
        return nullptr;
    // dynamic_cast gives null when the payload is some other kind of object.
    return dynamic_cast<CNewFileSelector*>(data->getData<CBaseObject*>());
}

void GUIEditor::idle()
{
    onIdle();
}

const GenericParameter<float>* GUIEditor::getParameter(int32_t tag)
{
    if (!isTag(tag))
        return nullptr;
    const GenericParameter<float>* placeholder = parameters[tag];
    // The placeholder takes the control's current value before it is returned. With no control, it
    // keeps whatever value it last had.
    if (CControl* c = controls[tag])
        const_cast<GenericParameter<float>*>(placeholder)->setValue(c->getValueNormalized());
    return placeholder;
}

void GUIEditor::onClose() {}
void GUIEditor::onIdle() {}
void GUIEditor::onControlsCleared() {}
void GUIEditor::onControlUpdated(int32_t, float) {}
void GUIEditor::onMetadataChanged(const String&, const Variant&) {}

} // namespace tarvex
