#pragma once

#include "core/String.h"
#include "gui/kit/IControlListener.h"

#include <cstdint>

namespace tarvex {

class TextInputDialogValueHolder
{
public:
    // Keeps the text of the text control it listens to, updated on every
    // value change (every keystroke of a field with immediate change). It
    // lives in its owner and keeps the text between dialogs.
    class Listener : public IControlListener
    {
    public:
        void valueChanged(CControl* control) override;

        const String& getText() const { return text; }
        // In characters (code points).
        int64_t getLength() const { return length; }

    private:
        String text {""};
        int64_t length = 0;
    };
};

} // namespace tarvex
