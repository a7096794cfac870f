#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvex {

// A point in pixels; y grows downwards.
struct CPoint
{
    double x = 0.0;
    double y = 0.0;

    CPoint() = default;
    CPoint(double x, double y) : x(x), y(y) {}

    CPoint& offset(double dx, double dy)
    {
        x += dx;
        y += dy;
        return *this;
    }

    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }
};

// A rectangle as left, top, right and bottom edges; right and bottom are
// outside it, so a point lies inside when left <= x < right, top <= y < bottom.
struct CRect
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    CRect() = default;
    CRect(double left, double top, double right, double bottom) : left(left), top(top), right(right), bottom(bottom) {}

    double getWidth() const { return right - left; }
    double getHeight() const { return bottom - top; }
    CPoint getTopLeft() const { return CPoint(left, top); }
    CPoint getCenter() const { return CPoint(left + getWidth() / 2.0, top + getHeight() / 2.0); }
    bool isEmpty() const { return !(right > left && bottom > top); }

    bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    bool intersects(const CRect& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }

    CRect& offset(double dx, double dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }

    // Moves the rectangle so that its top-left corner lands on (x, y); the size stays.
    CRect& moveTo(double x, double y) { return offset(x - left, y - top); }

    CRect& setWidth(double w)
    {
        right = left + w;
        return *this;
    }

    CRect& setHeight(double h)
    {
        bottom = top + h;
        return *this;
    }

    CRect& inset(double dx, double dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }

    // The common part; an empty rectangle when there is none.
    CRect& bound(const CRect& other)
    {
        left = std::max(left, other.left);
        top = std::max(top, other.top);
        right = std::max(left, std::min(right, other.right));
        bottom = std::max(top, std::min(bottom, other.bottom));
        return *this;
    }

    // The smallest rectangle holding both; an empty side is ignored.
    CRect& unite(const CRect& other)
    {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return *this = other;
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
        return *this;
    }

    // Grows outwards to whole pixels.
    CRect& makeIntegral()
    {
        left = std::floor(left);
        top = std::floor(top);
        right = std::ceil(right);
        bottom = std::ceil(bottom);
        return *this;
    }

    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};

// Mouse buttons and modifier keys of one mouse event.
class CButtonState
{
public:
    enum : int32_t
    {
        kLButton = 1 << 1,
        kMButton = 1 << 2,
        kRButton = 1 << 3,
        kShift = 1 << 4,
        kControl = 1 << 5,
        kAlt = 1 << 6,
        kDoubleClick = 1 << 7,
        kButtonsMask = kLButton | kMButton | kRButton,
        kModifierMask = kShift | kControl | kAlt
    };

    CButtonState(int32_t state = 0) : state(state) {}

    int32_t getButtonState() const { return state; }
    bool isLeftButton() const { return (state & kLButton) != 0; }
    bool isDoubleClick() const { return (state & kDoubleClick) != 0; }
    int32_t getModifierState() const { return state & kModifierMask; }
    bool operator&(int32_t mask) const { return (state & mask) != 0; }
    bool operator==(const CButtonState& other) const { return state == other.state; }

private:
    int32_t state;
};

} // namespace tarvex
