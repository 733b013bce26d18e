#include "editor/KnobView.h"
#include "editor/OndelEditor.h"
#include "kit/ChoiceButtons.h"
#include "kit/Fonts.h"
#include "kit/HelpLine.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/kit/GlyphRecorder.h"
#include "tests/kit/WidgetTestSupport.h"

#include <limits>

// Every text the editor shows is drawn whole and inside the space its paint
// gives it, at every size the window can take.
namespace
{
using editortest::EditorHarness;

constexpr float minimumTextHeight = 5.5f;

juce::String withoutSpaces (const juce::String& text)
{
    return text.removeCharacters (" \t");
}

/** Paints c and checks that exactly `expected` (white space aside) was drawn,
    each glyph entirely inside the clip it was drawn in. */
void expectDrawnWhole (juce::Component& c, const juce::String& expected, const juce::String& what)
{
    const auto glyphs = kittest::paintGlyphs (c);
    const auto drawn = kittest::readGlyphs (glyphs, withoutSpaces (expected));

    EXPECT_EQ (drawn, withoutSpaces (expected)) << what << ": drew \"" << drawn << "\" for \"" << expected << "\"";

    // Shrinking to fit stays readable: at the smallest size the smallest text
    // the editor draws is about 5.8 px high.
    auto smallest = std::numeric_limits<float>::max();

    for (const auto& glyph : glyphs)
        smallest = juce::jmin (smallest, glyph.height);

    if (! glyphs.empty())
    {
        EXPECT_GE (smallest, minimumTextHeight) << what << " \"" << expected << "\"";
    }

    for (const auto& glyph : glyphs)
    {
        const auto inside = glyph.clip.expanded (0.25f).contains (glyph.ink);
        EXPECT_TRUE (inside) << what << " \"" << expected << "\": a glyph at " << glyph.ink.toString()
                             << " outside " << glyph.clip.toString();

        if (! inside)
            break;
    }
}

/** The texts a knob's value row can show: its value text over the whole range,
    both ends included, without repeats. */
juce::StringArray valueTextsOf (juce::Slider& slider)
{
    juce::StringArray texts;
    constexpr int steps = 48;

    for (int i = 0; i <= steps; ++i)
        texts.addIfNotAlreadyThere (slider.getTextFromValue (slider.proportionOfLengthToValue ((double) i / steps)));

    return texts;
}

void checkKnob (ondel::Knob& knob, const juce::String& id)
{
    const auto caption = knob.label.getText();
    const auto wasEnabled = knob.isEnabled();
    const auto original = knob.slider.getValue();

    for (const auto& text : valueTextsOf (knob.slider))
    {
        knob.slider.setValue (knob.slider.getValueFromText (text), juce::dontSendNotification);

        if (knob.slider.getTextFromValue (knob.slider.getValue()) != text)
            continue;   // a text the slider cannot be set back to is not shown

        for (const auto enabled : { true, false })
        {
            knob.setEnabled (enabled);
            expectDrawnWhole (knob, caption + knob.getValueText(), id + (enabled ? "" : " disabled"));
        }
    }

    knob.setEnabled (true);
    knob.slider.setValue (original, juce::dontSendNotification);

    // The vary readout at its widest, while a vary drag holds the knob.
    if (knob.slider.isBound())
    {
        const auto range = knob.slider.rangeGetter();
        knob.slider.rangeSetter (0.5f);
        knob.slider.mouseDown (widgettest::mouseEvent (knob.slider, { 2.0f, 2.0f }, widgettest::alt()));
        ASSERT_TRUE (knob.getValueText().startsWith ("Vary")) << id;
        expectDrawnWhole (knob, caption + knob.getValueText(), id + " vary");
        knob.slider.mouseUp (widgettest::mouseEvent (knob.slider, { 2.0f, 2.0f }, widgettest::alt()));
        knob.slider.rangeSetter (range);
    }

    knob.setEnabled (wasEnabled);
}

void checkButton (juce::Button& button, const juce::String& what)
{
    const auto wasOn = button.getToggleState();

    for (const auto on : { false, true })
    {
        button.setToggleState (on, juce::dontSendNotification);
        expectDrawnWhole (button, qx::theme::formatLabel (button.getButtonText()), what);
    }

    button.setToggleState (wasOn, juce::dontSendNotification);
}

void checkComboBox (juce::ComboBox& box, const juce::String& what)
{
    const auto selected = box.getSelectedId();

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        box.setSelectedItemIndex (i, juce::dontSendNotification);
        expectDrawnWhole (box, box.getText(), what);
    }

    box.setSelectedId (selected, juce::dontSendNotification);
}

void checkControls (OndelEditor& editor)
{
    for (const auto& [id, control] : editor.getControls())
    {
        if (auto* knob = dynamic_cast<ondel::Knob*> (control.get()))
            checkKnob (*knob, id);
        else if (auto* row = dynamic_cast<qx::ChoiceButtons*> (control.get()))
            for (auto* child : row->getChildren())
                checkButton (*dynamic_cast<juce::Button*> (child), id);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (control.get()))
            checkComboBox (*box, id);
        else if (auto* button = dynamic_cast<juce::Button*> (control.get()))
            checkButton (*button, id);
        else
            ADD_FAILURE() << "a control of no known kind: " << id;
    }

    for (auto* widget : editor.getSourceBar().getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (widget))
            checkButton (*button, "source " + button->getButtonText());
        else if (auto* label = dynamic_cast<juce::Label*> (widget))
            expectDrawnWhole (*label, label->getText(), "source label");
    }

    // Captions of the layout are painted by the editor in the caption's cell.
    const auto s = editor.getScale();

    for (const auto& caption : editor.getLayoutResult().captions)
        EXPECT_LE (qx::theme::textWidth (qx::theme::uiFont (12.0f * s, false), caption.text),
                   caption.bounds.getWidth() * s) << caption.text;
}

TEST (EditorTextFit, EveryTextIsDrawnWholeAtEveryAllowedSize)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("amen_break_124.wav", 7.74)));
    auto& editor = *h.editor;
    const auto* constrainer = editor.getConstrainer();
    const auto designWidth = editor.getLayoutResult().width, designHeight = editor.getLayoutResult().height;

    for (const auto width : { constrainer->getMinimumWidth(), juce::roundToInt (0.7 * designWidth),
                              juce::roundToInt (0.75 * designWidth), designWidth, constrainer->getMaximumWidth() })
    {
        SCOPED_TRACE ("editor width " + juce::String (width));
        editor.setSize (width, juce::roundToInt ((double) width * designHeight / designWidth));
        editor.timerCallback();
        checkControls (editor);

        if (width < designWidth)
            kittest::saveScreenshot (editortest::render (editor), "Editor_TextFit_w" + juce::String (width));
    }
}

} // namespace
