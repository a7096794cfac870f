#pragma once

#include "gui/kit/KitGeometry.h"

#include <cstdint>

namespace tarvex {

class CFrame;

// Knob modes reported by an editor's knob-mode query.
enum KnobMode : int32_t
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2
};

// What a frame asks of the editor that owns it.
class VSTGUIEditorInterface
{
public:
    virtual ~VSTGUIEditorInterface() = default;

    // Called at the start of every frame idle.
    virtual void onKitIdle() {}
    // The drag mode of every knob in the frame.
    virtual int32_t getKnobMode() const { return kLinearMode; }
    // Told when a control of the frame begins or ends a gesture, by tag.
    virtual void beginKitEdit(int32_t tag) { (void)tag; }
    virtual void endKitEdit(int32_t tag) { (void)tag; }
    // Asked before the frame changes size; false keeps the old size.
    virtual bool beforeSizeChange(const CRect& newSize, const CRect& oldSize)
    {
        (void)newSize;
        (void)oldSize;
        return true;
    }
    virtual CFrame* getFrame() const = 0;
};

} // namespace tarvex
