/*
 * Styles the editors' option menu and maps a normalised value onto an entry index.
 */
#include "gui/OptionMenu.h"

#include <algorithm>

namespace tarvex {

OptionMenu::OptionMenu(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background,
                       Bitmap* backgroundPressed, int32_t style)
    : COptionMenu(size, listener, tag, background, backgroundPressed, style)
{
    setFont(Font::arial(10));
    setFontColour(Colour(255, 255, 255, 255));
    setFrameColour(Colour(127, 127, 127, 255));
}

void OptionMenu::setValueNormalized(float normalised)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(normalised >= 0.0f))
        normalised = 0.0f;
    normalised = std::min(normalised, 1.0f);
    const int32_t n = getNbEntries();
    if (n < 1)
        return;
    // With 3 entries, 0.5 gives 1.5, which truncates to entry 1; 1.0 gives 3, which the next check
    // turns into entry 2.
    int32_t index = static_cast<int32_t>(static_cast<float>(n) * normalised);
    if (index >= n)
        index = n - 1;
    setValue(static_cast<float>(index));
}

} // namespace tarvex
