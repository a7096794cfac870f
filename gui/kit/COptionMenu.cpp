/*
 * Draws and drives a drop-down menu: COptionMenu shows its current entry's title and, on a left
 * click, puts a MenuList into the frame as its popup view. The list sizes and places itself from
 * the menu's entries and position, shows a window of rows scrolled by arrows, wheel or keys, and
 * reads entries, check marks and style straight from the menu. Choosing a row closes the list and
 * calls COptionMenu::select, which runs begin, value, change and end. The list holds a reference
 * to the menu while it lives and calls listClosed when removed, clearing the listOpen flag that
 * openList set.
 */
#include "gui/kit/COptionMenu.h"

#include "gui/kit/CFrame.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {

// Height in pixels of every list row; the list height, hit testing and scrolling all derive from
// it.
constexpr double rowHeight = 16.0;
// Space left of each entry's text for the check mark, also counted into the list width.
constexpr double checkColumn = 14.0;
constexpr double textPadding = 6.0;

// The open list: a view of the frame that takes all input until it closes.
class MenuList : public View
{
public:
    // Builds the list's bounds in frame coordinates: at least as wide as the menu and its widest
    // entry text, as many rows as the frame fits, placed below the menu or else above it, and kept
    // inside the frame.
    MenuList(COptionMenu* menu, const CRect& frameBounds) : View(CRect()), menu(menu)
    {
        // Held until the destructor, so the menu outlives the open list.
        menu->remember();
        const Font& font = menu->getFont();
        const CRect menuRect = menu->localToFrame(menu->getViewSize());
        double width = menuRect.getWidth();
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            width = std::max(width, std::ceil(font.getStringWidth(menu->getEntry(i))) + checkColumn + 2 * textPadding);
        width = std::min(width, frameBounds.getWidth());
        const int32_t n = menu->getNbEntries();
        // At least one row even in a frame lower than a row. Example: a frame 200 high fits 12
        // rows (12.5 truncated), so with 20 entries only 12 show and the list scrolls.
        const int32_t fitting = std::max(1, static_cast<int32_t>(frameBounds.getHeight() / rowHeight));
        visibleRows = std::min(n, fitting);
        const double height = visibleRows * rowHeight;
        double top = menuRect.bottom;
        // Below the menu when it fits, else above it; if above would leave the frame too, it sits
        // against the frame's bottom edge but never above the frame's top.
        if (top + height > frameBounds.bottom)
            top = menuRect.top - height;
        if (top < frameBounds.top)
            top = std::max(frameBounds.top, frameBounds.bottom - height);
        // Shifted left to keep the right edge inside the frame, then pushed back right so the left
        // edge never leaves it.
        double left = std::min(menuRect.left, frameBounds.right - width);
        left = std::max(left, frameBounds.left);
        size = CRect(left, top, left + width, top + height);
        mouseableArea = size;
        // With no current entry (-1) the highlight starts at the first entry.
        highlighted = std::max(0, menu->getCurrentIndex());
        scrollToShow(highlighted);
    }

    ~MenuList() override { menu->forget(); }

    // Runs when the frame takes the list out; tells the menu so it drops its pressed look.
    void removed() override
    {
        menu->listClosed();
        View::removed();
    }

    int32_t getFirstRow() const { return firstRow; }
    int32_t getVisibleRows() const { return visibleRows; }

    void draw(DrawContext& context) override
    {
        context.setDrawMode(DrawMode::aliased);
        context.setLineWidth(1.0);
        context.setFillColour(Colour(24, 24, 24, 255));
        context.setFrameColour(colours::grey);
        context.drawRect(size, DrawStyle::filledAndStroked);
        context.setFont(menu->getFont());
        const bool checks = (menu->getMenuStyle() & COptionMenu::kCheckStyle) != 0;
        // Row r shows entry firstRow + r; the first and last rows become scroll arrows instead of
        // entries while entries are hidden above or below.
        for (int32_t row = 0; row < visibleRows; ++row)
        {
            const int32_t i = firstRow + row;
            const CRect r(size.left + 1, size.top + row * rowHeight, size.right - 1, size.top + (row + 1) * rowHeight);
            const bool moreAbove = row == 0 && firstRow > 0;
            const bool moreBelow = row == visibleRows - 1 && i < menu->getNbEntries() - 1;
            if (moreAbove || moreBelow)
            {
                drawArrow(context, r, moreAbove);
                continue;
            }
            if (menu->isSeparator(i))
            {
                context.setFrameColour(colours::grey);
                const double y = std::floor(r.top + rowHeight / 2.0);
                context.drawLine(CPoint(r.left + 4, y), CPoint(r.right - 5, y));
                continue;
            }
            if (i == highlighted)
            {
                context.setFillColour(Colour(70, 70, 70, 255));
                context.drawRect(r, DrawStyle::filled);
            }
            // A check shows for an entry marked checked or, when the style is exactly kCheckStyle,
            // for the current entry.
            if (checks && (menu->isCheckEntry(i) || (menu->getMenuStyle() == COptionMenu::kCheckStyle
                                                     && i == menu->getCurrentIndex())))
                drawCheck(context, r);
            context.setFontColour(menu->getFontColour());
            context.drawString(menu->getEntry(i), CRect(r.left + checkColumn, r.top, r.right - textPadding, r.bottom),
                               HoriAlign::left);
        }
        setDirty(false);
    }

    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        // Other buttons are swallowed rather than passed on, since the list takes all input while
        // open.
        if (!buttons.isLeftButton())
            return MouseResult::handledNoCapture;
        const int32_t row = rowAt(where);
        const int32_t i = firstRow + row;
        // Clicks on an arrow row scroll one row and leave the list open.
        if (row == 0 && firstRow > 0)
        {
            scrollBy(-1);
            return MouseResult::handledNoCapture;
        }
        if (row == visibleRows - 1 && i < menu->getNbEntries() - 1)
        {
            scrollBy(1);
            return MouseResult::handledNoCapture;
        }
        if (!menu->isSeparator(i))
            choose(i);
        return MouseResult::handledNoCapture;
    }

    // The highlight follows the pointer; rowAt clamps, so a pointer past either end highlights the
    // nearest visible row.
    MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons) override
    {
        (void)buttons;
        const int32_t i = firstRow + rowAt(where);
        if (i != highlighted && i >= 0 && i < menu->getNbEntries())
        {
            highlighted = i;
            invalid();
        }
        return MouseResult::handled;
    }

    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override
    {
        (void)where;
        (void)buttons;
        // One row per wheel event whatever its size; a positive distance scrolls towards the top.
        scrollBy(distance > 0 ? -1 : 1);
        return true;
    }

    bool onKeyDown(const KeyEvent& key) override
    {
        switch (key.virt)
        {
        case VirtualKey::up:
            moveHighlight(-1);
            return true;
        case VirtualKey::down:
            moveHighlight(1);
            return true;
        case VirtualKey::enter:
            choose(highlighted);
            return true;
        case VirtualKey::escape:
            close();
            return true;
        // Every other key is consumed too, so none reaches the window while the list is open.
        default:
            return true;
        }
    }

private:
    // Maps a y position to a visible row by whole row heights, clamped to 0..visibleRows-1.
    // Example: 40 pixels below the top gives row 2.
    int32_t rowAt(const CPoint& where) const
    {
        return std::clamp(static_cast<int32_t>((where.y - size.top) / rowHeight), 0, visibleRows - 1);
    }

    void scrollBy(int32_t rows)
    {
        // Largest first row that still fills the list; 20 entries in 12 rows give 8.
        const int32_t maxFirst = std::max(0, menu->getNbEntries() - visibleRows);
        const int32_t f = std::clamp(firstRow + rows, 0, maxFirst);
        if (f != firstRow)
        {
            firstRow = f;
            invalid();
        }
    }

    // Moves firstRow so entry i lands on a row that is not an arrow. Example: 20 entries, 12 rows,
    // i 15: firstRow climbs to 5, putting 15 on row 10, the last row above the down arrow.
    void scrollToShow(int32_t i)
    {
        // Rows at the ends become arrows while there is more to scroll.
        if (i < firstRow + 1 && firstRow > 0)
            firstRow = std::max(0, i - 1);
        while (i > firstRow + visibleRows - 2 && firstRow + visibleRows < menu->getNbEntries())
            ++firstRow;
    }

    // Steps over separators; at either end nothing changes, as there is no wrap.
    void moveHighlight(int32_t step)
    {
        int32_t i = highlighted;
        do
            i += step;
        while (i >= 0 && i < menu->getNbEntries() && menu->isSeparator(i));
        if (i < 0 || i >= menu->getNbEntries())
            return;
        highlighted = i;
        scrollToShow(i);
        invalid();
    }

    void choose(int32_t i)
    {
        // Holds the list for the rest of the call, since close() takes it out of the frame.
        SharedReference keep(this);
        COptionMenu* m = menu;
        // Keeps the menu referenced while select runs, so a listener that drops it does not end it
        // mid-call.
        m->remember();
        close();
        // A menu taken out of the window meanwhile reports nothing.
        if (i >= 0 && i < m->getNbEntries() && !m->isSeparator(i) && m->getFrame() != nullptr)
            m->select(i);
        m->forget();
    }

    // Clears the popup only if it is still this list, so a list no longer shown cannot close
    // another popup.
    void close()
    {
        if (CFrame* frame = getFrame())
            if (frame->getPopupView() == this)
                frame->setPopupView(nullptr);
    }

    // A filled triangle 8 wide and 4 high, pointing up for the top row and down for the bottom
    // one.
    static void drawArrow(DrawContext& context, const CRect& r, bool up)
    {
        const CPoint c = r.getCenter();
        cairo_t* cr = context.getCairo();
        cairo_move_to(cr, c.x - 4, up ? c.y + 2 : c.y - 2);
        cairo_line_to(cr, c.x + 4, up ? c.y + 2 : c.y - 2);
        cairo_line_to(cr, c.x, up ? c.y - 2 : c.y + 2);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        cairo_fill(cr);
    }

    // Ends by restoring the aliased mode and width 1 that draw() set, which the rows drawn after
    // it rely on.
    static void drawCheck(DrawContext& context, const CRect& r)
    {
        context.setDrawMode(DrawMode::antiAliased);
        context.setLineWidth(1.5);
        context.setFrameColour(colours::white);
        const double x = r.left + 3.0;
        const double y = r.top + rowHeight / 2.0;
        context.drawLine(CPoint(x, y), CPoint(x + 3.0, y + 3.0));
        context.drawLine(CPoint(x + 3.0, y + 3.0), CPoint(x + 8.0, y - 4.0));
        context.setDrawMode(DrawMode::aliased);
        context.setLineWidth(1.0);
    }

    COptionMenu* menu;
    // Entry index shown on the top row.
    int32_t firstRow = 0;
    int32_t visibleRows = 0;
    // Entry index carrying the hover or keyboard highlight.
    int32_t highlighted = 0;
};

} // namespace

// The listener and tag are set after the base is built; the range stays 0..0 until entries are
// added.
COptionMenu::COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background,
                         Bitmap* backgroundPressed, int32_t style)
    : CTextLabel(size, nullptr, background, 0), backgroundPressed(backgroundPressed), menuStyle(style)
{
    setListener(listener);
    setTag(tag);
    if (backgroundPressed != nullptr)
        backgroundPressed->remember();
    horiAlign = HoriAlign::left;
    textInset = CPoint(4.0, 0.0);
    minValue = 0.0f;
    maxValue = 0.0f;
    defaultValue = 0.0f;
}

COptionMenu::~COptionMenu()
{
    if (backgroundPressed != nullptr)
        backgroundPressed->forget();
}

int32_t COptionMenu::addEntry(const char* title)
{
    Entry e;
    e.title = title != nullptr ? title : "";
    // An entry titled exactly "-" is a separator.
    e.separator = e.title == "-";
    entries.push_back(e);
    rangeChanged();
    // The first entry added, also after removeAllEntry, becomes current without telling the
    // listener.
    if (current < 0)
        setCurrent(0);
    return getNbEntries() - 1;
}

void COptionMenu::removeAllEntry()
{
    entries.clear();
    // Back to the empty state: no current entry, value 0, blank text.
    current = -1;
    value = 0.0f;
    rangeChanged();
    setText("");
}

const char* COptionMenu::getEntry(int32_t index) const
{
    return index >= 0 && index < getNbEntries() ? entries[static_cast<size_t>(index)].title.c_str() : nullptr;
}

bool COptionMenu::isSeparator(int32_t index) const
{
    return index >= 0 && index < getNbEntries() && entries[static_cast<size_t>(index)].separator;
}

bool COptionMenu::setCurrent(int32_t index)
{
    if (index < 0 || index >= getNbEntries())
        return false;
    current = index;
    // The value is the index itself; a separator shows blank text.
    value = static_cast<float>(index);
    setText(entries[static_cast<size_t>(index)].separator ? "" : entries[static_cast<size_t>(index)].title.c_str());
    invalid();
    return true;
}

void COptionMenu::checkEntry(int32_t index, bool state)
{
    if (index >= 0 && index < getNbEntries())
    {
        entries[static_cast<size_t>(index)].checked = state;
        invalid();
    }
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    return index >= 0 && index < getNbEntries() && entries[static_cast<size_t>(index)].checked;
}

void COptionMenu::setValue(float newValue)
{
    // Negative values and NaN are ignored; fractions truncate, so 2.7 selects entry 2, and indexes
    // past the end are ignored.
    if (!(newValue >= 0.0f))
        return;
    const int32_t index = static_cast<int32_t>(newValue);
    if (index >= getNbEntries())
        return;
    setCurrent(index);
    if (menuStyle == kMultipleCheckStyle)
        checkEntry(index, !isCheckEntry(index));
}

void COptionMenu::rangeChanged()
{
    minValue = 0.0f;
    // An empty menu keeps a 0..0 range; 5 entries give 0..4.
    maxValue = static_cast<float>(std::max(0, getNbEntries() - 1));
}

void COptionMenu::select(int32_t index)
{
    // Held across the sequence, since the listener may drop the menu.
    SharedReference keep(this);
    beginEdit();
    setValue(static_cast<float>(index));
    valueChanged();
    endEdit();
}

bool COptionMenu::openList()
{
    CFrame* frame = getFrame();
    if (frame == nullptr || entries.empty() || listOpen)
        return false;
    // Set before the popup goes in, so the redraw shows the pressed background; listClosed clears
    // it.
    listOpen = true;
    invalid();
    frame->setPopupView(new MenuList(this, frame->getViewSize()));
    return true;
}

void COptionMenu::listClosed()
{
    listOpen = false;
    invalid();
}

MouseResult COptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    if (!buttons.isLeftButton())
        return MouseResult::notHandled;
    openList();
    return MouseResult::handledNoCapture;
}

void COptionMenu::draw(DrawContext& context)
{
    // The pressed bitmap stands in only for this draw; the stored background is put back right
    // after.
    Bitmap* saved = background;
    if (listOpen && backgroundPressed != nullptr)
        background = backgroundPressed;
    CTextLabel::draw(context);
    background = saved;
    // A small triangle at the right end says that this opens a list.
    const double cx = size.right - 6.0;
    const double cy = size.top + size.getHeight() / 2.0;
    cairo_t* cr = context.getCairo();
    cairo_move_to(cr, cx - 2.5, cy - 1.5);
    cairo_line_to(cr, cx + 2.5, cy - 1.5);
    cairo_line_to(cr, cx, cy + 1.5);
    cairo_close_path(cr);
    const Colour& c = colours::grey;
    // Takes the context's global alpha, unlike the list's arrows.
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, context.getGlobalAlpha());
    cairo_fill(cr);
}

} // namespace tarvex
