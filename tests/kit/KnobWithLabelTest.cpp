/*
 * Tests `KnobWithLabel`, a component that holds a rotary slider and a hidden caption label. It
 * lays both out from its role's metrics scaled by its width, switches to a compact form when its
 * height cannot hold the value row, and shows the vary range in the value text during an alt-drag.
 * Painting tests go through `renderScaled` with the kit's look-and-feel set on the component and
 * cleared afterwards. `KitKnobScreenshots` builds one parameter host and vary model, and each
 * `shoot` creates a fresh knob bound to that model, pushes vary amount and live offset through the
 * slider's timer poll, then renders and saves the cell.
 */
#include "kit/Colours.h"
#include "kit/KnobWithLabel.h"
#include "kit/LookAndFeel.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/WidgetTestSupport.h"

namespace
{
using qx::theme::colour;
using widgettest::mouseEvent;

const juce::Colour panel (0xff17181c);

// Same as the knob fixture's render, but for any component at its current size.
juce::Image renderScaled (juce::Component& c, float scale)
{
    auto image = kittest::blankImage (juce::roundToInt ((float) c.getWidth() * scale),
                                      juce::roundToInt ((float) c.getHeight() * scale), panel);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, true);
    return image;
}

//==============================================================================
TEST (KitKnobWithLabel, ConstructionSetsUpSliderAndHiddenLabel)
{
    // The caption becomes both the slider's name and the label's text.
    qx::KnobWithLabel knob ("Cutoff");

    EXPECT_EQ (knob.slider.getName(), "Cutoff");
    EXPECT_EQ (knob.label.getText(), "Cutoff");
    EXPECT_TRUE (knob.slider.isVisible());
    EXPECT_FALSE (knob.label.isVisible());
    EXPECT_EQ (knob.label.getParentComponent(), &knob);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);

    // Role 1 by default.
    EXPECT_EQ ((int) knob.slider.getProperties()["qxKnobRole"], 1);
    // Role 1's diameter from the metrics table.
    EXPECT_EQ (knob.getMetrics().diameter, 46.0f);
    EXPECT_TRUE (knob.slider.getWantsKeyboardFocus());
    EXPECT_TRUE (knob.slider.getMouseClickGrabsKeyboardFocus());
}

// s = width / cellWidth. Role 2 at 128 gives s = 2: diameter 34 x 2 = 68, left (128 - 68) / 2 =
// 30, top 3 x 2 = 6, label at 40 x 2 = 80 with height 14 x 2 = 28. Role 1 at 42 gives s = 0.5:
// left 9.5 rounds to 10 and label top 26.5 rounds to 26. Role 7 uses the role-0 cell of 112, so s
// = 0.5 and the label top 33.5 rounds to 34.
TEST (KitKnobWithLabel, ResizedCentresTheKnobFromTheRoleMetrics)
{
    struct Case { int role, width; juce::Rectangle<int> knob, label; };
    const Case cases[] {
        { 2, 128, { 30, 6, 68, 68 },  { 0, 80, 128, 28 } },   // s = 2
        { 0, 112, { 26, 4, 60, 60 },  { 0, 67, 112, 14 } },   // s = 1
        { 1, 84,  { 19, 4, 46, 46 },  { 0, 53, 84, 14 } },
        { 1, 42,  { 10, 2, 23, 23 },  { 0, 26, 42, 7 } },     // s = 0.5; halves round to even
        { 7, 56,  { 13, 2, 30, 30 },  { 0, 34, 56, 7 } },     // unknown role: large metrics
    };

    for (const auto& c : cases)
    {
        qx::KnobWithLabel knob ("Drive");
        knob.setRole (c.role);
        knob.setSize (c.width, 100);

        EXPECT_EQ ((int) knob.slider.getProperties()["qxKnobRole"], c.role);
        EXPECT_EQ (knob.slider.getBounds(), c.knob) << "role " << c.role << " width " << c.width;
        EXPECT_EQ (knob.label.getBounds(), c.label) << "role " << c.role << " width " << c.width;
    }
}

// Role 1 with s = width / 84; the full form needs (valueTop + valueHeight) x s - 0.5 of height. At
// width 42 that is 87 x 0.5 - 0.5 = 43, so 43 stays full and 42 goes compact. At width 84 it is
// 86.5, so 90 stays full and 86 goes compact. A height of 0 keeps the full form.
TEST (KitKnobWithLabel, CompactFormWhenTheValueRowDoesNotFit)
{
    struct Case { int width, height; bool compact; };
    const Case cases[] {
        { 42, 50, false },   // role 1 at s = 0.5 needs (70 + 17) x 0.5 - 0.5 = 43
        { 42, 43, false },
        { 42, 42, true },
        { 42, 40, true },
        { 84, 90, false },
        { 84, 86, true },
        { 42, 0, false },    // no height yet: the full form
    };

    for (const auto& c : cases)
    {
        qx::KnobWithLabel knob ("Drive");
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.usesCompactForm(), c.compact) << c.width << " x " << c.height;
    }
}

TEST (KitKnobWithLabel, ValueRowShowsTheVaryRangeWhileItIsEdited)
{
    widgettest::ParameterHost host;
    host.add<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff", 0.0f, 1.0f, 0.5f);
    qx::vary::Model model;
    // The host holds one parameter, which the test addresses as index 0 of the model's arrays.
    model.rebuildParameterList (host);

    qx::KnobWithLabel knob ("Cutoff");
    knob.setSize (84, 90);
    knob.slider.setRange (0.0, 1.0);
    knob.slider.setValue (0.5);
    knob.slider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 1) + " %"; };
    // Binds the slider to the model's "cutoff" entry; the empty last argument passes no options.
    qx::vary::bind (knob.slider, model, "cutoff", {});

    EXPECT_EQ (knob.getValueText(), "50.0 %");

    // A vary amount is stored before the drag, so the edit starts from a non-zero range.
    model.amounts[0].store (0.1f);
    auto& s = knob.slider;
    // Alt is held for both the press at y = 100 and the 60 px upward drag, making this a vary edit
    // and not a value change.
    s.mouseDown (mouseEvent (s, { 20.0f, 100.0f }, widgettest::alt(), 1, { 20.0f, 100.0f }));
    s.mouseDrag (mouseEvent (s, { 20.0f, 40.0f }, widgettest::alt(), 1, { 20.0f, 100.0f }));

    EXPECT_EQ (knob.getValueText(), juce::String (juce::CharPointer_UTF8 ("Vary \xc2\xb1" "25 %")));

    // On release without modifiers the value text returns to the formatted value.
    s.mouseUp (mouseEvent (s, { 20.0f, 40.0f }, juce::ModifierKeys()));
    EXPECT_EQ (knob.getValueText(), "50.0 %");
}

// Rendered at scale 2: the knob ends at 4 + 46 = 50, so the scan starts at row 2 x 51. The
// caption's ink must lie within rows 106 to 134, centred on x = 84 (half of 168), and its
// brightest pixel must match entry 68 at 0.8 alpha over the panel.
TEST (KitKnobWithLabel, CompactFormDrawsTheCaptionAloneInTheLabelRow)
{
    // Role 1 needs 87 design pixels for its value row: 80 leave the caption only.
    qx::LookAndFeel lnf { colour (46) };
    qx::KnobWithLabel knob ("Cutoff");
    knob.setLookAndFeel (&lnf);
    knob.setSize (84, 80);
    knob.slider.setRange (0.0, 1.0);
    knob.slider.setValue (0.5);
    ASSERT_TRUE (knob.usesCompactForm());

    const auto image = renderScaled (knob, 2.0f);
    kittest::saveScreenshot (image, "knob-role1-compact");
    knob.setLookAndFeel (nullptr);

    // Everything below the knob (which ends at 50): the caption's ink, lit only inside
    // the label row (53 to 67), centred, in entry 68 at 0.8 where its stems cover whole pixels.
    juce::Rectangle<int> ink;
    auto brightest = panel;

    for (int y = 2 * 51; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            // Grows `ink` to the bounding box of every pixel more than 8 away from the panel.
            if (kittest::colourDistance (c, panel) > 8)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

            if (c.getPerceivedBrightness() > brightest.getPerceivedBrightness())
                brightest = c;
        }

    ASSERT_FALSE (ink.isEmpty());
    EXPECT_GE (ink.getY(), 2 * 53);
    EXPECT_LE (ink.getBottom(), 2 * 67);
    EXPECT_NEAR (ink.getCentreX(), 84, 2);
    EXPECT_COLOUR_NEAR (brightest, kittest::over (panel, colour (68).withAlpha (0.8f)), 3);
}

//==============================================================================
/** Knob cells at each role, plain and with a vary band, saved for a look. */
struct KitKnobScreenshots : public ::testing::Test
{
    // The model is built once from a host with a single cutoff parameter; every `shoot` binds its
    // new knob to that entry.
    KitKnobScreenshots()
    {
        host.add<juce::AudioParameterFloat> (juce::ParameterID { "cutoff", 1 }, "Cutoff", 0.0f, 1.0f, 0.5f);
        model.rebuildParameterList (host);
    }

    /** A cell of the role's design size at scale 2, through the kit's look-and-feel. */
    juce::Image shoot (int role, float vary, float live, const juce::String& name,
                       float scale = 2.0f, bool enabled = true)
    {
        qx::KnobWithLabel knob ("Cutoff");
        knob.setLookAndFeel (&lnf);
        knob.setRole (role);
        const auto m = qx::knobMetricsForRole (role);
        // The cell gets the role's design size and is rendered at `scale`, 2 by default.
        knob.setSize ((int) m.cellWidth, (int) m.cellHeight);

        knob.slider.setRange (20.0, 20000.0);
        // The skew puts 1000 Hz at the middle of the sweep, and the double-click default of 1000
        // matches it.
        knob.slider.setSkewFactorFromMidPoint (1000.0);
        knob.slider.setDoubleClickReturnValue (true, 1000.0);
        knob.slider.setValue (2400.0);
        knob.slider.textFromValueFunction = [] (double v)
        {
            // For example, 2400 becomes "2.40 kHz" and 500 becomes "500 Hz".
            return v >= 1000.0 ? juce::String (v / 1000.0, 2) + " kHz" : juce::String (juce::roundToInt (v)) + " Hz";
        };

        qx::vary::bind (knob.slider, model, "cutoff", {});
        model.amounts[0].store (vary);
        model.latestOffsets[0].store (live);
        knob.slider.timerCallback();   // the poll hands both to the renderer
        // Enablement is set after the poll, so a disabled knob still carries the band values.
        knob.setEnabled (enabled);

        auto image = renderScaled (knob, scale);
        kittest::saveScreenshot (image, name);
        knob.setLookAndFeel (nullptr);
        return image;
    }

    static int greenPixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Green must lead red and blue by more than 20, slightly stricter than the knob
                // tests' 15.
                n += ((int) c.getGreen() > (int) c.getRed() + 20 && (int) c.getGreen() > (int) c.getBlue() + 20) ? 1 : 0;
            }
        return n;
    }

    widgettest::ParameterHost host;
    qx::vary::Model model;
    qx::LookAndFeel lnf { colour (46) };
};

TEST_F (KitKnobScreenshots, RolesWithAndWithoutVaryBand)
{
    for (int role = 0; role < 3; ++role)
    {
        const auto plain = shoot (role, 0.0f, 0.0f, "knob-role" + juce::String (role));
        const auto varied = shoot (role, 0.18f, 0.6f, "knob-role" + juce::String (role) + "-vary");

        EXPECT_EQ (greenPixels (plain), 0) << role;
        // A band of 0.18 around the value must give more than 40 green pixels at every role, and a
        // plain knob none.
        EXPECT_GT (greenPixels (varied), 40) << role;

        // The knob sits in the top part of the cell, centred; below it the caption and value row.
        const auto m = qx::knobMetricsForRole (role);
        // At scale 2 the cell is 2 x cellWidth wide, so its centre x is cellWidth; cy doubles the
        // knob's design centre, giving 2 x (4 + 30) = 68 for role 0. Column 2 at that row must be
        // empty panel.
        const auto cx = juce::roundToInt (m.cellWidth), cy = juce::roundToInt (2.0f * (m.knobTop + m.diameter / 2.0f));
        EXPECT_GT (kittest::colourDistance (plain.getPixelAt (cx, cy), panel), 0) << role;
        EXPECT_EQ (plain.getPixelAt (2, cy), panel) << role;
    }

    // Close-ups, and a disabled knob with a band.
    shoot (0, 0.0f, 0.0f, "knob-role0-x4", 4.0f);
    shoot (0, 0.3f, -0.8f, "knob-role0-vary-x4", 4.0f);
    shoot (1, 0.18f, 0.6f, "knob-role1-vary-disabled", 2.0f, false);
}
} // namespace
