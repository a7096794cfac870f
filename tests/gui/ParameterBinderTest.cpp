/*
 * Checks ParameterBinder's two-way maps between parameter index and control tag, and between
 * metadata key and control key. It also checks the fixed tables of the two product binders.
 * expectExactly asserts that a binder holds exactly the listed pairs, looked up both ways with and
 * without a fallback. Other tests cover the singletons, how indices 0 to 11 are split between the
 * two product binders, unbinding, growth to 100 bindings, and keys without text.
 */
#include "gui/GUIWrapperParameterBinder.h"
#include "gui/ParameterBinder.h"
#include "product/editor/TarvexParameterBinder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvex {
namespace {

using Bindings = std::vector<std::pair<int32_t, int32_t>>; // parameter index, tag

// Pairs of parameter index and tag, in the same order as Bindings.
const Bindings wrapperBindings = {{0, 0}, {8, 1}, {9, 2}, {10, 3}};
const Bindings panelBindings = {{11, 0}, {1, 1}, {7, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}};

void expectExactly(const ParameterBinder& binder, const Bindings& bindings)
{
    // An equal count, together with the per-pair checks below, rules out any extra binding;
    // metadata must be empty.
    EXPECT_EQ(binder.getNumParameterBindings(), static_cast<int32_t>(bindings.size()));
    EXPECT_EQ(binder.getNumMetadataBindings(), 0);
    for (const auto& [index, tag] : bindings)
    {
        EXPECT_TRUE(binder.isParameterBound(index)) << index;
        EXPECT_TRUE(binder.isTagBound(tag)) << tag;
        EXPECT_EQ(binder.getTag(index), tag) << index;
        EXPECT_EQ(binder.getParameterIndex(tag), index) << tag;
        // When a key is bound, the fallback -7 is ignored.
        EXPECT_EQ(binder.getTag(index, -7), tag) << index;
        EXPECT_EQ(binder.getParameterIndex(tag, -7), index) << tag;
    }
}

TEST(GUIWrapperParameterBinder, BindsTheWrapperControls)
{
    // getInstance returns a shared instance by reference; the tests below only read it.
    const GUIWrapperParameterBinder& binder = GUIWrapperParameterBinder::getInstance();
    expectExactly(binder, wrapperBindings);
    EXPECT_TRUE(binder.isTagBound(2));
    EXPECT_FALSE(binder.isTagBound(4));
    EXPECT_EQ(binder.getParameterIndex(3), 10);
    // Command tags of the wrapper bar are never bound.
    EXPECT_FALSE(binder.isTagBound(6000));
    // An unbound tag gives back the caller's fallback, -1 here.
    EXPECT_EQ(binder.getParameterIndex(6000, -1), -1);
}

TEST(TarvexParameterBinder, BindsThePanelControls)
{
    const TarvexParameterBinder& binder = TarvexParameterBinder::getInstance();
    expectExactly(binder, panelBindings);
    // Index 9 belongs to the wrapper binder, so the panel binder returns the fallback.
    EXPECT_EQ(binder.getTag(9, -1), -1);
    EXPECT_EQ(binder.getTag(11), 0);
    EXPECT_FALSE(binder.isTagBound(8));
}

TEST(ProductBinders, EveryProductParameterIsBoundInExactlyOneBinder)
{
    const ParameterBinder& wrapper = GUIWrapperParameterBinder::getInstance();
    const ParameterBinder& panel = TarvexParameterBinder::getInstance();
    // Comparing the two booleans with EXPECT_NE demands that exactly one of the two binders binds
    // each index 0 to 11.
    for (int32_t index = 0; index < 12; ++index)
        EXPECT_NE(wrapper.isParameterBound(index), panel.isParameterBound(index)) << index;
    EXPECT_FALSE(wrapper.isParameterBound(12)); // "Reserved" has no control
    EXPECT_FALSE(panel.isParameterBound(12));
}

TEST(ParameterBinder, PlainLookupOfAnUnboundKeyGivesNoIndex)
{
    // Built directly rather than through getInstance; without a fallback, an unbound index (9),
    // tag (11, while panel tags run 0 to 7) or negative key gives ParameterBinder::unbound.
    const TarvexParameterBinder binder;
    EXPECT_EQ(binder.getTag(9), ParameterBinder::unbound);
    EXPECT_EQ(binder.getParameterIndex(11), ParameterBinder::unbound);
    EXPECT_EQ(binder.getTag(-3), ParameterBinder::unbound);
}

TEST(ParameterBinder, UnbindingRemovesBothDirectionsOfOneBindingOnly)
{
    GUIWrapperParameterBinder binder;
    // Removes index 8 and tag 1 together, and leaves the other three wrapper pairs intact.
    binder.unbindParameter(8, 1);
    EXPECT_FALSE(binder.isParameterBound(8));
    EXPECT_FALSE(binder.isTagBound(1));
    expectExactly(binder, {{0, 0}, {9, 2}, {10, 3}});

    // Removing a pair that is already gone, or one that was never bound, leaves the count at 3.
    binder.unbindParameter(8, 1); // already gone
    binder.unbindParameter(40, 40);
    EXPECT_EQ(binder.getNumParameterBindings(), 3);

    // Rebinding the same pair restores the full wrapper table.
    binder.bindParameter(8, 1);
    expectExactly(binder, wrapperBindings);
}

TEST(ParameterBinder, ManyBindingsSurviveTheTablesGrowing)
{
    ParameterBinder binder;
    // Tags run from 1000 down to 901, so all 100 indices and all 100 tags are distinct.
    for (int32_t i = 0; i < 100; ++i)
        binder.bindParameter(i, 1000 - i);
    EXPECT_EQ(binder.getNumParameterBindings(), 100);
    for (int32_t i = 0; i < 100; ++i)
    {
        EXPECT_EQ(binder.getTag(i), 1000 - i);
        EXPECT_EQ(binder.getParameterIndex(1000 - i), i);
    }
}

TEST(ParameterBinder, MetadataKeysBindBothWays)
{
    ParameterBinder binder;
    // Binds a metadata key to a control key, which can then be looked up from either side.
    binder.bindMetadata("bankName", "BANK_LABEL");
    EXPECT_EQ(binder.getNumMetadataBindings(), 1);
    EXPECT_TRUE(binder.isMetadataBound("bankName"));
    EXPECT_TRUE(binder.isControlKeyBound("BANK_LABEL"));
    EXPECT_EQ(binder.getControlKey("bankName").toStdString(), "BANK_LABEL");
    EXPECT_EQ(binder.getMetadataKey("BANK_LABEL").toStdString(), "bankName");

    const String fallback("none");
    // The fallback comes back by reference, so it is the caller's object at the same address.
    EXPECT_EQ(&binder.getControlKey("other", fallback), &fallback);
    EXPECT_EQ(&binder.getMetadataKey("other", fallback), &fallback);
    // Without a fallback, an unbound key gives an empty string.
    EXPECT_TRUE(binder.getControlKey("other").isEmpty());

    binder.unbindMetadata("bankName", "BANK_LABEL");
    EXPECT_EQ(binder.getNumMetadataBindings(), 0);
    EXPECT_FALSE(binder.isMetadataBound("bankName"));
    EXPECT_FALSE(binder.isControlKeyBound("BANK_LABEL"));
}

TEST(ParameterBinder, KeysWithoutTextAreNeverBound)
{
    ParameterBinder binder;
    // An empty key on either side is ignored, so no binding is stored.
    binder.bindMetadata(String(), "X");
    binder.bindMetadata("key", String());
    EXPECT_EQ(binder.getNumMetadataBindings(), 0);
    EXPECT_FALSE(binder.isMetadataBound(String()));
    EXPECT_FALSE(binder.isControlKeyBound(String()));
    EXPECT_TRUE(binder.getControlKey(String()).isEmpty());
    // Unbinding empty keys must pass without effect.
    binder.unbindMetadata(String(), String());
}

} // namespace
} // namespace tarvex
