#include "gui/TextInputDialogValueHolder.h"

#include "gui/kit/CTextLabel.h"

namespace tarvex {

void TextInputDialogValueHolder::Listener::valueChanged(CControl* control)
{
    // Only text controls carry a text; other controls are not listened to.
    auto* label = dynamic_cast<CTextLabel*>(control);
    if (label == nullptr)
        return;
    text = String(label->getText().c_str());
    length = text.length();
}

} // namespace tarvex
