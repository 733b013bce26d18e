/*
 * Builds a small editor the way a product editor is built, then checks where the shell places its
 * parts at two scales and renders it. `sketchLayout` describes two sections of knob, choice and
 * toggle rows plus source-bar items. `SketchEditor` creates one control per cell id, binds it to
 * the processor's parameter of the same id, tags it and adds it, then calls `initialiseShell`. On
 * every resize it computes s = width / layout.width and places the dice buttons, each control and
 * the source bar through the layout result at that scale. The test checks the diagnostics, the
 * dice buttons and collected ids, the bounds against `scaledCell`, and the dice glyph's contrast,
 * then saves screenshots.
 */
#include "kit/ChoiceButtons.h"
#include "kit/Colours.h"
#include "kit/IconButton.h"
#include "kit/KnobWithLabel.h"
#include "kit/LayoutLookAndFeel.h"
#include "kit/SourceBar.h"
#include "kit/ThemePainters.h"
#include "kit/layout/EditorShell.h"
#include "kit/layout/SectionPainter.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/LayoutTestSupport.h"

namespace
{
using namespace qx::layout;
using namespace layouttest;
using S = SizeClass;

// The same list feeds both the layout spec and the `SourceBar`, so the item ids agree between
// them.
std::vector<SourceItem> sketchItems()
{
    return {
        { "load", "LOAD", CellKind::Button, 64.0f, 60, {}, -1 },
        { "info", "Drop an audio file", CellKind::View, 0.0f, 160, {}, -1 },
        { "slot", "A", CellKind::Badge, 28.0f, 0, {}, 3 },
        { "pick", "dice", CellKind::IconButton, 24.0f, 0, {}, -1 },
        { "random", "RANDOM", CellKind::Button, 72.0f, 0, {}, -1 },
    };
}

Result sketchLayout()
{
    auto tone = Node::section ("tone", "Tone", {
        CellRow (S::Medium, { knob ("cutoff"), knob ("resonance") }, S::Medium),
        CellRow (S::Strip, { { "mode", 2, CellKind::Choice, {}, false } }, S::Medium) });
    auto colour = Node::section ("colour", "Colour", {
        CellRow (S::Small, { knob ("drive"), knob ("width"), knob ("gain") }, S::Small),
        CellRow (S::Strip, { toggle ("loop", 3) }, S::Small) });

    Spec spec;
    spec.title = "Sketch";
    spec.bands = { Node::row ({ tone, colour }) };
    spec.sourceItems = sketchItems();
    return buildLayoutResult (spec);
}

/** A small editor assembled the way a product editor is: controls bound to
    parameters and tagged, sections painted, the dice and source bar placed. */
class SketchEditor : public qx::EditorShell
{
public:
    // `sketchLayout()` is computed for the base class before the members are built.
    // `initialiseShell` runs last, after every control has been added and tagged.
    explicit SketchEditor (TestProcessor& p)
        : qx::EditorShell (p, "Sketch", sketchLayout()), lookAndFeel (qx::theme::colour (9)), sourceBar (sketchItems())
    {
        setLookAndFeel (&lookAndFeel);

        struct KnobSpec { const char* id; const char* caption; int role; };
        const KnobSpec knobs[] { { "cutoff", "Cutoff", 1 }, { "resonance", "Resonance", 1 },
                                 { "drive", "Drive", 2 }, { "width", "Width", 2 }, { "gain", "Gain", 2 } };

        for (const auto& k : knobs)
        {
            auto knobWidget = std::make_unique<qx::KnobWithLabel> (k.caption);
            knobWidget->setRole (k.role);
            // The attachment refers to the slider inside the widget that `controls` then owns.
            // `sliderAttachments` is declared after `controls`, so the attachments are destroyed
            // before the sliders they refer to.
            sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (p.parameter (k.id), knobWidget->slider));
            add (k.id, std::move (knobWidget));
        }

        auto mode = std::make_unique<qx::ChoiceButtons> (juce::StringArray { "LOW", "BAND", "HIGH" }, false);
        mode->attach (p.parameter ("mode"));
        add ("mode", std::move (mode));

        auto loop = std::make_unique<juce::ToggleButton> ("Loop");
        // Created while the button is still held by `loop`, before ownership moves into
        // `controls`.
        buttonAttachment = std::make_unique<juce::ButtonParameterAttachment> (p.parameter ("loop"), *loop);
        add ("loop", std::move (loop));

        addAndMakeVisible (sourceBar);
        sourceBar.setItemText ("info", "break.wav   4 bars   174 BPM   16 slices");
        helpBar.setIdleText ("Hover over a control for help");

        initialiseShell();
    }

    ~SketchEditor() override
    {
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // Fills theme entry 3, draws a header 36 design pixels tall, then paints the layout's
        // sections at the same scale.
        const auto s = scale();
        g.fillAll (qx::theme::colour (3));
        qx::theme::drawProductHeader (g, { 0.0f, 0.0f, (float) getWidth(), 36.0f * s }, s);
        paintLayoutSections (layout, g, s, {});
    }

    void resized() override
    {
        const auto s = scale();
        lookAndFeel.scale = s;
        // Stores the header's height in pixels, 36 x s rounded.
        getProperties().set ("qxDarkTop", juce::roundToInt (36.0f * s));

        // The help bar is 26 design pixels tall, capped at the editor's height, and pinned to the
        // bottom edge.
        const auto e = juce::jmin (getHeight(), juce::roundToInt (26.0f * s));
        helpBar.setScale (s);
        helpBar.setBounds (0, getHeight() - e, getWidth(), e);

        // Dice buttons are placed through their own layout result, which may be null.
        if (sectionDice.result != nullptr)
            for (auto& [cell, button] : sectionDice.buttons)
                sectionDice.result->place (*button, cell, s);

        for (auto& [id, control] : controls)
            layout.place (*control, id, s);

        layout.place (sourceBar, "$source", s);
    }

    // `jmax` keeps a zero-width layout from dividing by zero.
    float scale() const { return (float) getWidth() / (float) juce::jmax (layout.width, 1); }

    juce::Component* control (const juce::String& id) const
    {
        // Linear search by id; returns null when no control has that id.
        for (const auto& [cid, c] : controls)
            if (cid == id)
                return c.get();
        return nullptr;
    }

    using qx::EditorShell::layout;
    using qx::EditorShell::sectionDice;
    using qx::EditorShell::helpBar;

    qx::layout::LookAndFeel lookAndFeel;
    qx::SourceBar sourceBar;

private:
    void add (const juce::String& id, std::unique_ptr<juce::Component> c)
    {
        // Tags the control with its parameter id, shows it, then takes ownership.
        tagParameterView (*c, id, {});
        addAndMakeVisible (*c);
        controls.emplace_back (id, std::move (c));
    }

    std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>> controls;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::unique_ptr<juce::ButtonParameterAttachment> buttonAttachment;
};

// Parameter ids match the cell ids used in `sketchLayout` and the editor.
void addSketchParameters (TestProcessor& p)
{
    p.addFloat ("cutoff", { 20.0f, 20000.0f, 0.0f, 0.25f }, 2400.0f);
    p.addFloat ("resonance", { 0.0f, 1.0f }, 0.35f);
    p.addChoice ("mode", { "Low", "Band", "High" }, 1);
    p.addFloat ("drive", { 0.0f, 1.0f }, 0.6f);
    p.addFloat ("width", { 0.0f, 2.0f }, 1.0f);
    p.addFloat ("gain", { -60.0f, 6.0f }, -6.0f);
    p.addBool ("loop", true);
}

juce::Rectangle<int> scaledCell (const Result& r, const juce::String& name, float s)
{
    const auto b = r.findCell (name)->bounds;
    const auto left = juce::roundToInt (b.getX() * s), top = juce::roundToInt (b.getY() * s);
    // Rounds each edge instead of the size, so cells whose edges meet in design units still meet
    // after scaling.
    return { left, top, juce::roundToInt (b.getRight() * s) - left, juce::roundToInt (b.getBottom() * s) - top };
}

//==============================================================================
TEST (KitShellScreenshot, SmallEditorWithTwoSectionsDiceAndSourceBar)
{
    TestProcessor processor;
    addSketchParameters (processor);
    SketchEditor editor (processor);
    const auto& layout = editor.layout;

    EXPECT_TRUE (layout.diagnostics.isEmpty()) << layout.diagnostics.joinIntoString ("; ");
    ASSERT_EQ (layout.sections.size(), 2u);
    EXPECT_EQ (editor.getWidth(), layout.width);
    EXPECT_EQ (editor.getHeight(), layout.height);

    // Both sections roll something, so both get a dice button.
    ASSERT_EQ (editor.sectionDice.buttons.size(), 2u);
    EXPECT_EQ (editor.sectionDice.buttons[0].first, juce::String ("tone$dice"));
    EXPECT_EQ (editor.sectionDice.buttons[1].first, juce::String ("colour$dice"));
    // The colour section collects drive, width and loop but not gain.
    EXPECT_EQ (editor.sectionDice.collect ("colour", true), juce::StringArray ({ "drive", "width", "loop" }));

    for (auto s : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (s);
        // Setting the size triggers `resized`, which re-places everything at s.
        editor.setSize (juce::roundToInt ((float) layout.width * s), juce::roundToInt ((float) layout.height * s));

        for (const auto& [cell, button] : editor.sectionDice.buttons)
            EXPECT_EQ (button->getBounds(), scaledCell (layout, cell, s)) << cell;

        EXPECT_EQ (editor.sourceBar.getBounds(), scaledCell (layout, "$source", s));
        EXPECT_EQ (editor.control ("cutoff")->getBounds(), scaledCell (layout, "cutoff", s));
        EXPECT_EQ (editor.control ("mode")->getBounds(), scaledCell (layout, "mode", s));
        EXPECT_EQ (editor.helpBar.getBottom(), editor.getHeight());

        const auto image = kittest::renderComponent (editor);

        // The dice glyph stands out from its card.
        const auto dice = editor.sectionDice.buttons[0].second->getBounds();
        int inked = 0;
        // The card colour is sampled 4 px left of the dice button, at its centre row.
        const auto card = image.getPixelAt (dice.getX() - 4, dice.getCentreY());

        for (int y = dice.getY(); y < dice.getBottom(); ++y)
            for (int x = dice.getX(); x < dice.getRight(); ++x)
                inked += kittest::colourDistance (image.getPixelAt (x, y), card) > 60 ? 1 : 0;

        // More pixels than the button is wide must differ from the card by over 60.
        EXPECT_GT (inked, dice.getWidth());

        // The knob cells carry their section's default colour only in group rows: none here.
        EXPECT_FALSE (dynamic_cast<qx::KnobWithLabel*> (editor.control ("cutoff"))->slider.getProperties().contains ("arcColour"));

        kittest::saveScreenshot (image, "KitShell_SketchEditor_x" + juce::String (s, 1));
    }
}

} // namespace
