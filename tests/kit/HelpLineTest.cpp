/*
 * Tests the help kit end to end. formatLabel turns all-caps control names into word-capitalised
 * labels while keeping acronyms. glossaryHelpFor looks names up in an ordered keyword glossary.
 * setHelp stores a help name and text as component properties. HelpBar polls the mouse, works out
 * a name, value and help text for the control under it, and paints them. The bar's tests run
 * showFor directly against controls inside a fixture editor, because its return value reports
 * whether anything shown changed.
 */
#include "kit/Colours.h"
#include "kit/HelpLine.h"

#include "tests/kit/KitTestSupport.h"

namespace
{
using qx::theme::formatLabel;

//==============================================================================
TEST (KitFormatLabel, CapitalisedLabelsBecomeWordCapitalised)
{
    // Each row is an input label and the exact output expected from it; the trailing comments mark
    // the edge cases.
    struct Row { const char* in; const char* out; };
    const Row rows[] {
        { "", "" },
        { "Cutoff", "Cutoff" },
        { "GATE DUTY", "Gate Duty" },
        { "LP", "LP" },
        { "BPM SYNC", "BPM Sync" },
        { "1/8D", "1/8d" },
        { "LFO RATE", "LFO Rate" },
        { "ONE-SHOT", "One-shot" },
        { "DRY/WET FX", "Dry/wet FX" },
        { "8X GAIN", "8x Gain" },
        { "1/4", "1/4" },
        { "ADSR  DAW", "ADSR  DAW" },   // the empty token between the spaces stays
        { "HP BP", "HP BP" },
        { "LFOS", "Lfos" },             // only whole tokens are acronyms
        { "Gate DUTY", "Gate DUTY" },   // any lower-case letter: already formatted
        { " PAD", " Pad" },
    };

    // Streaming the input into the failure message names the row, since the rows carry no trace of
    // their own.
    for (const auto& row : rows)
        EXPECT_EQ (formatLabel (row.in), juce::String (row.out)) << row.in;
}

//==============================================================================
TEST (KitHelpGlossary, NinetyLowerCaseKeywordsInOrder)
{
    // Order matters: the first keyword that occurs in a name wins, so longer phrases such as
    // "delay time" must come before "time", and "lfo rate" before "rate".
    const char* keywords[] {
        "pre-delay", "predelay", "pitch drift", "pitch rand", "key track", "keytrack", "random", "rev size",
        "rev damp", "rev width", "rev mix", "reverb", "delay time", "delay mix", "delay feedback", "feedback",
        "lfo depth", "lfo rate", "depth", "rate", "attack", "decay", "sustain", "release", "hold", "cutoff",
        "resonance", "reso", "high-pass", "highpass", "low-pass", "lowpass", "lp / hp", "low cut", "high cut",
        "filter", "drive", "saturation", "crush", "bits", "downsample", "dry/wet", "dry / wet", "mix", "master",
        "output", "input", "gain", "volume", "level", "pan", "width", "spread", "fine", "octave", "transpose",
        "pitch", "tune", "glide", "velocity", "voices", "density", "size", "spray", "position", "scan", "window",
        "reverse", "loop", "sync", "division", "div", "duty", "gate", "shutter", "tape", "vinyl", "grain",
        "chance", "intensity", "slices", "smooth", "morph", "freeze", "mono", "choke", "sensitiv", "threshold",
        "time", "amount"
    };

    // Any entry added to or removed from the glossary must be mirrored here, or the size check
    // fails before the per-entry checks run.
    ASSERT_EQ (std::size (keywords), qx::helpGlossary.size());

    for (size_t i = 0; i < qx::helpGlossary.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (qx::helpGlossary[i].keyword, keywords[i]);
        EXPECT_GT (std::strlen (qx::helpGlossary[i].text), 0u);
    }
}

TEST (KitHelpGlossary, FirstKeywordThatOccursWins)
{
    struct Row { const char* name; const char* text; };
    // Several rows prove ordering: "Grain Size" gets the "size" text because "size" precedes
    // "grain", and "Downsamp." gets nothing because "downsample" is not contained in it.
    // "Sensitivity" is matched through the shortened keyword "sensitiv".
    const Row rows[] {
        { "Gate Duty", "How long the gate stays open in each step" },
        { "Shutter Division", "Timing as a note value" },
        { "Stop Time", "Time" },
        { "Downsamp.", "" },
        { "LFO Rate", "Speed of the LFO" },
        { "LFO Depth", "How much the LFO moves its target" },
        { "Delay Time", "Delay time" },
        { "Feedback", "How much of the output is fed back: more repeats" },
        { "Attack", "Time to fade in after a note starts" },
        { "Release", "Time to fade out after the note ends" },
        { "Cutoff", "Filter cutoff frequency" },
        { "Reso", "Filter resonance: emphasis around the cutoff" },
        { "Filter Type", "Filter setting" },
        { "Drive", "Saturation: adds harmonics and warmth" },
        { "Bits", "Bit depth: fewer bits, rougher sound" },
        { "Grain Mix", "Balance between the dry and processed signal" },
        { "Gain", "Level" },
        { "Width", "Stereo width" },
        { "Pitch", "Pitch shift" },
        { "Glide", "Time to slide from one note to the next" },
        { "Grain Size", "Size" },
        { "Spray", "Random position offset" },
        { "Reverse", "Play backwards" },
        { "Loop", "Repeat the playback" },
        { "Sync", "Lock the timing to the host tempo" },
        { "Gate", "Rhythmic gate" },
        { "Shutter", "Rhythmic cut of the sound" },
        { "Tape Stop", "Tape effect" },
        { "Vinyl", "Vinyl noise and wear" },
        { "Slices", "Number of slices" },
        { "Mono", "Play one note at a time" },
        { "Sensitivity", "Detection sensitivity" },
        { "Randomise", "Random variation" },
        { "CUTOFF", "Filter cutoff frequency" },   // matched case-insensitively
        { "", "" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (qx::glossaryHelpFor (row.name), juce::String (row.text)) << row.name;
}

// A second call overwrites both properties, and an empty text is still stored under "qxHelpText"
// rather than removed.
TEST (KitSetHelp, SetsAndReplacesBothProperties)
{
    juce::Component c;
    qx::setHelp (c, "Cutoff", "First");
    qx::setHelp (c, "Reso", {});
    EXPECT_EQ (c.getProperties()["qxHelpName"].toString(), "Reso");
    ASSERT_TRUE (c.getProperties().contains ("qxHelpText"));
    EXPECT_EQ (c.getProperties()["qxHelpText"].toString(), "");
}

//==============================================================================
struct KitHelpBarFixture : public ::testing::Test
{
    // The bar lives inside editor, because showFor only resolves controls inside the bar's parent.
    KitHelpBarFixture()
    {
        editor.setBounds (0, 0, 600, 300);
        editor.addAndMakeVisible (bar);
        bar.setBounds (0, 270, 600, 30);
        bar.setIdleText ("Hover a control");
    }

    juce::Component editor;
    qx::HelpBar bar;
};

// The bar must pass every click through to what lies beneath it and must never take the mouse
// itself.
TEST_F (KitHelpBarFixture, PollsEveryFiftyMillisecondsAndNeverTakesTheMouse)
{
    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), 50);

    bool self = true, children = true;
    bar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

// With a help name and no text property, the text comes from glossaryHelpFor on the name.
TEST_F (KitHelpBarFixture, HelpNameWithoutTextTakesTheGlossary)
{
    juce::Component knob;
    editor.addAndMakeVisible (knob);
    knob.getProperties().set ("qxHelpName", "Gate Duty");

    EXPECT_TRUE (bar.showFor (&knob));
    EXPECT_EQ (bar.getShownName(), "Gate Duty");
    EXPECT_EQ (bar.getShownText(), "How long the gate stays open in each step");
    EXPECT_EQ (bar.getShownValue(), "");
}

TEST_F (KitHelpBarFixture, OwnHelpTextWinsOverTheGlossary)
{
    juce::Component c;
    editor.addAndMakeVisible (c);
    qx::setHelp (c, "Cutoff", "Something else");
    bar.showFor (&c);
    EXPECT_EQ (bar.getShownText(), "Something else");
}

// The name is found on the slider's parent cell, while the value comes from the slider itself,
// with its suffix.
TEST_F (KitHelpBarFixture, KnobShowsNameValueAndHelp)
{
    // A knob cell: the help sits on the cell, the slider is its child.
    juce::Component cell;
    juce::Slider slider;
    editor.addAndMakeVisible (cell);
    cell.addAndMakeVisible (slider);
    slider.setName ("CUTOFF");
    slider.setRange (20.0, 20000.0);
    slider.setValue (440.0);
    slider.setTextValueSuffix (" Hz");
    // The stored name is already formatted, so the bar shows "Cutoff" as given.
    qx::setHelp (cell, formatLabel ("CUTOFF"), {});

    bar.showFor (&slider);
    EXPECT_EQ (bar.getShownName(), "Cutoff");
    EXPECT_EQ (bar.getShownValue(), slider.getTextFromValue (440.0));
    EXPECT_TRUE (bar.getShownValue().endsWith (" Hz"));
    EXPECT_EQ (bar.getShownText(), "Filter cutoff frequency");
}

// Without help properties the slider's own name is passed through formatLabel, and the result is
// looked up in the glossary.
TEST_F (KitHelpBarFixture, SliderWithoutHelpShowsItsFormattedName)
{
    juce::Slider slider;
    editor.addAndMakeVisible (slider);
    slider.setName ("LFO RATE");
    slider.setRange (0.0, 1.0);
    slider.setValue (0.25);

    bar.showFor (&slider);
    EXPECT_EQ (bar.getShownName(), "LFO Rate");
    EXPECT_EQ (bar.getShownValue(), slider.getTextFromValue (0.25));
    EXPECT_EQ (bar.getShownText(), "Speed of the LFO");
}

// For a button the button text is tried before the component name, so "LOOP" becomes "Loop" rather
// than showing "loopButton".
TEST_F (KitHelpBarFixture, ButtonWithoutHelpOrTooltipShowsItsText)
{
    juce::TextButton button ("LOOP");
    button.setName ("loopButton");   // the button text comes before the component name
    editor.addAndMakeVisible (button);
    bar.showFor (&button);
    EXPECT_EQ (bar.getShownName(), "Loop");
    EXPECT_EQ (bar.getShownText(), "Repeat the playback");
    EXPECT_EQ (bar.getShownValue(), "");
}

// The order of sources is component name, then button text, then the tooltip itself when there is
// neither.
TEST_F (KitHelpBarFixture, TooltipGivesNameAndText)
{
    juce::TextButton named ("Load");
    named.setName ("Source");
    named.setTooltip ("Load a sample");
    editor.addAndMakeVisible (named);
    bar.showFor (&named);
    EXPECT_EQ (bar.getShownName(), "Source");
    EXPECT_EQ (bar.getShownText(), "Load a sample");

    juce::TextButton unnamed ("REVERSE");
    unnamed.setName ({});
    unnamed.setTooltip ("Plays it the other way");
    editor.addAndMakeVisible (unnamed);
    bar.showFor (&unnamed);
    EXPECT_EQ (bar.getShownName(), "Reverse");   // the button text stands in for the name
    EXPECT_EQ (bar.getShownText(), "Plays it the other way");

    juce::Label label;
    label.setTooltip ("Drop a file");
    editor.addAndMakeVisible (label);
    bar.showFor (&label);
    EXPECT_EQ (bar.getShownName(), "Drop a file");   // no name: the tooltip becomes the name
    EXPECT_EQ (bar.getShownText(), "");
}

// A combo box with no name gets the fallback name "Choice", and its selected item text becomes the
// value.
TEST_F (KitHelpBarFixture, UnnamedComboBoxShowsChoiceAndItsText)
{
    juce::ComboBox box;
    box.addItem ("Band-pass", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    editor.addAndMakeVisible (box);

    bar.showFor (&box);
    EXPECT_EQ (bar.getShownName(), "Choice");
    EXPECT_EQ (bar.getShownValue(), "Band-pass");
    EXPECT_EQ (bar.getShownText(), "");
}

// A component outside the editor, a null pointer and the editor itself all clear the bar to idle,
// returning true because the shown state changed.
TEST_F (KitHelpBarFixture, OutsideTheParentOrNothingShowsTheIdleText)
{
    juce::Component stranger;
    stranger.setBounds (0, 0, 10, 10);
    qx::setHelp (stranger, "Cutoff", "x");

    juce::Component inside;
    editor.addAndMakeVisible (inside);
    qx::setHelp (inside, "Cutoff", "x");
    ASSERT_TRUE (bar.showFor (&inside));

    EXPECT_TRUE (bar.showFor (&stranger));
    EXPECT_EQ (bar.getShownName(), "");
    EXPECT_EQ (bar.getShownText(), "");
    EXPECT_EQ (bar.getShownValue(), "");

    bar.showFor (&inside);
    EXPECT_TRUE (bar.showFor (nullptr));
    EXPECT_EQ (bar.getShownName(), "");

    bar.showFor (&inside);
    EXPECT_TRUE (bar.showFor (&editor));  // the parent itself is no control
    EXPECT_EQ (bar.getShownName(), "");
}

// Without a parent the bar has no editor to search, so showFor shows nothing and reports no
// change.
TEST_F (KitHelpBarFixture, ABarWithoutParentShowsNothing)
{
    qx::HelpBar orphan;
    juce::Component c;
    qx::setHelp (c, "Cutoff", "x");
    EXPECT_FALSE (orphan.showFor (&c));
    EXPECT_EQ (orphan.getShownName(), "");
}

// showFor returns true only when the name, value or text differs from what is shown, so a mouse
// held still over one control repaints once.
TEST_F (KitHelpBarFixture, ASteadyMouseCostsOneRepaint)
{
    juce::Slider slider;
    editor.addAndMakeVisible (slider);
    slider.setName ("Pitch");
    slider.setRange (-24.0, 24.0);

    EXPECT_TRUE (bar.showFor (&slider));
    EXPECT_FALSE (bar.showFor (&slider));
    EXPECT_FALSE (bar.showFor (&slider));

    slider.setValue (3.0);
    EXPECT_TRUE (bar.showFor (&slider));   // the value changed
    EXPECT_FALSE (bar.showFor (&slider));
}

TEST_F (KitHelpBarFixture, TimerTickWithTheMouseAwayShowsIdle)
{
    // The mouse under Xvfb is not over this unshown editor: the poll must find nothing.
    juce::Component inside;
    editor.addAndMakeVisible (inside);
    qx::setHelp (inside, "Cutoff", "x");
    bar.showFor (&inside);
    // Calling the callback directly performs the same poll the 50 ms timer would.
    bar.timerCallback();
    EXPECT_EQ (bar.getShownName(), "");
}

TEST_F (KitHelpBarFixture, Screenshots)
{
    bar.setScale (1.5f);
    bar.setBounds (0, 0, 600, 42);

    // Rendered over backdrop entry 3 so that the semi-transparent background can be checked
    // against a known colour.
    auto idle = kittest::renderComponent (bar, qx::theme::colour (3));
    kittest::saveScreenshot (idle, "helpbar_idle");

    // The badge is a circle of entry 22 at x = 14 s; sample left of the "i".
    const auto d = juce::jmin (14.0f * 1.5f, 0.55f * 42.0f);
    // At scale 1.5, d = min(21, 23.1) = 21, so the sample point is x = round(21 + 4.2) = 25, at
    // mid-height row 21.
    EXPECT_COLOUR_NEAR (idle.getPixelAt (juce::roundToInt (14.0f * 1.5f + 0.2f * d), 21), qx::theme::colour (22), 2);

    // Background: black at 0x8c over the backdrop.
    EXPECT_COLOUR_NEAR (idle.getPixelAt (300, 5),
                        kittest::over (qx::theme::colour (3), juce::Colours::black.withAlpha ((juce::uint8) 0x8c)), 1);

    juce::Slider slider;
    editor.addAndMakeVisible (slider);
    slider.setName ("GATE DUTY");
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (50.0);
    slider.setTextValueSuffix (" %");
    bar.showFor (&slider);

    auto shown = kittest::renderComponent (bar, qx::theme::colour (3));
    kittest::saveScreenshot (shown, "helpbar_knob");

    // From the text row's left edge at 14 s + d + 10 s: the name in entry 6, the value
    // in entry 45, then the help text in entry 22, each where its stems cover whole pixels.
    const auto left = juce::roundToInt (14.0f * 1.5f + d + 10.0f * 1.5f);
    // The three runs of text are told apart only by ink colour, so each palette entry must differ
    // from the others by more than the tolerance of 2.
    const juce::Colour inks[] { qx::theme::colour (6), qx::theme::colour (45), qx::theme::colour (22) };
    juce::Range<int> spans[3];

    // The scan starts at left = round(21 + 21 + 15) = 57 and stops 42 px short of the right edge
    // at x = 558. Each ink's span grows to cover every pixel of that colour.
    for (int y = 0; y < 42; ++y)
        for (int x = left; x < 600 - juce::roundToInt (28.0f * 1.5f); ++x)
            for (int i = 0; i < 3; ++i)
                if (kittest::colourDistance (shown.getPixelAt (x, y), inks[i]) <= 2)
                    spans[i] = spans[i].isEmpty() ? juce::Range<int> (x, x + 1) : spans[i].getUnionWith ({ x, x + 1 });

    for (const auto& span : spans)
        ASSERT_FALSE (span.isEmpty());

    // The spans must not overlap and must run name, then value, then help text, from left to
    // right.
    EXPECT_GE (spans[0].getStart(), left);
    EXPECT_LT (spans[0].getEnd(), spans[1].getStart());
    EXPECT_LT (spans[1].getEnd(), spans[2].getStart());
}

} // namespace
