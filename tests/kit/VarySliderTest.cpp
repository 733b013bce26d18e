/*
 * Tests how a VarySlider binds to a vary::Model parameter and edits that parameter's vary amount
 * instead of the slider value. Alt-drag changes the amount at 400 px per unit (a fifth of that
 * with Shift), clamped to 0..0.5. Alt double-click clears the amount, and a disabled knob or
 * parent ignores both gestures. rangeSetter keeps model.activeCount right when an amount crosses
 * zero. A 66 ms timer copies the amount and the latest offset into the qxVaryRange and qxVaryLive
 * properties. The fixture builds one host and model, binds the slider to "cutoff", and counts
 * onChange calls. Bool, choice and unknown ids leave a slider unbound, with the framework's own
 * behaviour.
 */
#include "kit/VarySlider.h"

#include "tests/kit/WidgetTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using widgettest::mouseEvent;

/** A model over a processor with a float, a switch and a choice parameter, and
    a slider bound to the float one. */
struct KitVarySliderBound : public ::testing::Test
{
    // bind looks the id up in the model, so the model's parameter list is rebuilt from the host
    // first.
    KitVarySliderBound()
    {
        host.add<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff", 0.0f, 1.0f, 0.5f);
        host.add<juce::AudioParameterBool> (juce::ParameterID { "loop", 1 }, "Loop", false);
        host.add<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "A", "B" }, 0);
        host.add<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "Drive", 0.0f, 1.0f, 0.0f);
        model.rebuildParameterList (host);

        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (0.0, 1.0);
        // A known value of 0.4 lets each test check that vary gestures leave the value alone.
        slider.setValue (0.4);
        slider.setSize (60, 60);
        qx::vary::bind (slider, model, "cutoff", [this] { ++changes; });
    }

    // A reference into the model's per-parameter amounts, shared with the slider once it is bound.
    std::atomic<float>& amount()  { return model.amounts[model.indexOfParameter ("cutoff")]; }

    /** An Alt-drag from y = 100 to the given y, with or without Shift. */
    void varyDrag (float toY, bool shift = false)
    {
        // The press is always at y = 100 with the same mouse-down position, so the drag distance
        // is 100 − toY pixels. Upward drags raise the amount.
        const auto mods = shift ? widgettest::altShift() : widgettest::alt();
        slider.mouseDown (mouseEvent (slider, { 30.0f, 100.0f }, mods, 1, { 30.0f, 100.0f }));
        slider.mouseDrag (mouseEvent (slider, { 30.0f, toY }, mods, 1, { 30.0f, 100.0f }));
    }

    void release()
    {
        // Releasing with no modifiers ends the gesture; a bound slider reports the change through
        // its callback here.
        slider.mouseUp (mouseEvent (slider, { 30.0f, 0.0f }, juce::ModifierKeys()));
    }

    widgettest::ParameterHost host;
    qx::vary::Model model;
    qx::VarySlider slider;
    int changes = 0;
};

//==============================================================================
TEST_F (KitVarySliderBound, AltDragSetsTheRangeAtFourHundredPixelsPerUnit)
{
    // Worked numbers: 0.1 + 100/400 = 0.35. With Shift, 0.1 + 100/2000 = 0.15. Going down, 0.1 −
    // 300/400 is clamped to 0. Going far up, 0.1 + 1000/400 is clamped to 0.5. The last case gives
    // 0.3 − 20/400 = 0.25.
    struct Case { float start, toY; bool shift; float expected; };
    const Case cases[] {
        { 0.1f, 0.0f,    false, 0.35f },   // 100 px up
        { 0.1f, 0.0f,    true,  0.15f },   // Shift: a fifth of the speed
        { 0.1f, 400.0f,  false, 0.0f },    // 300 px down: clamped at 0
        { 0.1f, -900.0f, false, 0.5f },    // far up: clamped at 0.5
        { 0.3f, 120.0f,  false, 0.25f },
    };

    for (const auto& c : cases)
    {
        amount().store (c.start);
        varyDrag (c.toY, c.shift);

        EXPECT_TRUE (slider.isVarying());
        EXPECT_NEAR (amount().load(), c.expected, 1.0e-6f) << c.start << " to y " << c.toY;
        // The amount is mirrored into the qxVaryRange property during the drag, not only by the
        // timer.
        EXPECT_NEAR ((double) slider.getProperties()["qxVaryRange"], c.expected, 1.0e-6) << c.toY;
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.4);   // the value is not touched

        const auto before = changes;
        release();
        EXPECT_FALSE (slider.isVarying());
        // Exactly one onChange per released vary gesture.
        EXPECT_EQ (changes, before + 1);
    }
}

TEST_F (KitVarySliderBound, PlainDragMovesTheValueNotTheRange)
{
    // A plain upward drag moves the value above 0.4, leaves the amount at 0.2 and does not call
    // onChange.
    amount().store (0.2f);
    slider.mouseDown (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::plainButton(), 1, { 30.0f, 30.0f }));
    slider.mouseDrag (mouseEvent (slider, { 30.0f, 0.0f }, widgettest::plainButton(), 1, { 30.0f, 30.0f }));
    release();

    EXPECT_FALSE (slider.isVarying());
    EXPECT_GT (slider.getValue(), 0.4);
    EXPECT_FLOAT_EQ (amount().load(), 0.2f);
    EXPECT_EQ (changes, 0);
}

TEST_F (KitVarySliderBound, AltDoubleClickClearsTheRangeAndKeepsTheValue)
{
    // A distinct double-click value of 0.9 makes a plain double-click observable, and
    // updateActiveCount makes the count 1 before the clear has to bring it back to 0.
    slider.setDoubleClickReturnValue (true, 0.9);
    amount().store (0.3f);
    model.updateActiveCount();

    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::alt(), 2));

    EXPECT_EQ (amount().load(), 0.0f);
    EXPECT_EQ ((double) slider.getProperties()["qxVaryRange"], 0.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.4);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (model.activeCount.load(), 0);

    // Without Alt the slider returns to its double-click value.
    amount().store (0.3f);
    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::plainButton(), 2));
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.9);
    EXPECT_FLOAT_EQ (amount().load(), 0.3f);
}

// Neither gesture reaches the model, and the property is never created.
TEST_F (KitVarySliderBound, DisabledKnobIgnoresBothVaryGestures)
{
    amount().store (0.2f);
    slider.setEnabled (false);

    varyDrag (0.0f);
    EXPECT_FALSE (slider.isVarying());
    release();

    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::alt(), 2));

    EXPECT_FLOAT_EQ (amount().load(), 0.2f);
    EXPECT_FALSE (slider.getProperties().contains ("qxVaryRange"));
    EXPECT_EQ (changes, 0);

    // A disabled parent counts too.
    juce::Component parent;
    slider.setEnabled (true);
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    slider.mouseDoubleClick (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::alt(), 2));
    EXPECT_FLOAT_EQ (amount().load(), 0.2f);
    parent.removeChildComponent (&slider);
}

// rangeSetter clamps to 0..0.5 and recounts active parameters only when an amount moves from zero
// to above zero or back.
TEST_F (KitVarySliderBound, RangeSetterClampsAndKeepsTheActiveCount)
{
    EXPECT_EQ (model.activeCount.load(), 0);

    slider.rangeSetter (0.01f);
    EXPECT_EQ (model.activeCount.load(), 1);

    // 0.2 to 0.3 stays above zero: no recount (a stale count shows that).
    slider.rangeSetter (0.2f);
    // A stale count of 7 would be overwritten by any recount, so it proves that none happened.
    model.activeCount.store (7);
    slider.rangeSetter (0.3f);
    EXPECT_EQ (model.activeCount.load(), 7);

    // Restores the true count before testing the crossing back to zero.
    model.updateActiveCount();
    slider.rangeSetter (0.0f);
    EXPECT_EQ (model.activeCount.load(), 0);

    // 0.9 is clamped to 0.5.
    slider.rangeSetter (0.9f);
    EXPECT_FLOAT_EQ (amount().load(), 0.5f);
    EXPECT_EQ (model.activeCount.load(), 1);

    slider.rangeSetter (-1.0f);
    EXPECT_EQ (amount().load(), 0.0f);
    EXPECT_EQ (model.activeCount.load(), 0);

    // Two knobs: the count follows both.
    qx::VarySlider other;
    qx::vary::bind (other, model, "drive", {});
    slider.rangeSetter (0.1f);
    other.rangeSetter (0.1f);
    EXPECT_EQ (model.activeCount.load(), 2);
    other.rangeSetter (0.0f);
    EXPECT_EQ (model.activeCount.load(), 1);
}

TEST_F (KitVarySliderBound, RangeSetterIgnoresASlotThatLostItsParameter)
{
    // The reference is taken before the slot is cleared, so the amount can still be read
    // afterwards.
    auto& cutoff = amount();
    model.parameters[(size_t) model.indexOfParameter ("cutoff")] = nullptr;

    slider.rangeSetter (0.3f);
    EXPECT_EQ (cutoff.load(), 0.0f);
    EXPECT_EQ (model.activeCount.load(), 0);
}

// bind starts the polling timer, at 66 ms, for a bound slider.
TEST_F (KitVarySliderBound, PollMirrorsRangeAndOffsetIntoProperties)
{
    EXPECT_TRUE (slider.isTimerRunning());
    EXPECT_EQ (slider.getTimerInterval(), 66);

    amount().store (0.25f);
    model.latestOffsets[model.indexOfParameter ("cutoff")].store (-0.5f);
    slider.timerCallback();

    EXPECT_DOUBLE_EQ ((double) slider.getProperties()["qxVaryRange"], 0.25);
    EXPECT_DOUBLE_EQ ((double) slider.getProperties()["qxVaryLive"], -0.5);

    // Only the offset changes: both are stored again.
    model.latestOffsets[model.indexOfParameter ("cutoff")].store (0.75f);
    slider.timerCallback();
    EXPECT_DOUBLE_EQ ((double) slider.getProperties()["qxVaryLive"], 0.75);

    // A NaN offset counts as a change and is stored.
    model.latestOffsets[model.indexOfParameter ("cutoff")].store (std::numeric_limits<float>::quiet_NaN());
    slider.timerCallback();
    EXPECT_TRUE (std::isnan ((double) slider.getProperties()["qxVaryLive"]));
}

TEST_F (KitVarySliderBound, OnChangeMayBeEmpty)
{
    qx::VarySlider other;
    other.setSize (60, 60);
    qx::vary::bind (other, model, "drive", {});
    ASSERT_TRUE (other.isBound());

    // A 40 px upward Alt-drag gives 40/400 = 0.1, and the release must cope with an empty
    // callback.
    other.mouseDown (mouseEvent (other, { 30.0f, 100.0f }, widgettest::alt(), 1, { 30.0f, 100.0f }));
    other.mouseDrag (mouseEvent (other, { 30.0f, 60.0f }, widgettest::alt(), 1, { 30.0f, 100.0f }));
    other.mouseUp (mouseEvent (other, { 30.0f, 60.0f }, juce::ModifierKeys()));

    EXPECT_NEAR (model.amounts[model.indexOfParameter ("drive")].load(), 0.1f, 1.0e-6f);
}

TEST (KitVarySlider, UnknownSwitchAndChoiceIdsLeaveTheSliderUnbound)
{
    widgettest::ParameterHost host;
    host.add<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff", 0.0f, 1.0f, 0.5f);
    host.add<juce::AudioParameterBool> (juce::ParameterID { "loop", 1 }, "Loop", false);
    host.add<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "A", "B" }, 0);
    qx::vary::Model model;
    model.rebuildParameterList (host);

    // Only float parameters can be bound; a bool, a choice and an id missing from the model all
    // leave the slider unbound.
    for (const auto* id : { "loop", "mode", "nonsense" })
    {
        qx::VarySlider slider;
        slider.setRange (0.0, 1.0);
        slider.setValue (0.4);
        // Double-click return is set to 0.0 so that the framework's Alt-click reset shows up as a
        // value change.
        slider.setDoubleClickReturnValue (true, 0.0);
        slider.setSize (60, 60);
        qx::vary::bind (slider, model, id, {});

        EXPECT_FALSE (slider.isBound()) << id;
        EXPECT_FALSE (slider.isTimerRunning()) << id;

        // Alt-click is the framework's own again: back to the double-click value.
        slider.mouseDown (mouseEvent (slider, { 30.0f, 30.0f }, widgettest::alt(), 1, { 30.0f, 30.0f }));
        EXPECT_FALSE (slider.isVarying()) << id;
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.0) << id;
        slider.mouseUp (mouseEvent (slider, { 30.0f, 30.0f }, juce::ModifierKeys()));
    }
}
} // namespace
