/*
 * Checks the kit look-and-feel's switches, combo boxes, sliders, labels and popup-menu background
 * in two ways. Pure geometry helpers (toggleLayout, comboBoxArrowSpace, positionComboBoxText,
 * sliderIsBipolar) are compared with exact numbers. Drawing is checked by rendering a parent
 * component into an image and sampling pixels against palette entries. The fixture owns one
 * look-and-feel and a 400 x 200 parent; add places children on that parent, and the parent's
 * qxDarkTop property marks a dark band at its top. A last group renders the layout look-and-feel's
 * combo box at two scales and compares sizes.
 */
#include "kit/Colours.h"
#include "kit/Fonts.h"
#include "kit/LayoutLookAndFeel.h"
#include "kit/LookAndFeel.h"
#include "kit/LookAndFeelControls.h"

#include "tests/kit/KitTestSupport.h"

#include <memory>

namespace
{
using qx::theme::colour;

// Gives each drawing test a fresh look-and-feel and parent; tests render the parent as a whole and
// read pixels from the result.
struct KitControlsFixture : public ::testing::Test
{
    // The look-and-feel is set on the parent, so children added later draw with it without setting
    // their own; 400 x 200 covers every child the tests place.
    KitControlsFixture()
    {
        editor.setLookAndFeel (&lnf);
        editor.setBounds (0, 0, 400, 200);
    }

    ~KitControlsFixture() override
    {
        // Children made by add are allocated with new and owned by nothing else, so
        // deleteAllChildren frees them; the look-and-feel is then detached so the parent keeps no
        // pointer into lnf.
        editor.deleteAllChildren();
        editor.setLookAndFeel (nullptr);
    }

    // Builds a C from the forwarded constructor arguments, shows it on the parent and sets its
    // bounds in parent coordinates; the reference stays valid until the destructor deletes the
    // child.
    template <typename C, typename... Args>
    C& add (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto* c = new C (std::forward<Args> (args)...);
        editor.addAndMakeVisible (c);
        c->setBounds (bounds);
        return *c;
    }

    qx::LookAndFeel lnf { colour (46) };
    juce::Component editor;
};

//==============================================================================
TEST (KitToggleLayout, SwitchWithTextAndCentredSwitchWithout)
{
    // At 120 x 24 with text, the 14-high track sits at y 5, centred as (24 - 14) / 2. Its width
    // 25.2 is 1.8 times its height and its corner 7 is half its height, so the knob of width 11 is
    // centred 7 in from either end.
    juce::ToggleButton withText ("Loop");
    withText.setSize (120, 24);
    const auto l = qx::toggleLayout (withText);

    EXPECT_FLOAT_EQ (l.track.getX(), 2.0f);
    EXPECT_FLOAT_EQ (l.track.getY(), 5.0f);
    EXPECT_FLOAT_EQ (l.track.getWidth(), 25.2f);
    EXPECT_FLOAT_EQ (l.track.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (l.corner, 7.0f);
    EXPECT_FLOAT_EQ (l.knob.getWidth(), 11.0f);
    EXPECT_FLOAT_EQ (l.knob.getCentreX(), 2.0f + 7.0f);   // off: at the left end
    // Text takes the 86 pixels right of x 34; its height scales 12.5 by height / 22, here 12.5 *
    // 24 / 22 ≈ 13.64.
    EXPECT_EQ (l.textArea, juce::Rectangle<int> (34, 0, 86, 24));
    EXPECT_NEAR (l.textHeight, 12.5f * 24.0f / 22.0f, 1.0e-4f);

    // Switched on, the knob centre moves to the right end: 2 + 25.2 - 7 = 20.2.
    withText.setToggleState (true, juce::dontSendNotification);
    EXPECT_FLOAT_EQ (qx::toggleLayout (withText).knob.getCentreX(), 2.0f + 25.2f - 7.0f);

    // Without text the switch is centred in the whole width, so a 40-wide button puts the track
    // centre at 20.
    juce::ToggleButton bare;
    bare.setSize (40, 24);
    const auto b = qx::toggleLayout (bare);
    EXPECT_FLOAT_EQ (b.track.getCentreX(), 20.0f);

    // Tall switches: the track stops growing at 14, the text at 30.
    juce::ToggleButton tall ("Tall");
    tall.setSize (300, 80);
    const auto t = qx::toggleLayout (tall);
    EXPECT_FLOAT_EQ (t.track.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (t.textHeight, 30.0f);

    // At height 10 the track shrinks to 8, and the text height is held at 9 instead of the scaled
    // 12.5 * 10 / 22 ≈ 5.7.
    juce::ToggleButton small ("s");
    small.setSize (60, 10);
    EXPECT_FLOAT_EQ (qx::toggleLayout (small).track.getHeight(), 8.0f);
    EXPECT_FLOAT_EQ (qx::toggleLayout (small).textHeight, 9.0f);
}

TEST_F (KitControlsFixture, ToggleTrackColours)
{
    add<juce::ToggleButton> ({ 10, 10, 120, 24 }, "Off");
    auto& on = add<juce::ToggleButton> ({ 10, 50, 120, 24 }, "On");
    on.setToggleState (true, juce::dontSendNotification);
    auto& own = add<juce::ToggleButton> ({ 10, 90, 120, 24 }, "Own colour");
    own.setToggleState (true, juce::dontSendNotification);
    own.setColour (juce::ToggleButton::tickColourId, qx::theme::paletteColour (2));
    auto& disabled = add<juce::ToggleButton> ({ 10, 130, 120, 24 }, "Disabled");
    disabled.setToggleState (true, juce::dontSendNotification);
    disabled.setEnabled (false);
    add<juce::ToggleButton> ({ 200, 10, 40, 24 });

    auto image = kittest::renderComponent (editor, colour (3));
    kittest::saveScreenshot (image, "toggles");

    // One layout serves all four rows because they share the 120 x 24 size; midY 12 is half that
    // height, the track's vertical middle.
    const auto l = qx::toggleLayout (on);
    const auto midY = 12;

    // Sample the track where the knob is not.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + (int) (l.track.getX() + 0.8f * l.track.getWidth()), 10 + midY), colour (69), 1);
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + (int) (l.track.getX() + 0.3f * l.track.getWidth()), 50 + midY), colour (9), 1);
    // A tickColourId set on the button replaces the default on colour of the track.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + (int) (l.track.getX() + 0.3f * l.track.getWidth()), 90 + midY),
                        qx::theme::paletteColour (2), 1);
    // Disabled, the on colour is drawn at 0.45 alpha over background entry 3, so the expected
    // pixel is that blend; the tolerance of 2 allows for rounding in the blend.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + (int) (l.track.getX() + 0.3f * l.track.getWidth()), 130 + midY),
                        kittest::over (colour (3), colour (9).withMultipliedAlpha (0.45f)), 2);
}

//==============================================================================
TEST (KitComboBoxText, ArrowSpaceAndTextBounds)
{
    qx::LookAndFeel lnf (colour (46));

    struct Row { int w, h; bool centred; juce::Rectangle<int> expected; };
    // The rows expect side insets of 5 at width 50, 6 at 60, 8 at 200 and 1 at 10. At 60 x 24 the
    // arrow takes 20 and leaves 40, so the text runs 6..34; centred text moves right by half the
    // arrow space to 16, which centres it in the full 60 (16 + 28 = 44, 60 - 44 = 16).
    const Row rows[] {
        { 50, 24, false, { 5, 0, 40, 24 } },
        { 50, 24, true,  { 5, 0, 40, 24 } },    // no arrow: nothing to split
        { 60, 24, false, { 6, 0, 28, 24 } },
        { 60, 24, true,  { 16, 0, 28, 24 } },
        { 200, 30, false, { 8, 0, 164, 30 } },  // arrow space stops at 20
        { 10, 4, false, { 1, 0, 2, 4 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.w) + " x " + juce::String (row.h) + (row.centred ? " centred" : ""));
        juce::ComboBox box;
        box.setSize (row.w, row.h);
        box.setJustificationType (row.centred ? juce::Justification::centred : juce::Justification::centredLeft);

        juce::Label label;
        // A non-zero border is set first so the check below shows positionComboBoxText clears it.
        label.setBorderSize ({ 1, 5, 1, 5 });
        lnf.positionComboBoxText (box, label);

        EXPECT_EQ (label.getBounds(), row.expected);
        EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
        EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xfff3e7d8u);
        EXPECT_EQ (label.getFont().getTypefacePtr(), qx::theme::uiTypeface());
        // The expected height is 0.52 of the box height clamped to 9..13: 24 gives 12.48, 30 gives
        // 13 instead of 15.6, and 4 gives 9.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), juce::jlimit (9.0f, 13.0f, 0.52f * (float) row.h));
    }

    // Arrow space appears only from width 58 at height 24; at height 15 it is 17 rather than 20.
    EXPECT_EQ (qx::comboBoxArrowSpace (57, 24), 0);
    EXPECT_EQ (qx::comboBoxArrowSpace (58, 24), 20);
    EXPECT_EQ (qx::comboBoxArrowSpace (60, 15), 17);
}

TEST_F (KitControlsFixture, ComboBoxBodies)
{
    // The dark band of 40 holds the first box at y 6; the two boxes at y 60 lie below it.
    editor.getProperties().set ("qxDarkTop", 40);
    auto& dark = add<juce::ComboBox> ({ 10, 6, 160, 28 });
    dark.addItem ("Low-pass", 1);
    dark.setSelectedId (1, juce::dontSendNotification);
    auto& light = add<juce::ComboBox> ({ 10, 60, 160, 28 });
    light.addItem ("1/16", 1);
    light.setSelectedId (1, juce::dontSendNotification);
    auto& narrow = add<juce::ComboBox> ({ 200, 60, 50, 28 });
    narrow.addItem ("Slice", 1);
    narrow.setSelectedId (1, juce::dontSendNotification);

    auto image = kittest::renderComponent (editor, colour (3));
    kittest::saveScreenshot (image, "combos");

    // Dark: flat entry 36; elsewhere the gradient of entries 8 and 17.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 3, 6 + 14), colour (36), 1);

    // The body is 2 shorter than the box, and the pixel centre y + 0.5 is measured from a body top
    // at 0.5, so at y 20 the blend runs 20 / 26 ≈ 0.77 of the way from entry 8 to entry 17.
    const auto bodyHeight = 28.0f - 2.0f;
    const auto y = 20;
    const auto p = ((float) y + 0.5f - 0.5f) / bodyHeight;
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 3, 60 + y), colour (8).interpolatedWith (colour (17), p), 2);
}

//==============================================================================
TEST (KitSliderBipolar, PropertyOrRangeDecides)
{
    struct Row { double min, max; int flag; bool bipolar; };   // flag: -1 absent, 0 false, 1 true
    // Without the property, a range that straddles zero is bipolar (-12..12) and one that only
    // reaches zero is not (0..12, -5..0); a set property wins over the range either way.
    const Row rows[] {
        { -12.0, 12.0, -1, true },
        { -12.0, 12.0, 0, false },
        { 0.0, 12.0, -1, false },
        { 2.0, 10.0, 1, true },
        { -5.0, 0.0, -1, false },
    };

    for (const auto& row : rows)
    {
        juce::Slider slider;
        slider.setRange (row.min, row.max);

        if (row.flag >= 0)
            slider.getProperties().set ("bipolar", row.flag == 1);

        EXPECT_EQ (qx::sliderIsBipolar (slider), row.bipolar) << row.min << ".." << row.max << " " << row.flag;
    }
}

TEST_F (KitControlsFixture, LinearSliderFillsFromZeroOrFromTheLeft)
{
    // Makes a 240 x 20 horizontal slider without a text box; flag -1 leaves the bipolar property
    // unset, as in the previous test.
    auto makeSlider = [this] (int y, double min, double max, double value, int flag) -> juce::Slider&
    {
        auto& s = add<juce::Slider> ({ 10, y, 240, 20 }, juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        s.setRange (min, max);
        s.setValue (value, juce::dontSendNotification);

        if (flag >= 0)
            s.getProperties().set ("bipolar", flag == 1);

        return s;
    };

    // Both sliders span -12..12 at value 6 and differ only in the property, so a different fill
    // can come only from sliderIsBipolar.
    auto& bipolar = makeSlider (10, -12.0, 12.0, 6.0, -1);
    auto& unipolar = makeSlider (40, -12.0, 12.0, 6.0, 0);
    auto& clamped = makeSlider (70, 2.0, 10.0, 6.0, 1);
    auto& bar = add<juce::Slider> ({ 10, 100, 240, 20 }, juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange (0.0, 1.0);
    bar.setValue (0.0, juce::dontSendNotification);
    auto& barHalf = add<juce::Slider> ({ 10, 130, 240, 20 }, juce::Slider::LinearBar, juce::Slider::NoTextBox);
    barHalf.setRange (0.0, 1.0);
    barHalf.setValue (0.5, juce::dontSendNotification);
    auto& vertical = add<juce::Slider> ({ 300, 10, 20, 150 }, juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    vertical.setRange (0.0, 1.0);
    vertical.setValue (0.7, juce::dontSendNotification);

    auto image = kittest::renderComponent (editor, colour (3));
    kittest::saveScreenshot (image, "sliders");

    // Maps a value to the parent x of its track position through getPositionOfValue and samples
    // the slider's middle row, so the checks need not know the track's insets.
    auto trackPixel = [&] (const juce::Slider& s, double value)
    {
        const auto x = s.getX() + juce::roundToInt (s.getPositionOfValue (value));
        return image.getPixelAt (x, s.getY() + s.getHeight() / 2);
    };

    // Bipolar: filled between 0 and 6, empty below 0.
    EXPECT_COLOUR_NEAR (trackPixel (bipolar, 3.0), colour (9), 1);
    EXPECT_COLOUR_NEAR (trackPixel (bipolar, -6.0), colour (69), 1);
    // Not bipolar: filled from the left end.
    EXPECT_COLOUR_NEAR (trackPixel (unipolar, -6.0), colour (9), 1);
    // Zero outside the range: its proportion clamps to the left end.
    EXPECT_COLOUR_NEAR (trackPixel (clamped, 3.0), colour (9), 1);
    // 9 lies above the value 6, beyond the filled span.
    EXPECT_COLOUR_NEAR (trackPixel (clamped, 9.0), colour (69), 1);

    // A bar at its minimum shows only background: entry 37 inside.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 60, 100 + 10), colour (37), 1);
    // At half: the accent at 0x8c over entry 37 on the left, entry 37 on the right.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 60, 130 + 10),
                        kittest::over (colour (37), colour (9).withAlpha ((juce::uint8) 0x8c)), 1);
    // At x 60 the half bar is a quarter along its 240 width and inside the fill; x 200 is about
    // 0.83 along and past it.
    EXPECT_COLOUR_NEAR (image.getPixelAt (10 + 200, 130 + 10), colour (37), 1);

    // Vertical: filled from the bottom.
    EXPECT_COLOUR_NEAR (image.getPixelAt (310, 10 + 120), colour (9), 1);
}

//==============================================================================
TEST_F (KitControlsFixture, SliderTextBoxUsesTheMonoFace)
{
    auto& slider = add<juce::Slider> ({ 0, 0, 100, 40 }, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    // createSliderTextBox hands back a new label that this test owns, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (lnf.createSliderTextBox (slider));

    EXPECT_EQ (box->getFont().getTypefacePtr(), qx::theme::monoTypeface());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 12.5f);
    // Outline and background are fully transparent (ARGB 0), so only the text is drawn.
    EXPECT_EQ (box->findColour (juce::Label::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (box->findColour (juce::Label::backgroundColourId).getARGB(), 0u);
    EXPECT_EQ (box->findColour (juce::Label::outlineWhenEditingColourId), colour (9));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), colour (68));
}

TEST_F (KitControlsFixture, LabelsAndMenuBackground)
{
    // The first label, at y 8, lies inside the dark band of 40; the other label and the slider at
    // y 60 lie below it.
    editor.getProperties().set ("qxDarkTop", 40);
    auto& onDark = add<juce::Label> ({ 10, 8, 160, 24 }, juce::String(), "On dark");
    auto& plain = add<juce::Label> ({ 10, 60, 160, 24 }, juce::String(), "Plain label");
    auto& slider = add<juce::Slider> ({ 200, 60, 180, 24 }, juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight);
    slider.setRange (0.0, 100.0, 0.1);
    slider.setValue (42.5);
    juce::ignoreUnused (onDark, plain);

    auto image = kittest::renderComponent (editor, colour (3));
    kittest::saveScreenshot (image, "labels");

    // On dark, the label's text is the light entry 45; elsewhere the label colour entry 68.
    auto brightestIn = [&] (juce::Rectangle<int> r)
    {
        // Scans every pixel of the rectangle in parent coordinates and keeps the brightest; the
        // starting colour has brightness 0, so any drawn pixel replaces it.
        juce::Colour best;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };

    // Only relative brightness is compared, so the check does not depend on exact anti-aliased
    // text colours.
    EXPECT_GT (brightestIn (onDark.getBounds()).getPerceivedBrightness(),
               brightestIn (plain.getBounds()).getPerceivedBrightness());

    juce::Image menu (juce::Image::ARGB, 60, 40, true);
    {
        // The inner scope ends the Graphics context before pixels are read from the image.
        juce::Graphics g (menu);
        lnf.drawPopupMenuBackground (g, 60, 40);
    }
    kittest::saveScreenshot (menu, "popup_menu_background");
    // The centre gets entry 25, while both opposite corner pixels get entry 32.
    EXPECT_EQ (menu.getPixelAt (30, 20), colour (25));
    EXPECT_EQ (menu.getPixelAt (0, 0), colour (32));
    EXPECT_EQ (menu.getPixelAt (59, 39), colour (32));
}

} // namespace

namespace
{
/** A layout look-and-feel's combo box of the editor's design size (76 x 26) drawn
    at a scale, with no text; what is light in it is its arrow. */
struct ScaledComboBox
{
    // Scale is set before the look-and-feel is attached and the box sized, so 2.5 gives a 190 x 65
    // box; the image is rendered once here, so later scale changes do not alter it.
    explicit ScaledComboBox (float scale)
    {
        lnf.scale = scale;
        box.setLookAndFeel (&lnf);
        box.setJustificationType (juce::Justification::centred);
        box.setBounds (0, 0, juce::roundToInt (76.0f * scale), juce::roundToInt (26.0f * scale));
        image = kittest::renderComponent (box, colour (3));
    }

    // Detaches the look-and-feel so the box holds no pointer to it once members are destroyed.
    ~ScaledComboBox() { box.setLookAndFeel (nullptr); }

    // Takes the bounding box of all pixels brighter than 0.45; the box has no text, so that is the
    // arrow, and the result stays empty if nothing is that bright.
    juce::Rectangle<int> arrowArea() const
    {
        juce::Rectangle<int> area;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }

    /** How far along the diagonal from the top-left corner the body begins. */
    int cornerInset() const
    {
        // Steps along (0,0), (1,1), ... while the pixel stays within distance 12 of background
        // entry 3, giving how far the rounded corner leaves the background showing; the image
        // height bounds the walk.
        int d = 0;

        while (d < image.getHeight() && kittest::colourDistance (image.getPixelAt (d, d), colour (3)) < 12)
            ++d;

        return d;
    }

    qx::layout::LookAndFeel lnf { colour (46) };
    juce::ComboBox box;
    juce::Image image;
};
}

TEST (KitComboBoxScale, ArrowCornerAndArrowRoomGrowWithTheEditor)
{
    ScaledComboBox small (1.0f), large (2.5f);
    kittest::saveScreenshot (large.image, "combo_x2.5");

    // The ASSERTs stop the test before the ratios below can divide by an empty arrow's zero size.
    const auto arrow1 = small.arrowArea(), arrow25 = large.arrowArea();
    ASSERT_FALSE (arrow1.isEmpty());
    ASSERT_FALSE (arrow25.isEmpty());

    // The arrow spans 2.5 times as much, and keeps its place relative to the right edge.
    EXPECT_NEAR ((float) arrow25.getWidth() / (float) arrow1.getWidth(), 2.5f, 0.35f);
    EXPECT_NEAR ((float) arrow25.getHeight() / (float) arrow1.getHeight(), 2.5f, 0.5f);
    EXPECT_NEAR ((float) (large.image.getWidth() - arrow25.getRight()),
                 2.5f * (float) (small.image.getWidth() - arrow1.getRight()), 3.0f);

    // The corner rounds by the same share of the box.
    EXPECT_NEAR ((float) large.cornerInset(), 2.5f * (float) small.cornerInset(), 2.0f)
        << small.cornerInset() << " at 1x";

    // The text keeps clear of the larger arrow.
    juce::Label label;
    large.lnf.positionComboBoxText (large.box, label);
    EXPECT_LE (label.getRight(), arrow25.getX());
    // The box is 190 wide: 44 + 102 = 146 leaves 44 on the right as well, so centred text is
    // symmetric and still ends left of the arrow.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (44, 0, 102, 65));
}
