/*
 * Support for editor tests. EditorTestCore is a double-precision core behind a fixed
 * twelve-parameter descriptor, with four parameters installed at fixed indices and one or two
 * routing modes. WindowDriver opens an editor off-screen and sends mouse and key events through
 * the frame's platform entry points, using its own clock and timestamps. text turns a String into
 * a std::string.
 */
#pragma once

#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"
#include "framework/SpecializedAudioApplicationCore.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/KeyEvent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarvex::editortest {

// Twelve parameters like the product's: the wrapper's INPUT (0), OUTPUT (8),
// OVERSAMPLING (9, labelled 2x/4x/8x) and ROUTING (10) and eight "Param i"
// placeholders; the routing modes are the test's choice.
class EditorTestCore : public SpecializedAudioApplicationCore<double>
{
public:
    explicit EditorTestCore(int numRoutingModes = 2)
        : SpecializedAudioApplicationCore<double>(descriptor(), 44100.0f)
    {
        // Mono is always offered; Stereo only when more than one mode is asked for.
        addSupportedRoutingMode(RoutingType::MonoToStereo, "Mono", true);
        if (numRoutingModes > 1)
            addSupportedRoutingMode(RoutingType::StereoToStereo, "Stereo", false);
        install(0, new AudioApplicationParameter("Input level", ParameterRange(0.0f, 2.0f), "x", "%.2f", 0, 0.5f));
        install(8, new AudioApplicationParameter("Output level", ParameterRange(0.0f, 2.0f), "x", "%.2f", 0, 0.5f));
        Array<String> factors;
        factors.add("2x");
        factors.add("4x");
        factors.add("8x");
        install(9, new AudioApplicationParameter("Oversampling", factors, 0, 0.5f));
        Array<String> modes;
        modes.add("Mono");
        modes.add("Stereo");
        install(10, new AudioApplicationParameter("Mode", modes, 0, 0.0f));
        applyCurrentProgram();
    }

    static const AudioApplicationDescriptor& descriptor()
    {
        // Built once on the first call and never freed, so the returned reference stays valid for
        // every core created later.
        static AudioApplicationDescriptor* d = [] {
            auto* made = new AudioApplicationDescriptor();
            made->setName("Tester");
            made->setVendor("Corvane Rudu");
            made->setVersion(1000);
            made->setNumInputs(2);
            made->setNumOutputs(2);
            made->setNumParameters(12);
            made->setAboutText("Tester\nline two");
            return made;
        }();
        return *d;
    }

protected:
    void onParameterChanged(int index, float value) override
    {
        // Only the Mode parameter at index 10 changes the routing.
        if (index == 10)
            setRoutingFromNormalised(value);
    }

private:
    void install(int index, AudioApplicationParameter* parameter)
    {
        // Wraps the raw pointer in a ScopedPointer before passing it on to installParameter.
        ScopedPointer<AudioApplicationParameter> owned(parameter);
        installParameter(index, owned);
    }
};

// Drives an open editor window the way a user does, through the frame's
// event entry points, with a clock of its own (off-screen: no X server).
class WindowDriver
{
public:
    explicit WindowDriver(GUIEditorMaster& editor) : editor(editor) {}

    void open()
    {
        ASSERT_TRUE(editor.openOffscreen());
        // The frame reads time from the clock member through this lambda, so a test controls the
        // frame's time by assigning clock.
        editor.getFrame()->setClock([this] { return clock; });
    }

    CFrame* frame() const { return editor.getFrame(); }
    void idle() { editor.idle(); }

    void press(double x, double y, int32_t modifiers = 0)
    {
        // Every press advances time by 1000, so successive presses carry distinct, rising
        // timestamps; the first one is 101000.
        frame()->platformMouseDown(CPoint(x, y), CButtonState::kLButton | modifiers, time += 1000);
    }
    void drag(double x, double y) { frame()->platformMouseMoved(CPoint(x, y), CButtonState::kLButton); }
    void release(double x, double y) { frame()->platformMouseUp(CPoint(x, y), 0); }
    void click(double x, double y)
    {
        press(x, y);
        release(x, y);
    }
    void hover(double x, double y) { frame()->platformMouseMoved(CPoint(x, y), 0); }
    // Sends one key-down per code point and no key-ups.
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
        {
            KeyEvent k;
            k.character = c;
            frame()->onKeyDown(k);
        }
    }
    void key(VirtualKey v)
    {
        KeyEvent k;
        k.virt = v;
        frame()->onKeyDown(k);
    }

    GUIEditorMaster& editor;
    uint64_t clock = 1000;
    uint64_t time = 100000;
};

inline std::string text(const String& s)
{
    // Gives an empty std::string when s has no text, and otherwise its UTF-8 bytes.
    return s.hasText() ? std::string(s.toRawUTF8()) : std::string();
}

} // namespace tarvex::editortest
