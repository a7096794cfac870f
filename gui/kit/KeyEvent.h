#pragma once

#include <cstdint>

namespace tarvex {

// Keys that are not text.
enum class VirtualKey : int32_t
{
    none = 0,
    back,
    tab,
    enter,
    escape,
    space,
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
    deleteKey
};

// One key press: a Unicode character, a virtual key, or both.
struct KeyEvent
{
    enum : int32_t
    {
        shift = 1,
        control = 2,
        alt = 4
    };

    char32_t character = 0;
    VirtualKey virt = VirtualKey::none;
    int32_t modifiers = 0;
};

} // namespace tarvex
