/*
 * Exercises GUIEditor as a table of control slots indexed by tag. RecordingEditor logs each
 * protected hook as a string, so tests can compare the exact order of begin, change, end, close
 * and cleared calls, and it keeps a copy of each Event given to onEvent. Kit controls built with
 * the editor as listener and a tag send their gestures into these hooks. Other tests check how
 * close and clearControls empty the slots while the slot count stays, how placeholder parameters
 * follow a slot's control, and that only the file selector's own end-message pointer posts an
 * event.
 */
#include "gui/GUIEditor.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CNewFileSelector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarvex {
namespace {

// Records every hook in order.
class RecordingEditor : public GUIEditor
{
public:
    using GUIEditor::GUIEditor;
    using GUIEditor::controls;

    // One entry per hook, in call order; values go through std::to_string, so 0.75f reads
    // "0.750000".
    std::vector<std::string> calls;
    std::vector<Event> events;
    // Returned by onEvent; the file selector test sets it false to see notify answer
    // kMessageUnknown even though the event was still recorded.
    bool handle = true;

protected:
    void onValueChanged(int32_t tag, float value) override
    {
        calls.push_back("change " + std::to_string(tag) + " " + std::to_string(value));
    }
    void onBeginEdit(int32_t tag) override { calls.push_back("begin " + std::to_string(tag)); }
    void onEndEdit(int32_t tag) override { calls.push_back("end " + std::to_string(tag)); }
    // Stores the event before answering, so the count in events includes events the editor
    // declined.
    bool onEvent(const Event& event) override
    {
        events.push_back(event);
        return handle;
    }
    void onClose() override { calls.push_back("close"); }
    void onControlsCleared() override { calls.push_back("cleared"); }
};

// NaN, +infinity and -infinity each reach onValueChanged as 0, which the expected string "change 2
// 0.000000" shows.
TEST(GUIEditorTest, NonFiniteControlValuesArriveAsZero)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
    {
        // A fresh editor per value keeps calls at exactly one entry; the first argument is the
        // slot count, 4 here.
        RecordingEditor editor(4, nullptr, 0);
        CControl* control = new CControl(CRect(0, 0, 10, 10), &editor, 2);
        control->setValue(bad);
        control->valueChanged();
        ASSERT_EQ(editor.calls.size(), 1u);
        // Streaming bad names the failing value in the assertion message.
        EXPECT_EQ(editor.calls[0], "change 2 0.000000") << bad;
        // Drops the reference taken by new; the control was never placed in a slot.
        control->forget();
    }
}

TEST(GUIEditorTest, KitGesturesReachTheTagOperations)
{
    RecordingEditor editor(4, nullptr, 0);
    CControl* control = new CControl(CRect(0, 0, 10, 10), &editor, 3);
    // The listener tags each hook with the control's tag 3, and the three calls arrive in gesture
    // order.
    control->beginEdit();
    control->setValue(0.25f);
    control->valueChanged();
    control->endEdit();
    EXPECT_EQ(editor.calls, (std::vector<std::string> {"begin 3", "change 3 0.250000", "end 3"}));
    control->forget();
}

TEST(GUIEditorTest, PerformEditIsBeginChangeEnd)
{
    RecordingEditor editor(4, nullptr, 0);
    // One call produces all three hooks, in the same order a kit gesture would.
    editor.performEdit(1, 0.75f);
    EXPECT_EQ(editor.calls, (std::vector<std::string> {"begin 1", "change 1 0.750000", "end 1"}));
}

TEST(GUIEditorTest, CloseEmptiesTheTableButKeepsItsSlots)
{
    RecordingEditor editor(4, nullptr, 0);
    CControl* control = new CControl(CRect(0, 0, 10, 10), &editor, 1);
    // Slot 1 now holds the control, so setControlValue and getControlValue go through it.
    editor.setControl(1, control);
    editor.setControlValue(1, 0.3f);
    EXPECT_FLOAT_EQ(editor.getControlValue(1), 0.3f);
    // After close, the editor reports not open, still has 4 slots, reads 0 from each of them, and
    // has run onClose before onControlsCleared.
    editor.close();
    EXPECT_FALSE(editor.getIsOpen());
    EXPECT_EQ(editor.controls.size(), 4);
    for (int32_t tag = 0; tag < 4; ++tag)
        EXPECT_EQ(editor.getControlValue(tag), 0.0f);
    EXPECT_EQ(editor.calls, (std::vector<std::string> {"close", "cleared"}));
    // Setting an empty slot does nothing.
    editor.setControlValue(1, 0.9f);
    // With slot 1 empty, neither setter has a target, so the detached control keeps 0.3.
    editor.setControlDefaultValue(1, 0.9f);
    EXPECT_FLOAT_EQ(control->getValueNormalized(), 0.3f);
    control->forget();
}

TEST(GUIEditorTest, AnEditorWithoutControlsHasNoSlots)
{
    // With zero slots, tag 0 is out of range, so getParameter gives nullptr and getControlValue
    // gives 0.
    GUIEditor editor(0, nullptr, 0);
    EXPECT_EQ(editor.getNumControls(), 0);
    EXPECT_EQ(editor.getParameter(0), nullptr);
    EXPECT_EQ(editor.getControlValue(0), 0.0f);
    // An editor on the stack reports a reference count of 1.
    EXPECT_EQ(editor.getNbReference(), 1);
}

TEST(GUIEditorTest, PlaceholderParametersFollowTheirControl)
{
    RecordingEditor editor(5, nullptr, 0);
    // Each slot has a placeholder parameter even without a control: named "Control <tag>",
    // normalised 0.5, shown with two decimals as "0.50".
    const GenericParameter<float>* p = editor.getParameter(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), String("Control 3"));
    EXPECT_FLOAT_EQ(p->getNormalisedValue(), 0.5f);
    EXPECT_EQ(p->getText(), String("0.50"));
    EXPECT_EQ(editor.getParameter(0)->getName(), String("Control 0"));

    CControl* control = new CControl(CRect(0, 0, 10, 10), &editor, 3);
    editor.setControl(3, control);
    control->setValueNormalized(0.25f);
    // setControl keeps the same placeholder object; it now reads its value from the control, so
    // 0.25 shows through p.
    EXPECT_EQ(editor.getParameter(3), p);
    EXPECT_FLOAT_EQ(p->getNormalisedValue(), 0.25f);
    // Empty again: the placeholder keeps its last value.
    editor.clearControls();
    control->setValueNormalized(0.8f);
    EXPECT_FLOAT_EQ(editor.getParameter(3)->getNormalisedValue(), 0.25f);
    control->forget();
}

TEST(GUIEditorTest, ParameterChangedSetsTheControlByTag)
{
    GUIEditor editor(2, nullptr, 0);
    CControl* control = new CControl(CRect(0, 0, 10, 10), &editor, 1);
    editor.setControl(1, control);
    // With no binder, parameterChanged takes the first argument as the tag and sets that slot's
    // control.
    editor.parameterChanged(1, 0.6f);
    EXPECT_FLOAT_EQ(control->getValueNormalized(), 0.6f);
    editor.setControlDefaultValue(1, 0.2f);
    EXPECT_FLOAT_EQ(control->getDefaultValue(), 0.2f);
    control->forget();
}

TEST(GUIEditorTest, OnlyTheFileSelectorEndMessagePostsAnEvent)
{
    RecordingEditor editor(1, nullptr, 0);
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr);
    // notify matches the message by pointer, so the selector only serves as the sender here.
    CNewFileSelector* selector = CNewFileSelector::create(frame, CNewFileSelector::kSelectFile);

    // Same text at another address is another message.
    const std::string copy = CNewFileSelector::kSelectEndMessage;
    // A string with the same characters at another address is not recognised.
    EXPECT_EQ(editor.notify(selector, copy.c_str()), kMessageUnknown);
    EXPECT_EQ(editor.notify(selector, "something else"), kMessageUnknown);
    EXPECT_TRUE(editor.events.empty());

    // The library's own constant posts exactly one event, and handle true makes notify answer
    // kMessageNotified.
    EXPECT_EQ(editor.notify(selector, CNewFileSelector::kSelectEndMessage), kMessageNotified);
    ASSERT_EQ(editor.events.size(), 1u);
    const Event& event = editor.events[0];
    EXPECT_EQ(event.getType(), 3);
    EXPECT_EQ(event.getSourceName(), GUIEditor::eventSourceName);
    // The event carries the sender as a CBaseObject*, which getFileSelector hands back as the
    // selector.
    EXPECT_EQ(event.getData<CBaseObject*>(), selector);
    EXPECT_EQ(GUIEditor::getFileSelector(event), selector);

    editor.handle = false;
    // onEvent still runs (the event count goes to 2), but its false return turns the answer into
    // kMessageUnknown.
    EXPECT_EQ(editor.notify(selector, CNewFileSelector::kSelectEndMessage), kMessageUnknown);
    EXPECT_EQ(editor.events.size(), 2u);

    // The selector is released before the frame that created it is closed.
    selector->forget();
    frame->close();
}

} // namespace
} // namespace tarvex
