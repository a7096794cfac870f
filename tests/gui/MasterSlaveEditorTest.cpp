/*
 * Tests a master AudioApplicationEditor that hosts slave AudioProcessorEditors inside a
 * ViewContainer of its frame, each editor with its own ParameterBinder from parameter index to
 * tag. Core parameter changes go through the binders to controls; an index bound in both binders
 * reaches only the master's control on parameterChanged, while idle ticks pull changed core values
 * into every bound control except one being dragged. Slave gestures pass through the master to the
 * core and to the host handler, which records them. WindowDriver opens the master's window and
 * sends mouse events in frame coordinates, so slave knobs sit 100 px lower than in their own
 * layout. Further tests cover closing and reopening, a failed open, finding and detaching slaves,
 * knob mode indices, drag areas, inverse curve mapping and the error texts of direct parameter
 * access.
 */
#include "gui/AudioApplicationEditor.h"
#include "gui/AudioProcessorEditor.h"
#include "gui/ViewContainer.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CKnob.h"
#include "tests/framework/ApplicationCoreTestSupport.h"
#include "tests/gui/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvex {
namespace {

using editortest::EditorTestCore;
using editortest::WindowDriver;

// Two knobs: tag 0 at (0, 0), tag 1 at (40, 0), each 20 by 20; tag 2 has no control.
class TestSlave : public AudioProcessorEditor
{
public:
    // Three slots but only two knobs, so tag 2 exists in the table with no control behind it.
    TestSlave() : AudioProcessorEditor(nullptr, 3, nullptr, -1) { setSize(100, 40); }

    void createContent() override
    {
        for (int32_t tag = 0; tag < 2; ++tag)
        {
            // The rectangle is left, top, right, bottom: tag 0 spans x 0 to 20, and tag 1 spans x
            // 40 to 60.
            auto* knob = new CKnob(CRect(40.0 * tag, 0, 40.0 * tag + 20, 20), this, tag, nullptr, nullptr);
            setControl(tag, knob);
            container->addView(knob);
        }
        // Runs after every slot is filled; the reopen test expects the slave's knobs to show the
        // core's values as soon as the window opens.
        syncControls();
    }

    std::vector<std::string> calls;
    // Counts onCoreRoutingChanged calls, so a test can check a routing change arrives exactly
    // once.
    int routingChanges = 0;

protected:
    void onValueChanged(int32_t tag, float value) override
    {
        calls.push_back("change " + std::to_string(tag) + " " + std::to_string(value));
    }
    void onBeginEdit(int32_t tag) override { calls.push_back("begin " + std::to_string(tag)); }
    void onEndEdit(int32_t tag) override { calls.push_back("end " + std::to_string(tag)); }
    void onCoreRoutingChanged(int32_t) override { ++routingChanges; }
};

// One knob of its own (tag 0 at (200, 200)) and its slaves at (0, 100).
class TestMaster : public AudioApplicationEditor
{
public:
    TestMaster(AudioApplicationCore* core, ParameterBinder* binder) : AudioApplicationEditor(core, 1, binder, 1)
    {
        setSize(300, 300);
    }
    // Closes only while a frame exists, so destroying an editor whose window was never opened or
    // already closed does nothing extra.
    ~TestMaster() override
    {
        if (frame != nullptr)
            close();
    }

    std::vector<std::string> calls;
    int routingChanges = 0;

protected:
    void createContent(CFrame* newFrame) override
    {
        auto* knob = new CKnob(CRect(200, 200, 220, 220), this, 0, nullptr, nullptr);
        setControl(0, knob);
        newFrame->addView(knob);
        // Rectangle (0, 100) to (300, 200): the slave's layout is shifted 100 px down, which puts
        // slave knob 1 at (40, 100) to (60, 120) in the frame.
        auto* area = new ViewContainer(0, 100, 300, 200, nullptr);
        // Slaves are attached to the area before the area is added to the frame.
        attachSlaves(area);
        newFrame->addView(area);
    }
    // Receives core values for the master's own control; onControlUpdated receives changes routed
    // to it through parameterChanged.
    void onOwnValueChanged(int32_t tag, float value) override
    {
        calls.push_back("own " + std::to_string(tag) + " " + std::to_string(value));
    }
    void onControlUpdated(int32_t tag, float value) override
    {
        calls.push_back("updated " + std::to_string(tag) + " " + std::to_string(value));
    }
    void onCoreRoutingChanged(int32_t) override { ++routingChanges; }
};

// Parameter 0 is bound in both binders; the slave also shows parameter 8 (tag 1).
class MasterSlaveTest : public ::testing::Test
{
protected:
    // master and window are built in the initializer list, and the bindings are made afterwards in
    // the body. The slave is created with new and handed to addSlave; the fixture never deletes
    // it, and detachSlave later returns it to a caller that takes ownership.
    MasterSlaveTest() : master(&core, &masterBinder), window(master)
    {
        masterBinder.bindParameter(0, 0);
        slaveBinder.bindParameter(0, 0);
        slaveBinder.bindParameter(8, 1);
        slave = new TestSlave();
        master.addSlave(0, slave, &slaveBinder);
        // Once the host handler is set, begin, automate and end calls reaching the core are
        // recorded in host.calls.
        core.setHostHandler(&host);
    }

    CControl* slaveKnob(int32_t tag) const { return slave->getControl(tag); }

    EditorTestCore core;
    ParameterBinder masterBinder;
    ParameterBinder slaveBinder;
    test::RecordingHostHandler host;
    TestMaster master;
    TestSlave* slave;
    WindowDriver window;
};

TEST_F(MasterSlaveTest, AnIndexBoundTwiceIsRoutedToTheMastersControlOnly)
{
    window.open();
    slave->calls.clear();
    // Index 0 maps to tag 0 in both binders; only the master's control changes, and the slave's
    // knob keeps its initial 0.5.
    master.parameterChanged(0, 0.8f);
    EXPECT_EQ(master.getControlValue(0), 0.8f);
    EXPECT_EQ(slave->getControlValue(0), 0.5f);
    EXPECT_EQ(master.calls, std::vector<std::string> {"updated 0 0.800000"});
    // Index 8 is bound only in the slave's binder, to tag 1, so this change reaches the slave.
    master.parameterChanged(8, 0.25f);
    EXPECT_EQ(slave->getControlValue(1), 0.25f);
}

TEST_F(MasterSlaveTest, ADraggedKnobDoesNotJumpAndFollowsTheCoreAfterTheRelease)
{
    window.open();
    // The slave's knob 1 sits at (40, 100) to (60, 120) in the frame.
    window.press(50, 110);
    // 20 px up on a linear knob whose 200 px drag spans the whole range: 0.5 + 20 / 200 = 0.6
    // reaches core parameter 8.
    window.drag(50, 90);
    EXPECT_FLOAT_EQ(core.getParameter(8)->getNormalisedValue(), 0.6f);
    core.setParameterValue(8, 0.9f); // from elsewhere, during the drag
    // An idle during the drag leaves the dragged knob at the user's value and ignores the core's
    // 0.9.
    window.idle();
    EXPECT_FLOAT_EQ(slave->getControlValue(1), 0.6f);
    window.release(50, 90);
    // Releasing does not fetch the core value by itself; the following idle does, giving 0.9.
    EXPECT_FLOAT_EQ(slave->getControlValue(1), 0.6f);
    window.idle();
    EXPECT_FLOAT_EQ(slave->getControlValue(1), 0.9f);
}

TEST_F(MasterSlaveTest, SlaveGesturesReachTheCoreAndTheHostThroughTheMaster)
{
    window.open();
    slave->calls.clear();
    window.press(50, 110);
    // 40 px up gives 0.5 + 40 / 200 = 0.7; the host sees parameter 8 because slave tag 1 maps to
    // index 8.
    window.drag(50, 70);
    window.release(50, 70);
    EXPECT_EQ(host.calls, (std::vector<std::string> {"beginEdit 8", "automate 8 0.700000", "endEdit 8"}));
    EXPECT_EQ(slave->calls, (std::vector<std::string> {"begin 1", "change 1 0.700000", "end 1"}));

    // Tag 2 has no binding: the hooks run, the core hears nothing.
    host.calls.clear();
    slave->calls.clear();
    // The slave's own hooks still run in begin, change, end order.
    slave->performEdit(2, 0.3f);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(slave->calls, (std::vector<std::string> {"begin 2", "change 2 0.300000", "end 2"}));
}

TEST_F(MasterSlaveTest, ASlaveWithoutMasterKeepsItsEditsToItself)
{
    // A slave with a binder but no master: performEdit runs its three hooks, and the core's
    // parameter 0 stays at 0.5.
    TestSlave alone;
    ParameterBinder binder;
    binder.bindParameter(0, 0);
    alone.setBinder(&binder);
    alone.performEdit(0, 0.1f);
    EXPECT_EQ(alone.calls.size(), 3u);
    EXPECT_EQ(core.getParameter(0)->getNormalisedValue(), 0.5f);
}

TEST_F(MasterSlaveTest, AnIdleTickWithNothingChangedTouchesNoControl)
{
    window.open();
    // The first idle after opening copies the core's value into the master's knob, and the calls
    // lists are then cleared.
    window.idle(); // the master's own knob takes the core's value
    master.calls.clear();
    slave->calls.clear();
    // Two ticks with no core change produce no hook call on either editor.
    window.idle();
    window.idle();
    EXPECT_TRUE(master.calls.empty());
    EXPECT_TRUE(slave->calls.empty());
    // Unlike parameterChanged, an idle sync sends index 0 to both editors: the master through
    // onOwnValueChanged and the slave through onValueChanged.
    core.setParameterValue(0, 0.7f);
    window.idle();
    EXPECT_EQ(master.calls, std::vector<std::string> {"own 0 0.700000"});
    EXPECT_EQ(slave->calls, std::vector<std::string> {"change 0 0.700000"});
    EXPECT_EQ(master.getControlValue(0), 0.7f);
    EXPECT_EQ(slave->getControlValue(0), 0.7f);
}

TEST_F(MasterSlaveTest, ARoutingChangeCallsEveryEditorsHookOnceOnTheNextTick)
{
    window.open();
    window.idle();
    // Setting parameter 10 to 1.0 changes the core's routing at once, but the editors' hooks wait
    // for the next tick.
    core.setParameterValue(10, 1.0f);
    ASSERT_EQ(core.getRouting(), RoutingType::StereoToStereo);
    EXPECT_EQ(master.routingChanges, 0);
    // Two ticks still produce exactly one hook call per editor.
    window.idle();
    window.idle();
    EXPECT_EQ(master.routingChanges, 1);
    EXPECT_EQ(slave->routingChanges, 1);
}

TEST_F(MasterSlaveTest, ReopeningBuildsFreshControlsShowingTheCurrentValues)
{
    window.open();
    // Closing the master closes the slave too: the container and the controls are gone, while the
    // slave keeps its 3 slots.
    master.close();
    EXPECT_FALSE(master.getIsOpen());
    EXPECT_FALSE(slave->getIsOpen());
    EXPECT_EQ(slave->getContainer(), nullptr);
    EXPECT_EQ(master.getControl(0), nullptr);
    EXPECT_EQ(slave->getControl(1), nullptr);
    EXPECT_EQ(slave->getNumControls(), 3);

    // The values change while no controls exist.
    core.setParameterValue(0, 0.2f);
    core.setParameterValue(8, 0.4f);
    // Reopening builds new knobs; the slave's show 0.2 and 0.4 straight away, while the master's
    // own knob takes its value on the next idle.
    window.open();
    EXPECT_TRUE(slave->getIsOpen());
    ASSERT_NE(slave->getControl(1), nullptr);
    EXPECT_EQ(slave->getControlValue(0), 0.2f);
    EXPECT_EQ(slave->getControlValue(1), 0.4f);
    window.idle();
    EXPECT_EQ(master.getControlValue(0), 0.2f);
}

TEST_F(MasterSlaveTest, AWindowThatCannotBeMadeLeavesNothingOpen)
{
    // No window has this id, and without a display nothing opens at all.
    EXPECT_FALSE(master.open(reinterpret_cast<void*>(uintptr_t {0x7ffffff1})));
    // After the failed open there is no frame, and the slave has built no controls.
    EXPECT_FALSE(master.getIsOpen());
    EXPECT_EQ(master.getFrame(), nullptr);
    EXPECT_EQ(slave->getControl(0), nullptr);
}

TEST_F(MasterSlaveTest, SlavesAreFoundByIdAndContainerAndDetachedWithoutDeletion)
{
    window.open();
    EXPECT_EQ(master.getSlave(0), slave);
    // An id with no slave gives nullptr.
    EXPECT_EQ(master.getSlave(5), nullptr);
    EXPECT_EQ(master.getSlaveForContainer(slave->getContainer()), slave);
    // detachSlave returns the slave without deleting it, and the unique_ptr now deletes it; the
    // slave loses its container and the master has no slaves left.
    std::unique_ptr<GUIEditorSlave> detached(master.detachSlave(0));
    EXPECT_EQ(detached.get(), slave);
    EXPECT_EQ(master.getNumSlaves(), 0);
    EXPECT_EQ(slave->getContainer(), nullptr);
    window.idle();
    // A detached id cannot be removed again, and the call reports false.
    EXPECT_FALSE(master.removeSlave(0));
}

TEST(KnobModeTest, TheIndexSelectsTheKitsMode)
{
    // Indices 0, 1 and 2 select the three modes; the out-of-range indices 5 and -1 fall back to
    // kLinearMode.
    const struct
    {
        int32_t index;
        int32_t mode;
    } cases[] = {{0, kLinearMode}, {1, kCircularMode}, {2, kRelativCircularMode}, {5, kLinearMode}, {-1, kLinearMode}};
    EditorTestCore core;
    TestMaster master(&core, nullptr);
    for (const auto& c : cases)
    {
        master.setKnobModeIndex(c.index);
        EXPECT_EQ(master.getKnobMode(), c.mode) << c.index;
    }
}

// Records the container's calls to its listener.
class DragListener : public ControlListener
{
public:
    std::vector<std::string> calls;

protected:
    void onMouseDown(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("down"); }
    void onMouseUp(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("up"); }
    void onMouseMoved(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("moved"); }
    void onDragStarted(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("drag started"); }
    void onDragMoved(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("drag moved"); }
    void onDragEnded(ViewContainer*, CPoint&, const CButtonState&) override { calls.push_back("drag ended"); }
};

TEST(ViewContainerTest, APressInTheDragAreaBecomesADragThatMovesWithTheContainer)
{
    DragListener listener;
    // The arguments are left, top, right, bottom, so the container spans (10, 10) to (110, 110)
    // and reports to listener.
    auto* container = new ViewContainer(10, 10, 110, 110, &listener);
    container->setDragEnabled(true);
    // The drag area is given in container coordinates and reported in parent coordinates: (0, 0,
    // 100, 20) offset by (10, 10) gives (10, 10, 110, 30).
    container->setDragArea(CRect(0, 0, 100, 20)); // a title strip
    EXPECT_EQ(container->getDragArea(), CRect(10, 10, 110, 30));
    CPoint p(50, 15);
    // (50, 15) lies inside the strip, so the press is handled and starts a drag.
    EXPECT_EQ(container->onMouseDown(p, CButtonState(CButtonState::kLButton)), MouseResult::handled);
    EXPECT_TRUE(container->isDragging());
    p = CPoint(60, 18);
    container->onMouseMoved(p, CButtonState(CButtonState::kLButton));
    container->onMouseUp(p, CButtonState());
    EXPECT_FALSE(container->isDragging());
    // The listener hears each plain mouse event first, then the matching drag event.
    EXPECT_EQ(listener.calls,
              (std::vector<std::string> {"down", "drag started", "moved", "drag moved", "up", "drag ended"}));

    listener.calls.clear();
    p = CPoint(50, 60); // below the strip: the container's own behaviour (nothing there)
    // Outside the strip, the listener still hears the press, but no drag starts and no child takes
    // it, so the press is not handled.
    EXPECT_EQ(container->onMouseDown(p, CButtonState(CButtonState::kLButton)), MouseResult::notHandled);
    EXPECT_EQ(listener.calls, std::vector<std::string> {"down"});

    // The drag area follows the container: (0, 0, 100, 20) offset by (30, 40) gives (30, 40, 130,
    // 60).
    container->setViewSize(CRect(30, 40, 130, 140));
    EXPECT_EQ(container->getDragArea(), CRect(30, 40, 130, 60));
    container->forget();
}

TEST(PlainValueTest, APlainValueMapsBackThroughTheInverseOfTheSlicesCurve)
{
    for (int32_t curve : {CurveLinear, CurveSlowStart, CurveFastStart, CurveSteepMiddle, CurveFlatMiddle})
    {
        const GenericParameter<float> p(String("P"), ParameterRange(0.0f, 100.0f, curve), String(""), "%.1f", 0.5f);
        for (float v : {0.1f, 0.25f, 0.5f, 0.8f})
        {
            // Each value goes out through toPlain and back through normalisedOfPlain, and must
            // return within 1e-5 for every curve.
            const float plain = ParameterRange(0.0f, 100.0f, curve).toPlain(v);
            EXPECT_NEAR(AudioProcessorEditor::normalisedOfPlain(p, plain), v, 1e-5f) << curve << " " << v;
        }
        // The top of the range maps to exactly 1, and a plain value below the range is clamped to
        // 0.
        EXPECT_EQ(AudioProcessorEditor::normalisedOfPlain(p, 100.0f), 1.0f);
        EXPECT_EQ(AudioProcessorEditor::normalisedOfPlain(p, -5.0f), 0.0f);
    }
}

TEST_F(MasterSlaveTest, DirectAccessNamesWhatIsMissing)
{
    window.open();
    // Tag 2 has no binding in the slave's binder, and the message names the tag.
    const Result unbound = slave->setParameterValue(2, 0.5f, true);
    EXPECT_EQ(editortest::text(unbound.getMessage()), "Parameter binding not found for index: 2");
    // Binds tag 2 to parameter 10, the one whose value picked the routing earlier, which plain
    // access rejects as not continuous.
    slaveBinder.bindParameter(10, 2);
    const Result discrete = slave->setParameterPlainValue(2, 1.0f, false);
    EXPECT_EQ(editortest::text(discrete.getMessage()), "Parameter is not continuous");
    // On a 0 to 2 range, plain 1.5 is 1.5 / 2 = 0.75 normalised in the core, and it reads back as
    // 1.5.
    EXPECT_TRUE(slave->setParameterPlainValue(1, 1.5f, false).isOK()); // "Output level", 0 to 2
    EXPECT_FLOAT_EQ(core.getParameter(8)->getNormalisedValue(), 0.75f);
    EXPECT_FLOAT_EQ(slave->getParameterPlainValue(1), 1.5f);
    const Result key = slave->setMetadataValue(String("Skin"), Variant("Dark"), false);
    EXPECT_EQ(editortest::text(key.getMessage()), "Metadata binding not found for key: Skin");
    // For a bound tag, getParameter returns the core's own parameter object rather than a
    // placeholder.
    EXPECT_EQ(slave->getParameter(1), core.getParameter(8));
    // Removes the temporary binding so the slave's binder again holds only indices 0 and 8.
    slaveBinder.unbindParameter(10, 2);
}

} // namespace
} // namespace tarvex
