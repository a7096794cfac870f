/*
 * A one-line text editor built on CTextLabel, whose text, font and background it reuses. Editing
 * runs from takeFocus, which snapshots the text and calls beginEdit, to endEditing, which commits
 * or restores, reports valueChanged and calls endEdit. In between, onKeyDown and onMouseDown move
 * a cursor that is a byte offset into the UTF-8 text, always kept on a character start. Focus
 * normally goes through the frame, so takeFocus and looseFocus are the entry points and endEditing
 * runs once per edit.
 */
#include "gui/kit/CTextEdit.h"

#include "gui/kit/CFrame.h"
#include "gui/kit/Utf8.h"

#include <cmath>

namespace tarvex {

// The label constructor takes no listener or tag, so they are set afterwards.
CTextEdit::CTextEdit(const CRect& size, IControlListener* listener, int32_t tag, const char* text, Bitmap* background,
                     int32_t style)
    : CTextLabel(size, text, background, style)
{
    setListener(listener);
    setTag(tag);
}

void CTextEdit::setText(const char* utf8)
{
    CTextLabel::setText(utf8);
    // The cursor is a byte offset, so a shorter text first clamps it to the end and then steps it
    // back off continuation bytes (10xxxxxx). For example, with "aé" (bytes a, C3, A9) and cursor
    // 2, it lands on 1.
    if (cursor > text.size())
        cursor = text.size();
    while (cursor > 0 && cursor < text.size() && (static_cast<unsigned char>(text[cursor]) & 0xC0) == 0x80)
        --cursor;
}

void CTextEdit::startEditing()
{
    if (CFrame* frame = getFrame())
        frame->setFocusView(this);
}

void CTextEdit::takeFocus()
{
    // A repeated focus must not overwrite the snapshot Escape restores.
    if (editingText)
        return;
    editingText = true;
    textAtStart = text;
    cursor = text.size();
    changedSinceStart = false;
    restoring = false;
    beginEdit();
    invalid();
}

void CTextEdit::looseFocus()
{
    endEditing();
}

void CTextEdit::endEditing()
{
    if (!editingText)
        return;
    // Keeps the field referenced while the listener runs, since valueChanged may remove it from
    // its parent.
    SharedReference keep(this);
    // Cleared first, so a nested focus loss caused by the listener returns at the guard above.
    editingText = false;
    if (restoring)
    {
        restoring = false;
        CTextLabel::setText(textAtStart.c_str());
        // With immediate change the listener already has the typed text.
        if (immediateTextChange && changedSinceStart)
            valueChanged();
    }
    else
    {
        // A commit reports the value even when the text is unchanged.
        valueChanged();
    }
    endEdit();
    invalid();
}

void CTextEdit::textEdited()
{
    // Tells an Escape whether an immediate-change listener has seen typed text that must be taken
    // back.
    changedSinceStart = true;
    invalid();
    if (immediateTextChange)
        valueChanged();
}

bool CTextEdit::onKeyDown(const KeyEvent& key)
{
    if (!editingText)
        return false;
    // Shortcuts with Control belong to the host.
    if ((key.modifiers & KeyEvent::control) != 0)
        return false;
    SharedReference keep(this);
    CFrame* frame = getFrame();
    // When the frame holds the focus, clearing it makes the frame call looseFocus, which ends the
    // edit. Otherwise the edit is ended directly, so each path ends it only once.
    auto finish = [&] {
        if (frame != nullptr && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        else
            endEditing();
    };
    switch (key.virt)
    {
    case VirtualKey::enter:
        // Set only around finish, so wasCommittedByReturn is true only inside the commit's
        // valueChanged.
        committedByReturn = true;
        finish();
        committedByReturn = false;
        return true;
    case VirtualKey::tab:
        finish();
        return true;
    case VirtualKey::escape:
        restoring = true;
        finish();
        return true;
    case VirtualKey::back:
        if (cursor > 0)
        {
            // Removes the whole character before the cursor, which may be several bytes.
            const size_t from = utf8::previous(text, cursor);
            std::string t = text;
            t.erase(from, cursor - from);
            cursor = from;
            CTextLabel::setText(t.c_str());
            textEdited();
        }
        return true;
    case VirtualKey::deleteKey:
        if (cursor < text.size())
        {
            std::string t = text;
            t.erase(cursor, utf8::next(text, cursor) - cursor);
            CTextLabel::setText(t.c_str());
            textEdited();
        }
        return true;
    case VirtualKey::left:
        cursor = utf8::previous(text, cursor);
        invalid();
        return true;
    case VirtualKey::right:
        cursor = utf8::next(text, cursor);
        invalid();
        return true;
    case VirtualKey::home:
    // A single line has no rows, so up and down act as home and end.
    case VirtualKey::up:
        cursor = 0;
        invalid();
        return true;
    case VirtualKey::end:
    case VirtualKey::down:
        cursor = text.size();
        invalid();
        return true;
    default:
        break;
    }
    char32_t c = key.character;
    if (key.virt == VirtualKey::space)
        c = U' ';
    // Control codes and 0x7F insert nothing, but the key is still reported as handled while
    // editing.
    if (c >= 0x20 && c != 0x7F)
    {
        std::string insert;
        utf8::append(insert, c);
        std::string t = text;
        t.insert(cursor, insert);
        // The cursor moves by the encoded length, for example two bytes for 'é'.
        cursor += insert.size();
        CTextLabel::setText(t.c_str());
        textEdited();
    }
    return true;
}

size_t CTextEdit::cursorFromX(double x) const
{
    // Uses the scroll from the last draw, so the click maps to the text as it was shown.
    const double origin = textRect().left - scroll;
    size_t best = 0;
    double bestDistance = std::fabs(x - origin);
    // Measures the prefix up to each character boundary and keeps the closest one. Ties keep the
    // earlier boundary. With prefix widths 0, 7 and 14 and x at origin+10, the distances are 10, 3
    // and 4, so the cursor goes to byte 1.
    for (size_t i = utf8::next(text, 0); i <= text.size(); i = utf8::next(text, i))
    {
        const double d = std::fabs(x - (origin + font.getStringWidth(text.substr(0, i))));
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
        if (i == text.size())
            break;
    }
    return best;
}

MouseResult CTextEdit::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return MouseResult::notHandled;
    // Editing may still not start if focusing fails, so the test below is repeated.
    if (!editingText)
    {
        CFrame* frame = getFrame();
        if (frame != nullptr)
            frame->setFocusView(this);
        else
            takeFocus();
    }
    if (editingText)
    {
        cursor = cursorFromX(where.x);
        invalid();
    }
    // With no capture, the container sends no mouse-up or moves here.
    return MouseResult::handledNoCapture;
}

void CTextEdit::draw(DrawContext& context)
{
    if (!editingText)
    {
        scroll = 0.0;
        CTextLabel::draw(context);
        return;
    }
    drawBack(context);
    const CRect r = textRect();
    context.setFont(font);
    context.setFontColour(fontColour);
    const double cursorX = context.getStringWidth(text.substr(0, cursor));
    // Scrolls left just enough to keep the cursor in view. With room 98 and cursorX 130, scroll is
    // 32 and the cursor sits 98 px into the rect.
    const double room = r.getWidth() - 2.0;
    scroll = cursorX > room ? cursorX - room : 0.0;
    const double full = context.getStringWidth(text);
    context.pushClip(r);
    // drawString clips to its own rect, so the rect spans the whole shifted string. The outer clip
    // limits it to the field.
    context.drawString(text, CRect(r.left - scroll, r.top, r.left - scroll + full + 2.0, r.bottom), HoriAlign::left,
                       antialias);
    context.popClip();
    // A whole-pixel x, together with drawLine's half-pixel shift for aliased one-pixel lines,
    // gives a sharp cursor.
    const double x = std::round(r.left - scroll + cursorX);
    context.setDrawMode(DrawMode::aliased);
    context.setLineWidth(1.0);
    context.setFrameColour(fontColour);
    // The cursor is the font size plus 2 high, capped to fit the view, and centred vertically.
    const double h = std::min(font.size + 2.0, size.getHeight() - 2.0);
    const double top = std::round(r.top + (r.getHeight() - h) / 2.0);
    context.drawLine(CPoint(x, top), CPoint(x, top + h - 1.0));
    setDirty(false);
}

} // namespace tarvex
