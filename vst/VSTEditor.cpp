#include "vst/VSTEditor.h"

#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/KeyEvent.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarvex {

namespace {

int16_t toEdge(double pixels)
{
    const double limit = std::numeric_limits<int16_t>::max();
    return static_cast<int16_t>(std::clamp(pixels, 0.0, limit));
}

// The kit's form of a host's key; false for keys the window has no use for
// (function keys, a modifier alone), which go back to the host unasked.
bool toKeyEvent(const VstKeyCode& in, KeyEvent& out)
{
    out = KeyEvent();
    if ((in.modifier & MODIFIER_SHIFT) != 0)
        out.modifiers |= KeyEvent::shift;
    if ((in.modifier & MODIFIER_ALTERNATE) != 0)
        out.modifiers |= KeyEvent::alt;
    if ((in.modifier & (MODIFIER_COMMAND | MODIFIER_CONTROL)) != 0)
        out.modifiers |= KeyEvent::control;

    static constexpr struct
    {
        unsigned char vst;
        VirtualKey virt;
    } keys[] = {
        {VKEY_BACK, VirtualKey::back},     {VKEY_TAB, VirtualKey::tab},
        {VKEY_RETURN, VirtualKey::enter},  {VKEY_ENTER, VirtualKey::enter},
        {VKEY_ESCAPE, VirtualKey::escape}, {VKEY_SPACE, VirtualKey::space},
        {VKEY_LEFT, VirtualKey::left},     {VKEY_RIGHT, VirtualKey::right},
        {VKEY_UP, VirtualKey::up},         {VKEY_DOWN, VirtualKey::down},
        {VKEY_HOME, VirtualKey::home},     {VKEY_END, VirtualKey::end},
        {VKEY_PAGEUP, VirtualKey::pageUp}, {VKEY_NEXT, VirtualKey::pageDown},
        {VKEY_PAGEDOWN, VirtualKey::pageDown}, {VKEY_DELETE, VirtualKey::deleteKey},
    };
    static constexpr struct
    {
        unsigned char vst;
        char32_t character;
    } typed[] = {
        {VKEY_MULTIPLY, U'*'}, {VKEY_ADD, U'+'},    {VKEY_SUBTRACT, U'-'},
        {VKEY_DECIMAL, U'.'},  {VKEY_DIVIDE, U'/'}, {VKEY_EQUALS, U'='},
    };

    if (in.virt != 0)
    {
        for (const auto& k : keys)
            if (k.vst == in.virt)
            {
                out.virt = k.virt;
                if (k.virt == VirtualKey::space)
                    out.character = U' ';
                return true;
            }
        if (in.virt >= VKEY_NUMPAD0 && in.virt <= VKEY_NUMPAD9)
        {
            out.character = static_cast<char32_t>(U'0' + (in.virt - VKEY_NUMPAD0));
            return true;
        }
        for (const auto& t : typed)
            if (t.vst == in.virt)
            {
                out.character = t.character;
                return true;
            }
        return false;
    }
    // Printable code points only; surrogates and controls are not text.
    const int32_t c = in.character;
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || (c >= 0xd800 && c < 0xe000) || c > 0x10ffff)
        return false;
    out.character = static_cast<char32_t>(c);
    return true;
}

bool sameKey(const VstKeyCode& a, const VstKeyCode& b)
{
    return a.character == b.character && a.virt == b.virt;
}

} // namespace

VST24PlugInWrapper::VSTEditor::VSTEditor(VST24PlugInWrapper* wrapper, DefaultGUIWrapper* editor)
    : AEffEditor(wrapper), editor(editor)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = toEdge(editor->getDeviceHeight());
    rect.right = toEdge(editor->getDeviceWidth());
    // A new scale while open: our window has already taken the new size;
    // the host is asked to fit its own around it (it may refuse).
    editor->setSizeChangedHandler([this, wrapper](int width, int height) {
        rect.bottom = toEdge(height);
        rect.right = toEdge(width);
        if (systemWindow != nullptr)
            wrapper->sizeWindow(width, height);
    });
    wrapper->setEditor(this);
    // Hosts load a plug-in well before they open its editor: the window's
    // first-time work starts now, on a thread of its own.
    editor->preload();
}

VST24PlugInWrapper::VSTEditor::~VSTEditor()
{
    editor->setSizeChangedHandler(nullptr);
    close();
    if (effect->getEditor() == this)
        effect->setEditor(nullptr);
}

bool VST24PlugInWrapper::VSTEditor::getRect(ERect** out)
{
    // Closed, the scale may have changed since (the user's choice in another
    // instance, the desktop's); open, the window's own holds.
    if (!isOpen())
        editor->updateScale();
    rect.bottom = toEdge(editor->getDeviceHeight());
    rect.right = toEdge(editor->getDeviceWidth());
    *out = &rect;
    return true;
}

bool VST24PlugInWrapper::VSTEditor::open(void* parent)
{
    close();
    // No parent would make a window of our own, which no host asks for.
    if (parent == nullptr || !editor->open(parent))
        return false;
    systemWindow = parent;
    // One tick draws the whole picture and sends it now rather than at the
    // host's first idle, and it is on the screen when the host gets control
    // back; a parent not shown yet gets it from the back buffer when it is
    // exposed.
    editor->idle();
    if (CFrame* frame = editor->getFrame())
        frame->waitUntilShown();
    return editor->getIsOpen();
}

void VST24PlugInWrapper::VSTEditor::close()
{
    keysTaken.clear();
    if (systemWindow == nullptr && editor->getFrame() == nullptr)
        return;
    editor->close();
    systemWindow = nullptr;
}

void VST24PlugInWrapper::VSTEditor::idle()
{
    if (isOpen())
        editor->idle();
}

bool VST24PlugInWrapper::VSTEditor::isOpen() const
{
    return systemWindow != nullptr && editor->getIsOpen() && editor->getFrame() != nullptr;
}

bool VST24PlugInWrapper::VSTEditor::onKeyDown(VstKeyCode& key)
{
    KeyEvent event;
    CFrame* frame = editor->getFrame();
    if (!isOpen() || !toKeyEvent(key, event))
        return false;
    if (!frame->onKeyDown(event))
        return false;
    if (std::none_of(keysTaken.begin(), keysTaken.end(), [&](const VstKeyCode& k) { return sameKey(k, key); }))
        keysTaken.push_back(key);
    return true;
}

bool VST24PlugInWrapper::VSTEditor::onKeyUp(VstKeyCode& key)
{
    const auto taken =
        std::find_if(keysTaken.begin(), keysTaken.end(), [&](const VstKeyCode& k) { return sameKey(k, key); });
    if (taken == keysTaken.end())
        return false;
    keysTaken.erase(taken);
    return true;
}

} // namespace tarvex
