#pragma once

#include "core/OwnedPointersArray.h"
#include "core/PointersArray.h"
#include "core/String.h"
#include "core/Variant.h"
#include "framework/GenericParameter.h"
#include "gui/ControlListener.h"
#include "gui/ParameterBinder.h"

#include <cstdint>

namespace tarvex {

class CNewFileSelector;

// State every editor shares: its controls by tag (not owned; the kit's
// views own them), one placeholder parameter per tag, its place and size,
// the binder of its tags, an identifier and whether its views exist. It also
// turns the end of a file selection into an editor event. Valid tags are 0
// to getNumControls() - 1; other tags are ignored (read as 0 / null).
// User-interface thread only.
class GUIEditor : public ControlListener
{
public:
    // Source name of the editor's events; receivers compare it by address.
    static constexpr char eventSourceName[] = "GUIEditorEvent";
    // Type of the event that a file selection ended; its payload is the
    // selector as a CBaseObject*.
    static constexpr int32_t fileSelectionEndedEvent = 3;

    GUIEditor(int32_t numControls, ParameterBinder* binder, int32_t id);
    ~GUIEditor() override;

    using ControlListener::valueChanged;

    virtual void close();
    virtual void setControlValue(int32_t tag, float value);
    virtual void setControlDefaultValue(int32_t tag, float value);
    virtual float getControlValue(int32_t tag);
    virtual void performEdit(int32_t tag, float value);
    virtual void clearControls();
    virtual void parameterChanged(int32_t id, float value);
    CMessageResult notify(CBaseObject* sender, const char* message) override;
    virtual void idle();
    virtual const GenericParameter<float>* getParameter(int32_t tag);

    // The selector of a file-selection event, or null for any other event.
    static CNewFileSelector* getFileSelector(const Event& event);

    int32_t getNumControls() const { return numControls; }
    // Null for an empty slot or a tag outside the table.
    CControl* getControl(int32_t tag) const;
    // Registers `control` under `tag` (a derived editor building its views).
    void setControl(int32_t tag, CControl* control);
    ParameterBinder* getBinder() const { return binder; }
    void setBinder(ParameterBinder* newBinder) { binder = newBinder; }
    int32_t getId() const { return id; }
    void setId(int32_t newId) { id = newId; }
    bool getIsOpen() const { return isOpen; }
    double getX() const { return x; }
    double getY() const { return y; }
    double getWidth() const { return width; }
    double getHeight() const { return height; }
    void setPosition(double newX, double newY)
    {
        x = newX;
        y = newY;
    }
    void setSize(double newWidth, double newHeight)
    {
        width = newWidth;
        height = newHeight;
    }

protected:
    virtual void onClose();
    virtual void onIdle();
    virtual void onControlsCleared();
    virtual void onControlUpdated(int32_t tag, float value);
    virtual void onMetadataChanged(const String& key, const Variant& value);

    bool isTag(int32_t tag) const { return tag >= 0 && tag < numControls; }
    bool isTagBound(int32_t tag) const { return binder != nullptr && binder->isTagBound(tag); }

    // The idle poll of the editors that follow a model: every control that
    // is not being edited and shows another value than `valueOf(tag)` (a NaN
    // on either side counts as different) takes that value, then
    // `moved(tag, value)` runs. With `boundOnly`, only the tags the binder binds.
    template <typename ValueOf, typename Moved>
    void pollControls(bool boundOnly, ValueOf valueOf, Moved moved);

    PointersArray<CControl> controls;
    OwnedPointersArray<const GenericParameter<float>> parameters;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    int32_t id;
    ParameterBinder* binder;
    bool isOpen = false;

private:
    int32_t numControls;
};

template <typename ValueOf, typename Moved>
void GUIEditor::pollControls(bool boundOnly, ValueOf valueOf, Moved moved)
{
    for (int32_t tag = 0; tag < numControls; ++tag)
    {
        CControl* control = controls[tag];
        if (control == nullptr || (boundOnly && !isTagBound(tag)))
            continue;
        const float v = valueOf(tag);
        if (v == getControlValue(tag) || control->getEditing() > 0)
            continue;
        setControlValue(tag, v);
        moved(tag, v);
    }
}

} // namespace tarvex
