#pragma once

#include "gui/kit/CTextLabel.h"

namespace tarvex {

// A one-line text field. A click starts editing (the frame then gives it the
// keys); Return or a click elsewhere commits, Escape restores the text of
// the start. Editing is one gesture (begin at the start, end at the end).
// With immediate change every keystroke reports a value change; otherwise
// only the commit does.
class CTextEdit : public CTextLabel
{
public:
    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, const char* text = nullptr,
              Bitmap* background = nullptr, int32_t style = 0);

    void setImmediateTextChange(bool state) { immediateTextChange = state; }
    bool getImmediateTextChange() const { return immediateTextChange; }
    bool isEditingText() const { return editingText; }
    // During the value change of a commit: whether Return ended the edit.
    bool wasCommittedByReturn() const { return committedByReturn; }

    void setText(const char* utf8) override;
    void draw(DrawContext& context) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool onKeyDown(const KeyEvent& key) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsKeyboard() const override { return editingText; }

    // Starts editing without a click (the frame must hold the field).
    void startEditing();

private:
    void textEdited();
    void endEditing();
    size_t cursorFromX(double x) const;

    std::string textAtStart;
    size_t cursor = 0;
    bool immediateTextChange = false;
    bool editingText = false;
    bool restoring = false;
    bool committedByReturn = false;
    bool changedSinceStart = false;
    double scroll = 0.0;
};

} // namespace tarvex
