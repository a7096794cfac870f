#pragma once

#include "gui/kit/CTextLabel.h"

#include <string>
#include <vector>

namespace tarvex {

// A menu showing its current entry. A click opens the list of entries inside
// the frame (scrolling when it is longer than the window); choosing one is a
// gesture that sets the value to the entry's index. The value range is 0 to
// the number of entries minus 1.
class COptionMenu : public CTextLabel
{
public:
    enum Style : int32_t
    {
        // The current entry is shown with a check mark in the list.
        kCheckStyle = 1 << 10,
        // Each entry keeps its own check mark; setting the value flips the current entry's.
        kMultipleCheckStyle = kCheckStyle | 1
    };

    COptionMenu(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background = nullptr,
                Bitmap* backgroundPressed = nullptr, int32_t style = 0);
    ~COptionMenu() override;

    // Returns the new entry's index; "-" adds a separator.
    int32_t addEntry(const char* title);
    void removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // Null outside the list.
    const char* getEntry(int32_t index) const;
    bool isSeparator(int32_t index) const;
    // Makes `index` current without telling the listener; false outside the list.
    bool setCurrent(int32_t index);
    int32_t getCurrentIndex() const { return current; }
    void checkEntry(int32_t index, bool state);
    bool isCheckEntry(int32_t index) const;
    int32_t getMenuStyle() const { return menuStyle; }

    // An index as value: it becomes current (flipping its check mark in the
    // multiple-check style) and the text shows it.
    void setValue(float newValue) override;

    // Chooses `index` as the user does: begin, value, change, end.
    void select(int32_t index);
    bool isListOpen() const { return listOpen; }
    // Opens the list in the frame; false without a frame or entries.
    bool openList();

    void draw(DrawContext& context) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    // Called by the list when it goes.
    void listClosed();

private:
    struct Entry
    {
        std::string title;
        bool checked = false;
        bool separator = false;
    };

    void rangeChanged();

    std::vector<Entry> entries;
    Bitmap* backgroundPressed;
    int32_t menuStyle;
    int32_t current = -1;
    bool listOpen = false;
};

} // namespace tarvex
