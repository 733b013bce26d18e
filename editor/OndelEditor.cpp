/*
 * Builds the sampler's editor on the shared editor shell. It creates one control per parameter and
 * binds it, places the controls from the solved layout on every resize, and paints a background of
 * the backdrop photograph, shading and section frames that is cached per size. A timer polls the
 * processor's atomics (selected slice, playhead, active slices, forced effects, host tempo) and
 * repaints only what changed, and only while the window can be seen. A change listener picks up
 * each published sample and rebuilds the peak overview only when the audio itself differs. Pad
 * presses become note-ons on the processor's keyboard state, and each note is remembered per pad
 * so that it can be ended.
 */
#include "editor/OndelEditor.h"

#include "editor/Backdrop.h"
#include "editor/Colours.h"
#include "editor/EditorLayout.h"
#include "editor/KnobView.h"
#include "editor/Repaint.h"
#include "kit/ChoiceButtons.h"
#include "kit/HelpLine.h"
#include "kit/KnobRenderer.h"
#include "kit/ThemePainters.h"
#include "kit/layout/SectionPainter.h"

#include <optional>

namespace
{
    using qx::theme::colour;

    constexpr juce::uint32 curveColour = 0xffd08a52;
    constexpr float headerHeight = 36.0f;
    constexpr float helpBarHeight = 26.0f;
    // Caps the peak overview: a shorter sample gets one column per frame, a longer one exactly
    // 4096 columns.
    constexpr int maxOverviewColumns = 4096;
    // A choice with more labels than this becomes a combo box; one with up to five labels becomes
    // a row of buttons (filterType's three, for instance).
    constexpr int maxChoiceButtons = 5;
    // Pad n plays note 36 + n; with the keys option on, every pad plays note 60 instead.
    constexpr int padBaseNote = 36;
    constexpr int keysModeNote = 60;
    constexpr float padVelocity = 0.85f;
    constexpr int midiChannel = 1;

    // Performance-section separators, from the section's inner left edge.
    constexpr float separatorOffsets[] { 113.0f, 239.0f, 425.0f, 599.0f };

    const juce::String idleHelp { "Slice sampler: drop a sample, play the slices from the pads or MIDI" };
    // Followed by the note name of the effect's MIDI switch, e.g. "Hold MIDI " plus the name of
    // firstFxNote + i.
    const juce::String fxHelpPrefix { "Hold MIDI " };
    const juce::String infoSeparator { "   |   " };

    // These six ids get role 2 whatever role addKnob is asked for; the constructor asks for role 1
    // for each of them.
    bool isRoleTwoKnob (const juce::String& id)
    {
        return id == "attack" || id == "release" || id == "bits" || id == "downsample" || id == "drive" || id == "width";
    }
}

// Drag acceptance checks these endings without regard to case; chooseFile's filter string lists
// the same six.
const juce::StringArray OndelEditor::audioFileExtensions { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" };

//==============================================================================
OndelEditor::OndelEditor (OndelProcessor& p)
    : qx::EditorShell (p, "Ondel", ondel::buildEditorLayout()),
      processorRef (p),
      lookAndFeel (ondel::colours::amber()),
      sourceBar (ondel::makeSourceItems()),
      ampCurve ([this] (float x) { return ampCurveShape (x); }, juce::Colour (curveColour), "Shape"),
      delayCurve ([this] (float x) { return delayCurveShape (x); }, juce::Colour (curveColour), "0-4 s")
{
    // The look and feel is set before any control is added, and the destructor resets it to null
    // before the lookAndFeel member is destroyed.
    setLookAndFeel (&lookAndFeel);
    // -1 marks a pad that holds no note; onPadDown stores the note it started, and onPadUp ends it
    // and resets the slot.
    padNotes.fill (-1);

    addKnob ("pitch", "Pitch", 0);
    addKnob ("glide", "Glide", 0);
    addKnob ("sensitivity", "Sensitivity", 2);
    addKnob ("cutoff", "Cutoff", 2);
    addKnob ("resonance", "Reso", 2);
    addKnob ("lfoRate", "LFO Rate", 2);
    addKnob ("lfoDepth", "LFO Depth", 2);
    addKnob ("tapeTime", "Stop Time", 2);
    addKnob ("gateDuty", "Gate Duty", 2);
    addKnob ("grainSize", "Gr Size", 2);
    addKnob ("grainSpray", "Gr Spray", 2);
    addKnob ("grainMix", "Gr Mix", 2);
    addKnob ("vinylAmount", "Vinyl Amt", 2);
    addKnob ("attack", "Attack", 1);
    addKnob ("release", "Release", 1);
    addKnob ("delayFeedback", "Feedback", 1);
    addKnob ("delayMix", "Mix", 1);
    addKnob ("bits", "Bits", 1);
    addKnob ("downsample", "Downsamp.", 1);
    addKnob ("drive", "Drive", 1);
    addKnob ("width", "Width", 1);
    addKnob ("gain", "Gain", 1);

    addChoice ("sliceCount", ondel::choices::sliceCount);
    addChoice ("sliceMode", { "Grid", "Transient" });
    addChoice ("filterType", { "LP", "HP", "BP" });
    addChoice ("playMode", { "Gate", "One-Shot" });
    addChoice ("shutterDiv", ondel::choices::syncDivision);
    addChoice ("gateDiv", ondel::choices::syncDivision);
    addChoice ("delayTime", ondel::choices::delayTime);

    addToggle ("sync", "Sync");
    addToggle ("loop", "Loop");
    addToggle ("keys", "Keys");
    addToggle ("mono", "Mono");
    addToggle ("reverse", "Reverse");
    addToggle ("tapeStop", "Tape Stop");
    addToggle ("halfTime", "Half");
    addToggle ("doubleTime", "Double");
    addToggle ("shutter", "Shutter");
    addToggle ("gateFx", "Gate");
    addToggle ("grain", "Granular");
    addToggle ("vinyl", "Vinyl");

    // Each effect switch id is matched to its control. Only a control that is a Button fills the
    // slot in fxButtons; any other slot stays as it was. The help name is the note name with
    // sharps and octave, with middle C counted as octave 3.
    for (int i = 0; i < ondel::ids::numFxSwitches; ++i)
    {
        for (auto& [id, control] : controls)
        {
            if (id != ondel::ids::fxSwitches[i])
                continue;

            if (auto* button = dynamic_cast<juce::Button*> (control.get()))
            {
                fxButtons[(size_t) i] = button;
                auto& help = button->getProperties();
                help.set ("qxHelpName", button->getButtonText());
                help.set ("qxHelpText", fxHelpPrefix + juce::MidiMessage::getMidiNoteName (ondel::ids::firstFxNote + i,
                                                                                           true, true, 3));
            }
        }
    }

    // Cached so that each timer tick can enable it only in transient slice mode.
    sensitivityKnob = getControl ("sensitivity");

    // Each callback captures this; the destructor clears the pads' callbacks before the pads
    // themselves go.
    sourceBar.onAction = [this] (const juce::String& id) { onSourceAction (id); };
    sourceBar.canAcceptFiles = [this] (const juce::StringArray& files) { return acceptsAudioFiles (files); };
    sourceBar.onFilesDropped = [this] (const juce::StringArray& files, const juce::String& item) { loadDroppedFiles (files, item); };

    waveform.isSliceActive = [this] (int slice) { return isWaveSliceActive (slice); };
    waveform.onSliceClicked = [this] (int slice) { selectSlice (slice); };

    pads.isActive = [this] (int slice) { return isPadSliceActive (slice); };
    pads.onSwap = [this] (int a, int b) { swapPadSlices (a, b); };
    pads.onPadDown = [this] (int position) { onPadDown (position); };
    pads.onPadUp = [this] (int position) { onPadUp (position); };

    addAndMakeVisible (sourceBar);
    addAndMakeVisible (waveform);
    addAndMakeVisible (pads);
    addAndMakeVisible (ampCurve);
    addAndMakeVisible (delayCurve);

    // The first call is made directly, so the sample already published shows without waiting for a
    // broadcast.
    processorRef.sampleBroadcaster.addChangeListener (this);
    changeListenerCallback (&processorRef.sampleBroadcaster);

    helpBar.setIdleText (idleHelp);
    helpBar.repaint();

    initialiseShell();

    // One poll before the timer starts takes over the processor's current state at once.
    timerCallback();

    // The knobs' vary polls were started one by one as they were bound;
    // restarted together they fall due together, one timer message for all
    // of them (each on every other tick of this timer) instead of several.
    for (auto& [id, control] : controls)
        if (auto* knob = dynamic_cast<qx::KnobWithLabel*> (control.get()))
            if (knob->slider.isTimerRunning())
                knob->slider.startTimer (qx::VarySlider::pollIntervalMs);

    startTimer (timerIntervalMs);
}

OndelEditor::~OndelEditor()
{
    // The mouse-up of a pad held as the window goes never comes: its note
    // would sound on with nothing left to end it.
    pads.abandonPress();
    releaseHeldPads();
    // The callbacks are cleared after the release, so the pads hold nothing that calls into this
    // editor for the rest of its teardown.
    pads.onPadDown = nullptr;
    pads.onPadUp = nullptr;
    pads.onSwap = nullptr;
    pads.isActive = nullptr;

    // The broadcaster belongs to the processor, which outlives the editor, so the listener must be
    // removed here.
    processorRef.sampleBroadcaster.removeChangeListener (this);
    // A LookAndFeel still in use when it is destroyed trips JUCE's assertion, and lookAndFeel is a
    // member destroyed after this body.
    setLookAndFeel (nullptr);

    // The backdrop copies outlive the window; a closed one leaves little.
    ondel::releaseBackdropCopies();
}

//==============================================================================
void OndelEditor::addKnob (const juce::String& parameterID, const juce::String& caption, int role)
{
    const auto finalRole = isRoleTwoKnob (parameterID) ? 2 : role;
    const auto formatted = qx::theme::formatLabel (caption);

    auto knob = std::make_unique<ondel::Knob> (formatted);
    // Only pitch is drawn as bipolar, around its centre.
    knob->slider.getProperties().set ("bipolar", parameterID == "pitch");

    // The binding and the double-click default exist only for a real parameter; the default is
    // stored normalised, so it is converted to the slider's real range.
    if (auto* parameter = processorRef.parameters.getParameter (parameterID))
    {
        knob->attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            processorRef.parameters, parameterID, knob->slider);
        knob->slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    qx::setHelp (*knob, formatted, {});

    // The metrics follow the final role, so the disabled drawing scales the same way as the
    // enabled knob; the Knob constructor had set role 1.
    knob->baseMetrics = qx::knobMetricsForRole (finalRole);
    knob->setRole (finalRole);

    qx::layout::tagParameterView (*knob, parameterID, {});

    if (processorRef.parameters.getParameter (parameterID) != nullptr)
        qx::vary::bind (knob->slider, processorRef.vary, parameterID, {});

    addControl (parameterID, std::move (knob));
}

void OndelEditor::addChoice (const juce::String& parameterID, const juce::StringArray& labels)
{
    auto* parameter = processorRef.parameters.getParameter (parameterID);
    std::unique_ptr<juce::Component> control;

    // Combo item ids start at 1; the attachment maps item id 1 to choice index 0. Every attachment
    // lives in comboAttachments for the editor's life.
    if (labels.size() > maxChoiceButtons)
    {
        auto box = std::make_unique<juce::ComboBox>();
        box->addItemList (labels, 1);
        box->setJustificationType (juce::Justification::centred);
        box->setMouseClickGrabsKeyboardFocus (false);   // Return would open the menu again
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processorRef.parameters, parameterID, *box));
        qx::layout::tagParameterView (*box, parameterID, {});
        control = std::move (box);
    }
    else
    {
        auto row = std::make_unique<qx::ChoiceButtons> (labels, false);
        qx::layout::tagParameterView (*row, parameterID, parameterID);

        // Unreachable for the IDs built here: every one names a parameter.
        if (parameter != nullptr)
            row->attach (*parameter);

        control = std::move (row);
    }

    // The help name is the parameter's name cut to 64 characters, or the bare id when there is no
    // such parameter.
    qx::setHelp (*control, parameter != nullptr ? parameter->getName (64) : parameterID, {});
    addControl (parameterID, std::move (control));
}

void OndelEditor::addToggle (const juce::String& parameterID, const juce::String& caption)
{
    auto button = std::make_unique<juce::TextButton> (caption);
    button->setButtonText (caption);
    button->setClickingTogglesState (true);
    button->setMouseClickGrabsKeyboardFocus (false);   // Return would flip it back

    // A toggle with no parameter behind it still shows and flips, but it drives nothing.
    if (processorRef.parameters.getParameter (parameterID) != nullptr)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            processorRef.parameters, parameterID, *button));

    qx::layout::tagParameterView (*button, parameterID, {});
    addControl (parameterID, std::move (button));
}

// controls keeps the order controls were added in; getControl returns the first control with the
// id, by a linear scan.
void OndelEditor::addControl (const juce::String& parameterID, std::unique_ptr<juce::Component> control)
{
    addAndMakeVisible (*control);
    controls.emplace_back (parameterID, std::move (control));
}

juce::Component* OndelEditor::getControl (const juce::String& parameterID) const
{
    for (const auto& [id, control] : controls)
        if (id == parameterID)
            return control.get();

    return nullptr;
}

// An index out of range gives null, as does an effect whose control was not a Button.
juce::Button* OndelEditor::getFxButton (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) fxButtons.size()) ? fxButtons[(size_t) index] : nullptr;
}

// -1 for a position out of range or a pad that holds no note.
int OndelEditor::getPadNote (int position) const noexcept
{
    return juce::isPositiveAndBelow (position, (int) padNotes.size()) ? padNotes[(size_t) position] : -1;
}

float OndelEditor::getScale() const noexcept
{
    // The window width over the layout width: a layout 976 wide shown 1464 wide gives 1.5. jmax
    // keeps an empty layout from dividing by zero.
    return (float) getWidth() / (float) juce::jmax (layout.width, 1);
}

float OndelEditor::rawValue (const juce::String& parameterID) const
{
    // Any id without a parameter reads as 0.
    if (auto* raw = processorRef.parameters.getRawParameterValue (parameterID))
        return raw->load();

    return 0.0f;
}

float OndelEditor::ampCurveShape (float x) const
{
    return ondel::envelopeShape (processorRef, x);
}

float OndelEditor::delayCurveShape (float x) const
{
    return ondel::echoShape (processorRef, x);
}

//==============================================================================
void OndelEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto s = getScale();

    lookAndFeel.scale = s;
    // The header height in pixels; at s = 1.5 it is 54.
    getProperties().set ("qxDarkTop", juce::roundToInt (headerHeight * s));

    // The help bar is as tall as the scaled bar height allows, at most the window height, and is
    // pinned to the window's bottom edge.
    const auto e = juce::jmin (h, juce::roundToInt (helpBarHeight * s));
    helpBar.setScale (s);
    helpBar.repaint();
    helpBar.setBounds (0, h - e, w, e);

    // The dice buttons are placed only once a layout result for them exists.
    if (sectionDice.result != nullptr)
        for (auto& [cell, button] : sectionDice.buttons)
            sectionDice.result->place (*button, cell, s);

    for (auto& [id, control] : controls)
        layout.place (*control, id, s);

    // These names are the layout's source bar, panel and curve names.
    layout.place (sourceBar, "$source", s);
    layout.place (waveform, "wave", s);
    layout.place (pads, "pads", s);

    waveform.scale = s;
    pads.setScale (s);

    ampCurve.setScale (s);
    delayCurve.setScale (s);

    layout.place (ampCurve, "amp-curve", s);
    layout.place (delayCurve, "delay-curve", s);
}

void OndelEditor::paint (juce::Graphics& g)
{
    // Nothing of the background moves, and the views over it are not opaque:
    // every repaint of a view repaints the background beneath it, so it is
    // drawn once per size into an image of physical pixel size and copied 1:1.
    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    // The physical scale is clamped at 1. A window 600 wide at a scale of 2 gets a 1200-pixel-wide
    // image, which is then drawn into 600 logical units.
    const auto widthPx = juce::roundToInt ((float) getWidth() * p);
    const auto heightPx = juce::roundToInt ((float) getHeight() * p);

    // A zero-sized window draws nothing and keeps the old image.
    if (widthPx < 1 || heightPx < 1)
        return;

    // The image is rebuilt only when its pixel size changes, or after visibilityChanged has
    // dropped it; backgroundBuilds counts each rebuild.
    if (background.isNull() || background.getWidth() != widthPx || background.getHeight() != heightPx)
    {
        background = juce::Image (juce::Image::ARGB, widthPx, heightPx, true, juce::SoftwareImageType());
        ++backgroundBuilds;
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (p));
        paintBackground (bg);
    }

    g.setOpacity (1.0f);
    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void OndelEditor::paintBackground (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto s = getScale();
    const auto ink = colour (3);

    // Layers from the bottom: the ink fill, the photograph, a vertical shade from 0.18 to 0.9
    // alpha, a warm border, the header, the section cards and the performance separators.
    g.setColour (ink);
    g.fillRect (0.0f, 0.0f, w, h);

    // The photograph at physical pixel size, so it maps 1:1 onto the screen.
    const auto p = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const auto backdrop = ondel::backdropImage (juce::roundToInt (w * p), juce::roundToInt (h * p));

    if (backdrop.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (backdrop, { 0.0f, 0.0f, w, h }, juce::RectanglePlacement::stretchToFit);
    }

    juce::ColourGradient shade (ink.withAlpha (0.18f), 0.0f, 0.0f, ink.withAlpha (0.9f), 0.0f, h, false);
    shade.addColour (0.28, ink.withAlpha (0.38f));
    shade.addColour (0.55, ink.withAlpha (0.62f));
    g.setGradientFill (shade);
    g.fillRect (0.0f, 0.0f, w, h);

    const auto warm = colour (6);
    g.setGradientFill (juce::ColourGradient (warm.withAlpha (0.22f), 0.0f, 0.0f, warm.withAlpha (0.04f), 0.0f, h, false));
    // The border is 0.75 units wide, but never thinner than one pixel.
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), juce::jmax (0.75f * s, 1.0f));

    qx::theme::drawProductHeader (g, { 0.0f, 0.0f, w, headerHeight * s }, s);
    qx::layout::paintLayoutSections (layout, g, s, {});

    for (const auto& section : layout.sections)
    {
        if (section.key != "performance")
            continue;

        // The 12 matches the layout's section inset, so the separator offsets share the column
        // table's origin. Each separator is a dark line and then a faint light one, one unit each,
        // from 29 units below the section's top to 12 above its bottom.
        const auto x0 = section.bounds.getX() + 12.0f;
        const auto top = (section.bounds.getY() + 29.0f) * s;
        const auto height = (section.bounds.getBottom() - 12.0f) * s - top;

        for (auto o : separatorOffsets)
        {
            g.setColour (colour (35).withAlpha ((juce::uint8) 0x99));
            g.fillRect ((x0 + o) * s, top, s, height);
            g.setColour (colour (68).withAlpha ((juce::uint8) 0x1c));
            g.fillRect ((x0 + o + 1.0f) * s, top, s, height);
        }
    }
}

void OndelEditor::visibilityChanged()
{
    if (isVisible())
        return;

    // Pads held when the window hides would otherwise never get their mouse-up.
    releaseHeldPads();

    // A host may hide the window rather than close it: a hidden window keeps
    // no window-sized picture, and showing it again draws one anew.
    background = {};
}

//==============================================================================
void OndelEditor::timerCallback()
{
    if (sensitivityKnob != nullptr)
        sensitivityKnob->setEnabled (rawValue ("sliceMode") > 0.5f);

    // A window that is hidden, minimised or unmapped paints nothing: the
    // values are still taken over, and showing it again repaints it whole.
    // Asking costs a round trip to the window system, so only a poll that
    // found something to repaint, or a held pad, asks, and only once.
    std::optional<bool> viewable;
    // The answer is asked for once per tick at most, and only by a branch that has something to
    // do.
    const auto showing = [this, &viewable]
    {
        if (! viewable.has_value())
            viewable = ondel::isWindowViewable (*this);

        return *viewable;
    };

    // A host hides its window by unmapping it, which the pads are not told
    // of, and the mouse-up then goes to whatever window is under the pointer.
    if (pads.pressedPad >= 0 && ! showing())
        pads.releasePress();

    const auto sel = processorRef.selectedSlice.load();

    if (waveform.selectedSlice != sel)
    {
        // The selection is stored even while hidden, so it is already current when the window
        // shows again.
        waveform.selectedSlice = sel;

        if (showing())
            waveform.repaint();
    }

    const auto pos = processorRef.playhead.load();

    // The strip under the old line is repainted before the position changes, then the strip under
    // the new one.
    if (! (waveform.playPosition == pos))
    {
        // Only the strips under the old and the new line change.
        if (showing())
            ondel::repaintExactly (waveform, waveform.getPlayLineArea (waveform.playPosition));

        waveform.playPosition = pos;

        if (showing())
            ondel::repaintExactly (waveform, waveform.getPlayLineArea (pos));
    }

    if (pads.selectedSlice != sel)
    {
        pads.selectedSlice = sel;

        if (showing())
            pads.repaint();
    }

    // One bit per slice, with bit i for slice i. If the bits were 0b001 and slices 0 and 2 now
    // play (0b101), then changed is 0b100 and only slice 2's tick and pads repaint.
    juce::uint64 bits = 0;

    if (sample != nullptr)
        for (int i = 0; i < juce::jmin (sample->getNumSlices(), OndelProcessor::maxSlices); ++i)
            if (processorRef.sliceActive[(size_t) i].load (std::memory_order_relaxed))
                bits |= (juce::uint64) 1 << i;

    if (bits != lastActiveBits)
    {
        // A slice that starts or stops changes only its tick in the waveform
        // and the pads that play it.
        const auto changed = bits ^ lastActiveBits;
        lastActiveBits = bits;

        if (showing())
        {
            for (int i = 0; i < OndelProcessor::maxSlices; ++i)
                if ((changed & ((juce::uint64) 1 << i)) != 0)
                    ondel::repaintExactly (waveform, waveform.getTickArea (i));

            pads.repaintSlices (changed);
        }
    }

    // Attack and release shape the amp curve; delay time, feedback and host tempo shape the delay
    // curve. Each curve is invalidated only when one of its own inputs changes.
    const auto a = rawValue ("attack"), r = rawValue ("release");
    const auto t = rawValue ("delayTime"), f = rawValue ("delayFeedback");
    const auto b = (float) processorRef.hostBpm.load();

    if (a != lastAttack || r != lastRelease)
        ampCurve.invalidate();

    if (t != lastDelayTime || f != lastDelayFeedback || b != lastCurveBpm)
        delayCurve.invalidate();

    // These are stored on every tick, so each change invalidates its curve once.
    lastAttack = a;
    lastRelease = r;
    lastDelayTime = t;
    lastDelayFeedback = f;
    lastCurveBpm = b;

    for (size_t i = 0; i < fxButtons.size(); ++i)
    {
        auto* button = fxButtons[i];

        if (button == nullptr)
            continue;

        // The "lit" property mirrors the processor's forced state, and a button repaints only when
        // that state flips.
        const auto forced = processorRef.forcedFxShown[i].load (std::memory_order_relaxed);
        const auto lit = (bool) button->getProperties().getWithDefault ("lit", false);

        if (lit != forced)
        {
            button->getProperties().set ("lit", forced);

            if (showing())
                button->repaint();
        }
    }

    // The tempo is compared with the value the info text was last built from, so the text is
    // rebuilt once per change.
    if (processorRef.hostBpm.load() != lastInfoBpm)
        updateInfoText();
}

void OndelEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    {
        // Hosts may restore a state from their own thread while we read.
        const juce::ScopedLock sl (processorRef.sampleLock);
        // The pointer is copied under the lock, and everything after this reads only the editor's
        // own copy.
        sample = processorRef.sampleData;
    }

    // A re-slice, swap or reorder keeps the audio, and with it the overview.
    const auto sameAudio = sample != nullptr && waveform.sample != nullptr && sample->buffer == waveform.sample->buffer;
    waveform.sample = sample;

    if (! sameAudio)
    {
        waveform.peaks.clear();

        if (sample != nullptr && sample->buffer != nullptr)
            waveform.peaks = makePeakOverview (*sample->buffer);

        waveform.cachedImage = {};
    }

    waveform.repaint();

    pads.sample = sample;
    // The current page is applied again to the new sample.
    pads.setPage (pads.page);

    updateInfoText();
}

void OndelEditor::updateInfoText()
{
    // lastInfoBpm records the tempo this text shows, for timerCallback to compare against.
    lastInfoBpm = processorRef.hostBpm.load();
    sourceBar.setItemText ("info", makeInfoText (sample.get(), lastInfoBpm));
}

//==============================================================================
bool OndelEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return acceptsAudioFiles (files);
}

void OndelEditor::filesDropped (const juce::StringArray& files, int, int)
{
    loadDroppedFiles (files, {});
}

bool OndelEditor::acceptsAudioFiles (const juce::StringArray& files) const
{
    for (const auto& path : files)
        for (const auto& extension : audioFileExtensions)
            if (path.endsWithIgnoreCase (extension))
                return true;

    return false;
}

// Files are tried in the order dropped; the first one that loads wins, and the rest are ignored.
void OndelEditor::loadDroppedFiles (const juce::StringArray& files, const juce::String&)
{
    // The engine's formats decide: once one path made the drag acceptable, every path is offered.
    for (const auto& path : files)
        if (processorRef.loadSampleFile (juce::File (path)))
            return;
}

// Any other action id does nothing; "clear" publishes empty sample data.
void OndelEditor::onSourceAction (const juce::String& actionID)
{
    if (actionID == "load")
        chooseFile();
    else if (actionID == "clean")
        processorRef.resetSlices();
    else if (actionID == "clear")
        processorRef.publishSampleData ({}, true);
    else if (actionID == "random")
        processorRef.shuffleSlices();
}

void OndelEditor::chooseFile()
{
    // Replacing the chooser closes a dialog an earlier "load" still shows.
    chooser = std::make_unique<juce::FileChooser> ("Load a sample", juce::File(),
                                                   "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg", usesNativeFileDialog(), false, nullptr);

    // The chooser is a member, so it and its callback, which captures this, go with the editor.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& fc) { onSampleFileChosen (fc); });
}

void OndelEditor::onSampleFileChosen (const juce::FileChooser& fileChooser)
{
    // A cancelled dialog gives a file that does not exist, and nothing is loaded.
    const auto file = fileChooser.getResult();

    if (file.existsAsFile())
        processorRef.loadSampleFile (file);
}

void OndelEditor::selectSlice (int slice)
{
    processorRef.selectedSlice.store (slice);
}

bool OndelEditor::isWaveSliceActive (int slice) const
{
    // The unsigned cast rejects negatives and values at or past maxSlices in one comparison: -1
    // becomes a huge value.
    return (unsigned int) slice < (unsigned int) OndelProcessor::maxSlices
        && processorRef.sliceActive[(size_t) slice].load (std::memory_order_relaxed);
}

bool OndelEditor::isPadSliceActive (int slice) const
{
    return isWaveSliceActive (slice);
}

void OndelEditor::swapPadSlices (int a, int b)
{
    processorRef.swapSlices (a, b);
}

void OndelEditor::onPadDown (int position)
{
    // A position is ignored unless it is within the slice count, the pad slots and the order
    // table.
    if (sample == nullptr || position < 0 || position >= sample->getNumSlices()
        || position >= (int) padNotes.size() || position >= (int) sample->order.size())
        return;

    // Pads are positions; order maps a position to the slice it plays, and that slice becomes
    // selected.
    processorRef.selectedSlice.store (sample->order[(size_t) position]);

    // Position 3 plays note 39, or note 60 in keys mode. The note is stored, so onPadUp ends the
    // note that was actually started even if keys was toggled in between.
    const auto note = rawValue ("keys") > 0.5f ? keysModeNote : padBaseNote + position;
    padNotes[(size_t) position] = note;
    processorRef.keyboardState.noteOn (midiChannel, note, padVelocity);
}

void OndelEditor::releaseHeldPads()
{
    // Every slot goes through onPadUp; a slot holding -1 sends nothing and stays at -1.
    pads.releasePress();

    for (int position = 0; position < (int) padNotes.size(); ++position)
        onPadUp (position);
}

void OndelEditor::onPadUp (int position)
{
    if (! juce::isPositiveAndBelow (position, (int) padNotes.size()))
        return;

    auto& note = padNotes[(size_t) position];

    // The note-off is sent with velocity 0 on the same channel as the note-on.
    if (note >= 0)
        processorRef.keyboardState.noteOff (midiChannel, note, 0.0f);

    note = -1;
}

//==============================================================================
std::vector<float> makePeakOverview (const juce::AudioBuffer<float>& buffer)
{
    // Each column keeps the largest absolute sample over its frame range on any channel, and the
    // peaks are then scaled so that the loudest is 1.
    const auto n = (juce::int64) buffer.getNumSamples();

    if (n <= 0)
        return {};

    // For 10000 frames there are 4096 columns: column 0 covers frames 0 to 2 and column 1 covers 2
    // to 4, by integer division of n * c / columns.
    const auto columns = (juce::int64) juce::jmin (n, (juce::int64) maxOverviewColumns);
    std::vector<float> peaks ((size_t) columns, 0.0f);
    // The floor keeps a silent buffer from dividing by zero; its peaks all stay 0.
    auto norm = 1.0e-6f;

    for (juce::int64 c = 0; c < columns; ++c)
    {
        const auto start = n * c / columns;
        const auto end = juce::jmax (start + 1, n * (c + 1) / columns);
        // lo and hi start at 0, so a peak is never negative.
        auto lo = 0.0f, hi = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, (int) start),
                                                                          (int) (end - start));
            lo = juce::jmin (range.getStart(), lo);
            hi = juce::jmax (range.getEnd(), hi);
        }

        const auto peak = juce::jmax (-lo, hi);
        peaks[(size_t) c] = peak;
        norm = juce::jmax (norm, peak);
    }

    for (auto& peak : peaks)
        peak /= norm;

    return peaks;
}

juce::String makeInfoText (const ondel::SampleData* sample, double hostBpm)
{
    // A sample of 441000 frames at 44100 Hz gives a text such as "noise | 120.0 BPM | 16 slices |
    // 10.00 s | HOST 120.0 BPM", with wider separators.
    const auto host = "HOST " + juce::String (hostBpm, 1) + " BPM";

    if (sample == nullptr)
        return "No sample loaded" + infoSeparator + host;

    // A sample with no buffer shows 0 s.
    const auto numSamples = sample->buffer != nullptr ? sample->buffer->getNumSamples() : 0;

    return sample->name
         + infoSeparator + juce::String (sample->bpm, 1) + " BPM"
         + infoSeparator + juce::String (sample->getNumSlices()) + " slices"
         + infoSeparator + juce::String ((double) numSamples / sample->sampleRate, 2) + " s"
         + infoSeparator + host;
}
