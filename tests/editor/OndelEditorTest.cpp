/*
 * Tests OndelEditor through EditorHarness. The construction tests check the 41 controls in build
 * order, with their kinds, captions, roles, help properties and labels. The binding test checks
 * that each control moves its parameter and back. The window tests cover size limits, the scaling
 * of each part on resize, and keyboard focus after clicks in a real desktop window. The remaining
 * tests cover the 33 ms poll that copies processor state into the views, the info line, and the
 * waveform's peak overview. Each test builds a fresh harness or processor, drives the processor's
 * parameters or atomics, calls timerCallback or deliver by hand, and reads the editor's getters.
 */
#include "editor/KnobView.h"
#include "editor/OndelEditor.h"
#include "kit/ChoiceButtons.h"
#include "kit/KnobRenderer.h"

#include "tests/editor/EditorTestSupport.h"
#include "tests/editor/PeerInput.h"
#include "tests/kit/WidgetTestSupport.h"

namespace
{
using editortest::click;
using editortest::EditorHarness;
using editortest::showOnDesktop;

// Four kinds the tests switch on; anything that is not a knob, choice row or combo box counts as a
// toggle.
enum class Kind { knob, buttonRow, comboBox, toggle };

// The fallback is toggle without a further check, so the construction test confirms that each
// toggle is a TextButton.
Kind kindOf (juce::Component* c)
{
    if (dynamic_cast<ondel::Knob*> (c) != nullptr)          return Kind::knob;
    if (dynamic_cast<qx::ChoiceButtons*> (c) != nullptr)    return Kind::buttonRow;
    if (dynamic_cast<juce::ComboBox*> (c) != nullptr)       return Kind::comboBox;
    return Kind::toggle;
}

// Expected order of getControls(): 22 knob ids, the 6 choice-row ids, delayTime, then 12 toggle
// ids, the last 7 being the effect toggles in getFxButton order.
const juce::StringArray buildOrder {
    "pitch", "glide", "sensitivity", "cutoff", "resonance", "lfoRate", "lfoDepth", "tapeTime", "gateDuty",
    "grainSize", "grainSpray", "grainMix", "vinylAmount", "attack", "release", "delayFeedback", "delayMix",
    "bits", "downsample", "drive", "width", "gain",
    "sliceCount", "sliceMode", "filterType", "playMode", "shutterDiv", "gateDiv", "delayTime",
    "sync", "loop", "keys", "mono", "reverse", "tapeStop", "halfTime", "doubleTime", "shutter", "gateFx",
    "grain", "vinyl"
};

//==============================================================================
TEST (EditorConstruction, BuildsOneControlPerParameterInBuildOrder)
{
    EditorHarness h;
    const auto& controls = h.editor->getControls();
    // 41 = 22 knobs + 6 rows + 1 combo box + 12 toggles, the counts checked below.
    ASSERT_EQ ((int) controls.size(), 41);

    int knobs = 0, rows = 0, boxes = 0, toggles = 0;

    for (int i = 0; i < 41; ++i)
    {
        const auto& [id, control] = controls[(size_t) i];
        SCOPED_TRACE (id);
        EXPECT_EQ (id, buildOrder[i]);
        EXPECT_NE (h.processor.parameters.getParameter (id), nullptr);
        EXPECT_EQ (control->getParentComponent(), h.editor.get());
        EXPECT_TRUE (control->isVisible());
        // Each control carries its id both as the parameter it binds and as the layout cell that
        // places it.
        EXPECT_EQ (control->getProperties()["qxParameterID"].toString(), id);
        EXPECT_EQ (control->getProperties()["qxLayoutCell"].toString(), id);

        switch (kindOf (control.get()))
        {
            case Kind::knob:      ++knobs; break;
            case Kind::buttonRow: ++rows; break;
            case Kind::comboBox:  ++boxes; break;
            case Kind::toggle:    ++toggles; EXPECT_NE (dynamic_cast<juce::TextButton*> (control.get()), nullptr); break;
        }
    }

    EXPECT_EQ (knobs, 22);
    EXPECT_EQ (rows, 6);
    EXPECT_EQ (boxes, 1);
    EXPECT_EQ (toggles, 12);
    // delayTime is the one combo box, unlike the other choice parameters, which are button rows.
    EXPECT_EQ (kindOf (h.editor->getControl ("delayTime")), Kind::comboBox);
}

TEST (EditorConstruction, CreateEditorMakesTheProductEditorAtItsDesignSize)
{
    OndelProcessor processor;
    // createEditor hands over ownership; editor is declared after processor, so it is destroyed
    // first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    auto* ondelEditor = dynamic_cast<OndelEditor*> (editor.get());
    ASSERT_NE (ondelEditor, nullptr);
    // 976 by 776 is the design size; the resize test derives the scale as width over 976.
    EXPECT_EQ (editor->getWidth(), 976);
    EXPECT_EQ (editor->getHeight(), 776);
    EXPECT_EQ (&editor->getLookAndFeel(), &ondelEditor->getEditorLookAndFeel());
    EXPECT_EQ (ondelEditor->getEditorLookAndFeel().accent, juce::Colour (0xffeaa964));
    EXPECT_EQ (ondelEditor->getHelpBar().getIdleText(),
               juce::String ("Slice sampler: drop a sample, play the slices from the pads or MIDI"));
    // 33 ms gives about 30 ticks a second.
    EXPECT_TRUE (ondelEditor->isTimerRunning());
    EXPECT_EQ (ondelEditor->getTimerInterval(), 33);
}

TEST (EditorConstruction, KnobRolesCaptionsAndBipolarFlags)
{
    EditorHarness h;

    struct Expected { const char* id; const char* caption; int role; };
    const Expected table[] {
        { "pitch", "Pitch", 0 }, { "glide", "Glide", 0 }, { "sensitivity", "Sensitivity", 2 },
        { "cutoff", "Cutoff", 2 }, { "resonance", "Reso", 2 }, { "lfoRate", "LFO Rate", 2 },
        { "lfoDepth", "LFO Depth", 2 }, { "tapeTime", "Stop Time", 2 }, { "gateDuty", "Gate Duty", 2 },
        { "grainSize", "Gr Size", 2 }, { "grainSpray", "Gr Spray", 2 }, { "grainMix", "Gr Mix", 2 },
        { "vinylAmount", "Vinyl Amt", 2 }, { "attack", "Attack", 2 }, { "release", "Release", 2 },
        { "delayFeedback", "Feedback", 1 }, { "delayMix", "Mix", 1 }, { "bits", "Bits", 2 },
        { "downsample", "Downsamp.", 2 }, { "drive", "Drive", 2 }, { "width", "Width", 2 }, { "gain", "Gain", 1 },
    };

    for (const auto& e : table)
    {
        SCOPED_TRACE (e.id);
        auto* knob = dynamic_cast<ondel::Knob*> (h.editor->getControl (e.id));
        ASSERT_NE (knob, nullptr);

        // Both the live and the base metrics must have the role's cell width at the design size.
        const auto metrics = qx::knobMetricsForRole (e.role);
        EXPECT_EQ ((int) knob->slider.getProperties()["qxKnobRole"], e.role);
        EXPECT_EQ (knob->getMetrics().cellWidth, metrics.cellWidth);
        EXPECT_EQ (knob->baseMetrics.cellWidth, metrics.cellWidth);
        EXPECT_EQ (knob->label.getText(), juce::String (e.caption));
        EXPECT_EQ (knob->slider.getName(), juce::String (e.caption));
        EXPECT_EQ (knob->getProperties()["qxHelpName"].toString(), juce::String (e.caption));
        EXPECT_TRUE (knob->getProperties()["qxHelpText"].toString().isEmpty());
        EXPECT_EQ (knob->slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_NE (knob->attachment, nullptr);

        // Every knob carries the bipolar property; only pitch has it set to true.
        ASSERT_TRUE (knob->slider.getProperties().contains ("bipolar"));
        EXPECT_EQ ((bool) knob->slider.getProperties()["bipolar"], juce::String (e.id) == "pitch");
    }

    // Role-1 knobs moved to role 2 sit in 64-unit cells.
    EXPECT_EQ (qx::knobMetricsForRole (2).cellWidth, 64.0f);
}

TEST (EditorConstruction, DoubleClickReturnsEachKnobToItsDefault)
{
    EditorHarness h;

    for (const auto& [id, control] : h.editor->getControls())
    {
        auto* knob = dynamic_cast<ondel::Knob*> (control.get());

        if (knob == nullptr)
            continue;

        SCOPED_TRACE (id);
        auto& p = h.parameter (id);
        EXPECT_TRUE (knob->slider.isDoubleClickReturnEnabled());
        // The slider works in parameter units, so the default, which is normalised, is converted
        // back before the comparison.
        EXPECT_DOUBLE_EQ (knob->slider.getDoubleClickReturnValue(), (double) p.convertFrom0to1 (p.getDefaultValue()));
    }
}

TEST (EditorConstruction, EffectTogglesExplainTheirHoldNotes)
{
    EditorHarness h;
    // Index i of the three arrays goes together: getFxButton (i), its display name and its hold
    // note, one semitone up from C0 each.
    const juce::StringArray ids { "tapeStop", "halfTime", "doubleTime", "shutter", "gateFx", "grain", "vinyl" };
    const juce::StringArray names { "Tape Stop", "Half", "Double", "Shutter", "Gate", "Granular", "Vinyl" };
    const juce::StringArray notes { "C0", "C#0", "D0", "D#0", "E0", "F0", "F#0" };

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (ids[i]);
        auto* button = h.editor->getFxButton (i);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button, h.editor->getControl (ids[i]));
        EXPECT_EQ (button->getProperties()["qxHelpName"].toString(), names[i]);
        // Effect toggles get a hold note as help text; the option toggles below get no qxHelpText
        // property at all.
        EXPECT_EQ (button->getProperties()["qxHelpText"].toString(), "Hold MIDI " + notes[i]);
    }

    for (auto* id : { "sync", "loop", "keys", "mono", "reverse" })
    {
        SCOPED_TRACE (id);
        EXPECT_FALSE (h.editor->getControl (id)->getProperties().contains ("qxHelpText"));
    }

    // Choices carry the parameter's name and let the glossary explain.
    EXPECT_EQ (h.editor->getControl ("delayTime")->getProperties()["qxHelpName"].toString(), juce::String ("Delay Time"));
    EXPECT_EQ (h.editor->getControl ("sliceMode")->getProperties()["qxHelpName"].toString(), juce::String ("Slice Mode"));
    EXPECT_TRUE (h.editor->getControl ("sliceMode")->getProperties()["qxHelpText"].toString().isEmpty());
}

TEST (EditorConstruction, ChoiceButtonsUseTheEditorsOwnLabels)
{
    EditorHarness h;

    struct Expected { const char* id; juce::StringArray labels; };
    const Expected table[] {
        { "sliceCount", { "4", "8", "16", "32", "64" } },
        { "sliceMode", { "Grid", "Transient" } },
        { "filterType", { "LP", "HP", "BP" } },
        { "playMode", { "Gate", "One-Shot" } },
        { "shutterDiv", { "1/4", "1/8", "1/16", "1/32" } },
        { "gateDiv", { "1/4", "1/8", "1/16", "1/32" } },
    };

    for (const auto& e : table)
    {
        SCOPED_TRACE (e.id);
        auto* row = dynamic_cast<qx::ChoiceButtons*> (h.editor->getControl (e.id));
        ASSERT_NE (row, nullptr);
        EXPECT_FALSE (row->isToggleMode());
        ASSERT_EQ (row->getNumButtons(), e.labels.size());

        for (int i = 0; i < e.labels.size(); ++i)
            EXPECT_EQ (row->getButton (i)->getButtonText(), e.labels[i]);
    }

    auto* box = dynamic_cast<juce::ComboBox*> (h.editor->getControl ("delayTime"));
    ASSERT_NE (box, nullptr);
    // Six delay times; item ids start at 1, since a JUCE combo box id of 0 means no selection,
    // while the parameter counts from 0.
    EXPECT_EQ (box->getNumItems(), 6);
    EXPECT_EQ (box->getItemText (2), juce::String ("1/8D"));
    EXPECT_EQ (box->getItemId (0), 1);
    EXPECT_EQ (box->getJustificationType().getFlags(), juce::Justification::centred);
}

//==============================================================================
// Every control moves its parameter, and the parameter moves the control.

TEST (EditorBinding, EveryControlMovesItsParameterAndBack)
{
    EditorHarness h;

    for (const auto& [id, control] : h.editor->getControls())
    {
        SCOPED_TRACE (id);
        auto& p = h.parameter (id);

        switch (kindOf (control.get()))
        {
            case Kind::knob:
            {
                auto& slider = dynamic_cast<ondel::Knob&> (*control).slider;
                // 0.8 if the parameter sits below the middle, else 0.2, so the target is always at
                // least 0.3 normalised from where it starts.
                const auto target = p.convertFrom0to1 (p.getValue() < 0.5f ? 0.8f : 0.2f);
                slider.setValue (target, juce::sendNotificationSync);
                // The tolerance grows with the value: 1e-4 times one plus its magnitude.
                EXPECT_NEAR (h.raw (id), slider.getValue(), 1.0e-4 * (1.0 + std::abs (slider.getValue())));
                // Within 2 % of the range span, which allows for snapping to the parameter's
                // steps.
                EXPECT_NEAR (h.raw (id), target, 0.02 * (p.getNormalisableRange().end - p.getNormalisableRange().start));

                const auto moved = slider.getValue();
                // The middle, 0.5, is at least 0.3 from the 0.2 or 0.8 the slider holds, so the
                // slider must move.
                p.setValueNotifyingHost (0.5f);
                EXPECT_NEAR (slider.getValue(), h.raw (id), 1.0e-4 * (1.0 + std::abs (h.raw (id))));
                EXPECT_NE (slider.getValue(), moved);
                break;
            }

            case Kind::buttonRow:
            {
                auto& row = dynamic_cast<qx::ChoiceButtons&> (*control);
                // The next button, wrapping from the last back to the first.
                const auto other = (row.getSelectedIndex() + 1) % row.getNumButtons();
                row.getButton (other)->setToggleState (true, juce::sendNotificationSync);
                EXPECT_EQ ((int) h.raw (id), other);

                // Value 0 in parameter units is choice index 0, the first button.
                p.setValueNotifyingHost (p.convertTo0to1 (0.0f));
                EXPECT_EQ (row.getSelectedIndex(), 0);
                EXPECT_TRUE (row.getButton (0)->getToggleState());
                EXPECT_FALSE (row.getButton (other)->getToggleState());
                break;
            }

            case Kind::comboBox:
            {
                auto& box = dynamic_cast<juce::ComboBox&> (*control);
                EXPECT_EQ (box.getSelectedItemIndex(), (int) h.raw (id));
                // Index 5 is the last of the six items.
                box.setSelectedItemIndex (5, juce::sendNotificationSync);
                EXPECT_EQ ((int) h.raw (id), 5);

                // Value 1 in parameter units is index 1, the second item.
                p.setValueNotifyingHost (p.convertTo0to1 (1.0f));
                EXPECT_EQ (box.getSelectedItemIndex(), 1);
                break;
            }

            case Kind::toggle:
            {
                auto& button = dynamic_cast<juce::Button&> (*control);
                const auto was = button.getToggleState();
                // A toggle reads as on when its raw value is above 0.5.
                EXPECT_EQ (was, h.raw (id) > 0.5f);
                button.setToggleState (! was, juce::sendNotificationSync);
                EXPECT_EQ (h.raw (id) > 0.5f, ! was);

                // Putting the parameter back to the old state must put the button back.
                p.setValueNotifyingHost (was ? 1.0f : 0.0f);
                EXPECT_EQ (button.getToggleState(), was);
                break;
            }
        }
    }
}

TEST (EditorBinding, KnobsCarryTheirVaryRange)
{
    EditorHarness h;
    auto* knob = dynamic_cast<ondel::Knob*> (h.editor->getControl ("cutoff"));
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->slider.isBound());

    // vary keeps one amount slot per varied parameter; a negative index would mean cutoff has no
    // slot.
    const auto slot = h.processor.vary.indexOfParameter ("cutoff");
    ASSERT_GE (slot, 0);
    // rangeSetter must write the amount straight into the processor's slot for this parameter.
    knob->slider.rangeSetter (0.25f);
    EXPECT_FLOAT_EQ (h.processor.vary.amounts[slot].load(), 0.25f);
}

//==============================================================================
TEST (EditorWindow, ResizesWithinLimitsAtTheDesignAspect)
{
    EditorHarness h;
    auto& e = *h.editor;
    auto* c = e.getConstrainer();
    ASSERT_NE (c, nullptr);
    // The limits are the design size times 0.6 and 2.5, rounded: 976 × 0.6 = 585.6 → 586, 776 ×
    // 0.6 = 465.6 → 466, 976 × 2.5 = 2440 and 776 × 2.5 = 1940.
    EXPECT_EQ (c->getMinimumWidth(), 586);
    EXPECT_EQ (c->getMinimumHeight(), 466);
    EXPECT_EQ (c->getMaximumWidth(), 2440);
    EXPECT_EQ (c->getMaximumHeight(), 1940);
    EXPECT_DOUBLE_EQ (c->getFixedAspectRatio(), 976.0 / 776.0);
    EXPECT_TRUE (e.isResizable());
}

TEST (EditorWindow, ResizedScalesHeaderHelpBarLookAndFeelAndViews)
{
    EditorHarness h;
    auto& e = *h.editor;

    // darkTop and helpHeight are 36 and 26 scaled by width over 976 and rounded, e.g. at 586 the
    // scale is about 0.6004, giving 21.6 → 22 and 15.6 → 16.
    struct Case { int width, height; int darkTop, helpHeight; float scale; };
    const Case cases[] {
        { 976, 776, 36, 26, 1.0f },
        { 1220, 970, 45, 32, 1.25f },     // 32.5 rounds to even
        { 1464, 1164, 54, 39, 1.5f },
        { 586, 466, 22, 16, 586.0f / 976.0f },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.width);
        e.setSize (k.width, k.height);
        EXPECT_FLOAT_EQ (e.getScale(), k.scale);
        EXPECT_EQ ((int) e.getProperties()["qxDarkTop"], k.darkTop);
        // The help bar spans the full width along the bottom edge.
        EXPECT_EQ (e.getHelpBar().getBounds(), juce::Rectangle<int> (0, k.height - k.helpHeight, k.width, k.helpHeight));
        EXPECT_FLOAT_EQ (e.getEditorLookAndFeel().scale, k.scale);
        EXPECT_FLOAT_EQ (e.getWaveform().scale, k.scale);
        EXPECT_FLOAT_EQ (e.getPads().scale, k.scale);
        EXPECT_FLOAT_EQ (e.getAmpCurve().getScale(), k.scale);
        EXPECT_FLOAT_EQ (e.getDelayCurve().getScale(), k.scale);

        const auto& layout = e.getLayoutResult();
        // Rounds each edge rather than the size, so cells that share an edge in design units still
        // share it in pixels, with no gaps or overlaps.
        auto placed = [&] (const juce::String& cell)
        {
            const auto b = layout.findCell (cell)->bounds;
            const auto left = juce::roundToInt (b.getX() * k.scale), top = juce::roundToInt (b.getY() * k.scale);
            return juce::Rectangle<int> (left, top, juce::roundToInt (b.getRight() * k.scale) - left,
                                         juce::roundToInt (b.getBottom() * k.scale) - top);
        };

        EXPECT_EQ (e.getSourceBar().getBounds(), placed ("$source"));
        EXPECT_EQ (e.getWaveform().getBounds(), placed ("wave"));
        EXPECT_EQ (e.getPads().getBounds(), placed ("pads"));
        EXPECT_EQ (e.getAmpCurve().getBounds(), placed ("amp-curve"));
        EXPECT_EQ (e.getDelayCurve().getBounds(), placed ("delay-curve"));
        EXPECT_EQ (e.getControl ("halfTime")->getBounds(), placed ("halfTime"));
        EXPECT_EQ (e.getControl ("gain")->getBounds(), placed ("gain"));

        // Each dice button sits in its own layout cell as well.
        for (const auto& [cell, button] : e.getSectionDice().buttons)
            EXPECT_EQ (button->getBounds(), placed (cell)) << cell;
    }
}

TEST (EditorWindow, EverySectionButOutputHasADiceButton)
{
    EditorHarness h;
    juce::StringArray cells;

    for (const auto& [cell, button] : h.editor->getSectionDice().buttons)
    {
        cells.add (cell);
        EXPECT_EQ (button->getParentComponent(), h.editor.get());
    }

    // Eight sections have dice, in this order; the output section has none.
    EXPECT_EQ (cells, juce::StringArray ({ "play$dice", "performance$dice", "colour$dice", "delay$dice", "options$dice",
                                           "filter$dice", "slice$dice", "amp$dice" }));
}

/** The text of the button that has the keyboard focus, empty when none has. */
std::string focusedButton()
{
    // Only a Button counts, so a focused slider also gives an empty string.
    const auto* b = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
    return b != nullptr ? "\"" + b->getButtonText().toStdString() + "\"" : std::string();
}

TEST (EditorWindow, ClicksOnTheViewsPageButtonsAndTogglesFocusNoButton)
{
    EditorHarness h;
    // sliceCount index 3 gives 32 slices, which needs two pages of pads.
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (3.0f));
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("focus.wav", 2.0)));
    auto& e = *h.editor;
    auto& pads = e.getPads();
    ASSERT_EQ (pads.getNumPages(), 2);

    // A real desktop window, so clicks and focus changes go through its peer.
    showOnDesktop (e);
    ASSERT_EQ (focusedButton(), "");

    click (e.getWaveform(), e.getWaveform().getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (focusedButton(), "") << "after a click on the waveform";
    // The centre of the waveform falls on slice 16 of 32.
    EXPECT_EQ (h.processor.selectedSlice.load(), 16);

    click (pads, pads.getPadBounds (5).getCentre());
    EXPECT_EQ (focusedButton(), "") << "after a click on a pad";

    // The page buttons must never want focus, checked both before and after the click.
    EXPECT_FALSE (pads.nextButton.getWantsKeyboardFocus());
    click (pads.nextButton, pads.nextButton.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (pads.page, 1);
    EXPECT_EQ (focusedButton(), "") << "after a click on the page button";
    EXPECT_FALSE (pads.prevButton.getWantsKeyboardFocus());

    click (e.getAmpCurve(), e.getAmpCurve().getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (focusedButton(), "") << "after a click on a preview curve";

    const auto background = editortest::backgroundPoint (e);
    // An origin point means backgroundPoint found no background to click.
    ASSERT_FALSE (background.isOrigin());
    click (e, background);
    EXPECT_EQ (focusedButton(), "") << "after a click on the background";

    // The window does take the focus: a knob still gets it from a click, and
    // a click on a toggle then takes it off the knob without keeping it.
    auto& glide = dynamic_cast<ondel::Knob&> (*e.getControl ("glide")).slider;
    // A knob's slider does take the focus, so the empty results above are not due to a window that
    // cannot hold focus.
    click (glide, glide.getLocalBounds().getCentre().toFloat());
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &glide);

    auto& sync = *e.getControl ("sync");
    click (sync, sync.getLocalBounds().getCentre().toFloat());
    // The toggle takes the focus off the knob but does not keep it.
    EXPECT_EQ (focusedButton(), "") << "after a click on a toggle";
    EXPECT_NE (juce::Component::getCurrentlyFocusedComponent(), &glide);
}

//==============================================================================
// The 33 ms poll

TEST (EditorPoll, PushesSelectionPlayPositionActivityAndTempo)
{
    EditorHarness h;
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("poll.wav")));
    auto& e = *h.editor;

    // These atomics are what the poll copies into the waveform and the pads.
    h.processor.selectedSlice.store (5);
    h.processor.playhead.store (0.25f);
    h.processor.sliceActive[3].store (true);
    e.timerCallback();

    EXPECT_EQ (e.getWaveform().selectedSlice, 5);
    EXPECT_EQ (e.getPads().selectedSlice, 5);
    EXPECT_FLOAT_EQ (e.getWaveform().playPosition, 0.25f);
    EXPECT_TRUE (e.isWaveSliceActive (3));
    EXPECT_TRUE (e.isPadSliceActive (3));
    EXPECT_FALSE (e.isWaveSliceActive (4));
    // Indices outside the slice range, -1 and 64, read as inactive.
    EXPECT_FALSE (e.isWaveSliceActive (-1));
    EXPECT_FALSE (e.isWaveSliceActive (64));
    EXPECT_TRUE (e.getWaveform().isSliceActive (3));
    EXPECT_TRUE (e.getPads().isActive (3));

    // A NaN play position is always taken over, and draws no line.
    h.processor.playhead.store (std::numeric_limits<float>::quiet_NaN());
    e.timerCallback();
    EXPECT_TRUE (std::isnan (e.getWaveform().playPosition));
    // A negative position is copied unchanged too.
    h.processor.playhead.store (-1.0f);
    e.timerCallback();
    EXPECT_FLOAT_EQ (e.getWaveform().playPosition, -1.0f);

    h.processor.hostBpm.store (121.0);
    e.timerCallback();
    auto* info = dynamic_cast<juce::Label*> (e.getSourceBar().getWidget ("info"));
    ASSERT_NE (info, nullptr);
    // The host tempo is appended to the info line with one decimal place.
    EXPECT_TRUE (info->getText().endsWith ("   |   HOST 121.0 BPM")) << info->getText();
}

TEST (EditorPoll, LightsTheEffectTogglesWhileTheirNotesAreHeld)
{
    EditorHarness h;
    auto& e = *h.editor;
    auto* doubleTime = e.getFxButton (2);
    ASSERT_NE (doubleTime, nullptr);
    // getWithDefault, since the lit property may not exist before the first tick.
    EXPECT_FALSE ((bool) doubleTime->getProperties().getWithDefault ("lit", false));

    h.processor.forcedFxShown[2].store (true);
    e.timerCallback();
    EXPECT_TRUE ((bool) doubleTime->getProperties()["lit"]);
    // Lit is only a light: the toggle state and the parameter both stay off.
    EXPECT_FALSE (doubleTime->getToggleState());
    EXPECT_LT (h.raw ("doubleTime"), 0.5f);

    for (int i = 0; i < 7; ++i)
    {
        if (i != 2)
        {
            EXPECT_FALSE ((bool) e.getFxButton (i)->getProperties().getWithDefault ("lit", false)) << i;
        }
    }

    h.processor.forcedFxShown[2].store (false);
    e.timerCallback();
    EXPECT_FALSE ((bool) doubleTime->getProperties()["lit"]);
}

TEST (EditorPoll, HeldNoteLightsTheToggleThroughTheAudioThread)
{
    EditorHarness h;
    // Note 26 is two semitones above 24, and 24 would be C0 given the hold notes above, so it is
    // D0, the hold note of toggle 2.
    h.processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 26, (juce::uint8) 100), 0);
    h.processor.processBlock (audio, midi);
    h.editor->timerCallback();
    EXPECT_TRUE ((bool) h.editor->getFxButton (2)->getProperties()["lit"]);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 26), 0);
    h.processor.processBlock (audio, midi);
    h.editor->timerCallback();
    EXPECT_FALSE ((bool) h.editor->getFxButton (2)->getProperties()["lit"]);
    // Releasing the note turns the light off and leaves the toggle itself untouched.
    EXPECT_FALSE (h.editor->getFxButton (2)->getToggleState());
}

TEST (EditorPoll, SensitivityKnobWorksOnlyInTransientMode)
{
    EditorHarness h;
    auto* knob = h.editor->getControl ("sensitivity");
    ASSERT_NE (knob, nullptr);

    // Grid by default: disabled before the first tick.
    EXPECT_FALSE (knob->isEnabled());

    h.parameter ("sliceMode").setValueNotifyingHost (1.0f);
    h.editor->timerCallback();
    EXPECT_TRUE (knob->isEnabled());

    // Back to grid at 0; the next tick disables the knob again.
    h.parameter ("sliceMode").setValueNotifyingHost (0.0f);
    h.editor->timerCallback();
    EXPECT_FALSE (knob->isEnabled());
}

TEST (EditorPoll, InvalidatesACurveOnlyWhenItsInputsChange)
{
    EditorHarness h;
    auto& e = *h.editor;
    // Ticks once, so later ticks compare against the inputs of this one.
    e.timerCallback();

    // Paint once so that both curves hold a drawing.
    editortest::render (e);
    ASSERT_TRUE (e.getAmpCurve().getCachedImage().isValid());
    ASSERT_TRUE (e.getDelayCurve().getCachedImage().isValid());

    e.timerCallback();
    EXPECT_TRUE (e.getAmpCurve().getCachedImage().isValid());
    EXPECT_TRUE (e.getDelayCurve().getCachedImage().isValid());

    // release changes only the amp curve's drawing; the delay curve keeps its cache.
    h.parameter ("release").setValueNotifyingHost (0.7f);
    e.timerCallback();
    EXPECT_FALSE (e.getAmpCurve().getCachedImage().isValid());
    EXPECT_TRUE (e.getDelayCurve().getCachedImage().isValid());

    editortest::render (e);
    // Re-rendered first, so both caches are valid before the host tempo changes, which touches
    // only the delay curve.
    h.processor.hostBpm.store (121.0);
    e.timerCallback();
    EXPECT_TRUE (e.getAmpCurve().getCachedImage().isValid());
    EXPECT_FALSE (e.getDelayCurve().getCachedImage().isValid());

    editortest::render (e);
    // delayFeedback invalidates the delay curve as well.
    h.parameter ("delayFeedback").setValueNotifyingHost (0.1f);
    e.timerCallback();
    EXPECT_FALSE (e.getDelayCurve().getCachedImage().isValid());
}

//==============================================================================
// The info line

juce::String infoText (OndelEditor& e)
{
    auto* info = dynamic_cast<juce::Label*> (e.getSourceBar().getWidget ("info"));
    // A missing label yields a marker text, so the comparisons fail with a readable message.
    return info != nullptr ? info->getText() : juce::String ("<no info label>");
}

TEST (EditorInfoLine, ShowsNoSampleAndTheHostTempo)
{
    EditorHarness h;
    // A fresh processor reports 120 as the host tempo.
    EXPECT_EQ (infoText (*h.editor), juce::String ("No sample loaded   |   HOST 120.0 BPM"));
}

TEST (EditorInfoLine, ShowsNameTempoSlicesLengthAndHostTempo)
{
    EditorHarness h;
    h.processor.hostBpm.store (98.0);
    ASSERT_TRUE (h.load (editortest::writeLoopFile ("loop.wav", 4.0)));

    // The name drops the file's extension; the sample's own tempo and the host tempo are shown as
    // separate fields.
    EXPECT_EQ (infoText (*h.editor),
               juce::String ("loop   |   120.0 BPM   |   16 slices   |   4.00 s   |   HOST 98.0 BPM"));

    // A re-slice renews the count.
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (0.0f));
    h.deliver();
    EXPECT_EQ (infoText (*h.editor),
               juce::String ("loop   |   120.0 BPM   |   4 slices   |   4.00 s   |   HOST 98.0 BPM"));
}

TEST (EditorInfoLine, FormatsTempoFromTheNameAndFractionalLengths)
{
    ondel::SampleData data;
    // 66150 frames at 44100 Hz is 1.50 s; tempi show one decimal, so 87.26 gives 87.3 and 133.333
    // gives 133.3.
    data.buffer = std::make_shared<juce::AudioBuffer<float>> (1, 66150);
    data.sampleRate = 44100.0;
    data.bpm = 87.26;
    data.name = "amen 87";
    data.sliceStarts = { 0, 100, 200 };

    EXPECT_EQ (makeInfoText (&data, 133.333), juce::String ("amen 87   |   87.3 BPM   |   3 slices   |   1.50 s   |   HOST 133.3 BPM"));

    // Without a buffer the length reads 0.00 s, while the name, tempo and slice count still show.
    data.buffer.reset();
    EXPECT_EQ (makeInfoText (&data, 0.0), juce::String ("amen 87   |   87.3 BPM   |   3 slices   |   0.00 s   |   HOST 0.0 BPM"));
    // A null record gives only the no-sample text and the host tempo.
    EXPECT_EQ (makeInfoText (nullptr, 98.0), juce::String ("No sample loaded   |   HOST 98.0 BPM"));
}

//==============================================================================
// The waveform overview

TEST (EditorOverview, OneColumnPerSampleUpTo4096)
{
    struct Case { int length, columns; };
    // Audio up to 4096 samples gets one column per sample; longer audio is reduced to 4096
    // columns.
    const Case cases[] { { 3, 3 }, { 4096, 4096 }, { 4097, 4096 }, { 1000000, 4096 } };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.length);
        juce::AudioBuffer<float> audio (2, k.length);
        audio.clear();
        // A single nonzero sample at the very end, in the second channel only, must normalise to 1
        // in the last column while the first stays 0.
        audio.setSample (1, k.length - 1, -0.5f);
        const auto peaks = makePeakOverview (audio);
        ASSERT_EQ ((int) peaks.size(), k.columns);
        EXPECT_FLOAT_EQ (peaks.back(), 1.0f);
        EXPECT_FLOAT_EQ (peaks.front(), 0.0f);
    }

    EXPECT_TRUE (makePeakOverview (juce::AudioBuffer<float> (2, 0)).empty());
}

TEST (EditorOverview, PeaksAreTheLargestMagnitudeOverChannelsNormalised)
{
    juce::AudioBuffer<float> audio (2, 4);
    const float left[] { 0.1f, -0.4f, 0.0f, 0.2f };
    // The largest magnitude per frame over both channels is 0.2, 0.4, 0.05 and 0.8; dividing by
    // 0.8 gives 0.25, 0.5, 0.0625 and 1.
    const float right[] { -0.2f, 0.3f, 0.05f, -0.8f };
    audio.copyFrom (0, 0, left, 4);
    audio.copyFrom (1, 0, right, 4);

    const auto peaks = makePeakOverview (audio);
    ASSERT_EQ (peaks.size(), 4u);
    EXPECT_FLOAT_EQ (peaks[0], 0.25f);
    EXPECT_FLOAT_EQ (peaks[1], 0.5f);
    EXPECT_FLOAT_EQ (peaks[2], 0.0625f);
    EXPECT_FLOAT_EQ (peaks[3], 1.0f);

    juce::AudioBuffer<float> silence (1, 10);
    silence.clear();
    // All-silent audio must give columns of exactly 0.
    for (auto v : makePeakOverview (silence))
        EXPECT_EQ (v, 0.0f);
}

TEST (EditorOverview, ReslicingKeepsTheOverviewAndANewLoadRenewsIt)
{
    EditorHarness h;
    const auto file = editortest::writeLoopFile ("overview.wav", 2.0);
    ASSERT_TRUE (h.load (file));

    auto& wave = h.editor->getWaveform();
    ASSERT_EQ (wave.sample, h.processor.sampleData);
    ASSERT_EQ (wave.peaks.size(), 4096u);
    EXPECT_EQ (h.editor->getPads().sample, h.processor.sampleData);

    editortest::render (*h.editor);
    ASSERT_TRUE (wave.cachedImage.isValid());
    // Counts the builds of the bar image, so a rebuild during the next render would show.
    const auto builds = wave.getImageBuildCount();

    // Same audio, new slices: the bar image stays.
    h.parameter ("sliceCount").setValueNotifyingHost (h.parameter ("sliceCount").convertTo0to1 (4.0f));
    h.deliver();
    EXPECT_EQ (wave.sample->getNumSlices(), 64);
    EXPECT_TRUE (wave.cachedImage.isValid());
    editortest::render (*h.editor);
    EXPECT_EQ (wave.getImageBuildCount(), builds);

    // The same file again is new audio.
    ASSERT_TRUE (h.load (file));
    EXPECT_FALSE (wave.cachedImage.isValid());
    EXPECT_EQ (wave.peaks.size(), 4096u);

    // Clearing removes the sample; the waveform's peaks empty and the pads fall back to one page.
    h.editor->onSourceAction ("clear");
    h.deliver();
    EXPECT_EQ (wave.sample, nullptr);
    EXPECT_TRUE (wave.peaks.empty());
    EXPECT_EQ (h.editor->getPads().getNumPages(), 1);
}

TEST (EditorOverview, ShowsTheSampleTheProcessorHeldBeforeTheEditorOpened)
{
    OndelProcessor processor;
    ASSERT_TRUE (processor.loadSampleFile (editortest::writeLoopFile ("before.wav", 1.0)));
    // Dispatched before the editor exists, so the editor must read the sample from the processor
    // when it is built.
    processor.sampleBroadcaster.dispatchPendingMessages();

    OndelEditor editor (processor);
    EXPECT_EQ (editor.getSample(), processor.sampleData);
    EXPECT_EQ (editor.getWaveform().sample, processor.sampleData);
    EXPECT_FALSE (editor.getWaveform().peaks.empty());
    EXPECT_TRUE (infoText (editor).startsWith ("before   |   "));
    // Still disabled with no tick, since slice mode is grid by default.
    EXPECT_FALSE (editor.getControl ("sensitivity")->isEnabled());
}

} // namespace
