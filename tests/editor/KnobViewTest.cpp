/*
 * Tests ondel::Knob on its own. The tests cover default construction, the width of the box framing
 * the value text when the knob is disabled, and the colours of the disabled look. They also cover
 * disabling through a parent and a disabled value that follows its parameter, and they save a
 * sheet of enabled and disabled knobs at two scales. BoundKnob builds a knob as the editor does: a
 * look and feel, an attachment to a processor parameter, role metrics, and a size scaled from the
 * role's cell. Renders are compared exactly with sameImages, or by their lightest colour in a
 * region.
 */
#include "editor/KnobView.h"

#include "engine/OndelProcessor.h"
#include "engine/ParameterIds.h"
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/LayoutLookAndFeel.h"

#include "tests/kit/KitTestSupport.h"

namespace
{
using qx::theme::colour;
using kittest::lightest;

// Opaque background under every render; pixels outside the value box are compared against it.
const juce::Colour backdrop (0xff17181c);

/** A knob as the editor builds it: role, metrics of that role, bound to its parameter. */
struct BoundKnob
{
    // The look and feel goes on first, then the attachment, which sets the slider to the
    // parameter's current value, then the metrics and role; the height keeps the role cell's
    // aspect.
    BoundKnob (OndelProcessor& processor, const juce::String& id, const juce::String& caption, int role, int width)
        : knob (caption)
    {
        knob.setLookAndFeel (&lookAndFeel);
        knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processor.parameters, id, knob.slider);
        knob.baseMetrics = qx::knobMetricsForRole (role);
        knob.setRole (role);

        // Scale from design units to pixels, e.g. role 2 has a 64-unit cell, so width 128 gives s
        // = 2.
        const auto s = (float) width / knob.baseMetrics.cellWidth;
        knob.setSize (width, juce::roundToInt (knob.baseMetrics.cellHeight * s));
    }

    // Detaches the look and feel before the members are destroyed, so the knob no longer refers to
    // it.
    ~BoundKnob() { knob.setLookAndFeel (nullptr); }

    // Declared before knob, so it is built first and destroyed last.
    qx::layout::LookAndFeel lookAndFeel { colour (46) };
    ondel::Knob knob;
};

// Takes a value in the parameter's own units and converts it to 0..1 before notifying, so
// listeners such as a slider attachment follow it.
void setValue (OndelProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Different bounds count as different; otherwise every pixel must match exactly, with no
// tolerance.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

//==============================================================================
TEST (EditorKnob, ConstructionKeepsRoleOneMetricsAndNoBinding)
{
    // An unbound knob defaults to role 1, whose metrics have an 84-unit cell and a value row
    // starting at 70, and it has no attachment.
    ondel::Knob knob ("Cutoff");

    EXPECT_EQ (knob.label.getText(), "Cutoff");
    EXPECT_EQ ((int) knob.slider.getProperties()["qxKnobRole"], 1);
    EXPECT_EQ (knob.baseMetrics.cellWidth, 84.0f);
    EXPECT_EQ (knob.baseMetrics.valueTop, 70.0f);
    EXPECT_EQ (knob.attachment, nullptr);
}

TEST (EditorKnob, DisabledValueBoxIsAtLeast44UnitsAndAtMost4UnitsNarrowerThanTheKnob)
{
    // Each case gets its expected width from text width in the mono font at 11 times s, plus 10
    // times s of padding, clamped between 44 times s and the width less 4 times s.
    struct Case { int role, width; juce::String text; };
    // The cases cover short texts clamped up, texts that fit and long texts clamped down, for
    // roles 0, 1 and 2 and for role 2 at scales 1 and 2.
    const Case cases[] {
        { 2, 64, "1" },
        { 2, 64, "50.0 %" },
        { 2, 128, "50.0 %" },
        { 1, 84, "12.34 kHz" },
        { 2, 64, "a very long value text" },
        { 0, 56, "a very long value text" },
    };

    for (const auto& c : cases)
    {
        ondel::Knob knob ("Sensitivity");
        knob.baseMetrics = qx::knobMetricsForRole (c.role);
        knob.setRole (c.role);
        knob.setSize (c.width, 200);

        // For role 2 at width 128, s = 2, so the box is at least 88 and at most 120 pixels wide.
        const auto s = (float) c.width / knob.baseMetrics.cellWidth;
        const auto tw = qx::theme::textWidth (qx::theme::makeFont (qx::theme::monoTypeface(), 11.0f * s, 0), c.text);
        const auto expectedWidth = juce::jlimit (44.0f * s, (float) c.width - 4.0f * s, tw + 10.0f * s);
        const auto box = knob.getDisabledValueBox (c.text);

        EXPECT_FLOAT_EQ (box.getWidth(), expectedWidth) << c.text << " at " << c.width;
        EXPECT_GE (box.getWidth(), 44.0f * s - 0.001f);
        EXPECT_LE (box.getWidth(), (float) c.width - 4.0f * s + 0.001f);
        // The box is centred on the knob, and its top and height are the metrics' value row scaled
        // by s.
        EXPECT_FLOAT_EQ (box.getCentreX(), (float) c.width / 2.0f);
        EXPECT_FLOAT_EQ (box.getY(), s * knob.baseMetrics.valueTop);
        EXPECT_FLOAT_EQ (box.getHeight(), s * knob.baseMetrics.valueHeight);
    }

    // The three regimes all occur above.
    ondel::Knob knob ("x");
    // Role 2 at width 64 gives s = 1: "1" clamps up to 44, and the long text clamps down to 64 - 4
    // = 60.
    knob.baseMetrics = qx::knobMetricsForRole (2);
    knob.setSize (64, 76);
    EXPECT_FLOAT_EQ (knob.getDisabledValueBox ("1").getWidth(), 44.0f);
    EXPECT_FLOAT_EQ (knob.getDisabledValueBox ("a very long value text").getWidth(), 60.0f);
}

TEST (EditorKnob, DisabledLookMutesNameAndBoxesTheParametersValueText)
{
    OndelProcessor processor;
    // Set before the knob is built, so the attachment takes this value at construction.
    setValue (processor, ondel::ids::sensitivity, 0.5f);
    BoundKnob bound (processor, ondel::ids::sensitivity, "Sensitivity", 2, 128);   // s = 2
    auto& knob = bound.knob;

    const auto text = knob.slider.getTextFromValue (knob.slider.getValue());
    ASSERT_EQ (text, processor.parameters.getParameter (ondel::ids::sensitivity)->getText (0.5f, 64));

    const auto enabled = kittest::renderComponent (knob, backdrop);
    knob.setEnabled (false);
    const auto disabled = kittest::renderComponent (knob, backdrop);

    // Name: the kit draws it in entry 68, the disabled look in the muted entry 14.
    const auto labelArea = knob.label.getBounds();
    EXPECT_COLOUR_NEAR (lightest (enabled, labelArea), colour (68), 24);
    EXPECT_COLOUR_NEAR (lightest (disabled, labelArea), colour (14), 24);

    // Value: a dark screen box (entry 37) of the computed width, text in entry 14.
    const auto box = knob.getDisabledValueBox (text).toNearestInt();
    const auto inside = juce::Point<int> (box.getX() + 4, box.getCentreY() + 2);   // past the rim and the top shade
    EXPECT_COLOUR_NEAR (disabled.getPixelAt (inside.x, inside.y), colour (37), 6);
    EXPECT_COLOUR_NEAR (lightest (disabled, box), colour (14), 24);

    // Outside the box, left and right on the value row, the backdrop shows.
    const auto rowY = box.getCentreY();
    // Two pixels left of the box and one past its right edge lie outside it; a tolerance of 2
    // allows only rounding.
    EXPECT_COLOUR_NEAR (disabled.getPixelAt (box.getX() - 2, rowY), backdrop, 2);
    EXPECT_COLOUR_NEAR (disabled.getPixelAt (box.getRight() + 1, rowY), backdrop, 2);
}

TEST (EditorKnob, DisabledThroughAnAncestorAndRestoredWhenEnabled)
{
    OndelProcessor processor;
    BoundKnob bound (processor, ondel::ids::sensitivity, "Sensitivity", 2, 64);
    auto& knob = bound.knob;

    // Disabling the parent makes the knob report disabled too; the render must then change, and
    // match the render from disabling the knob itself.
    juce::Component parent;
    parent.setSize (200, 200);
    parent.addAndMakeVisible (knob);

    const auto before = kittest::renderComponent (knob, backdrop);

    parent.setEnabled (false);
    ASSERT_FALSE (knob.isEnabled());
    const auto viaParent = kittest::renderComponent (knob, backdrop);
    EXPECT_FALSE (sameImages (before, viaParent));

    parent.setEnabled (true);
    knob.setEnabled (false);
    EXPECT_TRUE (sameImages (viaParent, kittest::renderComponent (knob, backdrop)));

    knob.setEnabled (true);
    EXPECT_TRUE (sameImages (before, kittest::renderComponent (knob, backdrop)));

    // Detaches the knob from parent, which is declared after bound and so is destroyed first.
    parent.removeChildComponent (&knob);
}

TEST (EditorKnob, DisabledValueFollowsTheParameter)
{
    OndelProcessor processor;
    BoundKnob bound (processor, ondel::ids::cutoff, "Cutoff", 2, 64);
    auto& knob = bound.knob;
    // Disabled before either value change, so the boxed disabled text must follow the parameter.
    knob.setEnabled (false);

    // 20 and 12000 are in the cutoff's own units; setValue converts them to 0..1.
    setValue (processor, ondel::ids::cutoff, 20.0f);
    const auto lowText = knob.slider.getTextFromValue (knob.slider.getValue());
    const auto low = kittest::renderComponent (knob, backdrop);

    setValue (processor, ondel::ids::cutoff, 12000.0f);
    const auto highText = knob.slider.getTextFromValue (knob.slider.getValue());
    const auto high = kittest::renderComponent (knob, backdrop);

    EXPECT_NE (lowText, highText);
    // The slider's text equals the parameter's own current text, so the two format values alike.
    EXPECT_EQ (highText, processor.parameters.getParameter (ondel::ids::cutoff)->getCurrentValueAsText());
    EXPECT_FALSE (sameImages (low, high));
}

//==============================================================================
// Enabled and disabled knobs side by side, for a person to look at as well.
TEST (EditorKnobScreenshots, EnabledAndDisabledAtTwoScales)
{
    // Values set before the knobs are built, so each attachment shows them from the start.
    OndelProcessor processor;
    setValue (processor, ondel::ids::sensitivity, 0.72f);
    setValue (processor, ondel::ids::cutoff, 1800.0f);
    setValue (processor, ondel::ids::delayFeedback, 0.5f);

    struct KnobCase { const char* id; const char* caption; int role; };
    const KnobCase knobCases[] {
        { "sensitivity", "Sensitivity", 2 },
        { "cutoff", "Cutoff", 2 },
        { "delayFeedback", "Feedback", 1 },
    };

    for (float scale : { 1.0f, 2.0f })
    {
        std::vector<std::unique_ptr<BoundKnob>> knobs;
        // width starts at the 10-pixel left margin; each knob then adds two renders, each followed
        // by a 10-pixel gap.
        int width = 10, height = 0;

        for (const auto& sp : knobCases)
        {
            // Pixel width is the role's cell width times the scale, e.g. role 2 at scale 2 gives
            // 128.
            const auto cell = qx::knobMetricsForRole (sp.role).cellWidth;
            knobs.push_back (std::make_unique<BoundKnob> (processor, sp.id, sp.caption, sp.role,
                                                          juce::roundToInt (cell * scale)));
            width += 2 * (knobs.back()->knob.getWidth() + 10);
            height = juce::jmax (height, knobs.back()->knob.getHeight());
        }

        // The 20 extra rows give 10-pixel margins above and below the renders.
        auto sheet = kittest::blankImage (width, height + 20, backdrop);
        juce::Graphics g (sheet);
        int x = 10;

        for (auto& k : knobs)
        {
            auto& knob = k->knob;
            SCOPED_TRACE (knob.label.getText() + " x" + juce::String (scale));
            juce::Image renders[2];

            for (bool enabled : { true, false })
            {
                knob.setEnabled (enabled);
                // Index 0 holds the enabled render and index 1 the disabled one, each drawn at the
                // running x.
                renders[enabled ? 0 : 1] = kittest::renderComponent (knob, backdrop);
                g.drawImageAt (renders[enabled ? 0 : 1], x, 10);
                x += knob.getWidth() + 10;
            }

            // Disabled: the knob composited at 45 % over the backdrop, the name muted.
            const auto sum = [] (juce::Colour c) { return (int) c.getRed() + (int) c.getGreen() + (int) c.getBlue(); };
            // The disabled knob's lightest colour must sum to under 60 % of the enabled one's,
            // which the 45 % composite meets.
            EXPECT_LT (sum (lightest (renders[1], knob.slider.getBounds())), 0.6 * sum (lightest (renders[0], knob.slider.getBounds())));
            EXPECT_COLOUR_NEAR (lightest (renders[0], knob.label.getBounds()), colour (68), 24);
            EXPECT_COLOUR_NEAR (lightest (renders[1], knob.label.getBounds()), colour (14), 24);
        }

        // Scales 1 and 2 give names ending in -x1 and -x2.
        kittest::saveScreenshot (sheet, "editor-knob-disabled-x" + juce::String ((int) scale));
    }
}

} // namespace
