#pragma once

#include "editor/PadGrid.h"
#include "editor/PreviewCurves.h"
#include "editor/WaveformView.h"
#include "engine/OndelProcessor.h"
#include "kit/LayoutLookAndFeel.h"
#include "kit/SourceBar.h"
#include "kit/layout/EditorShell.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

/** The plug-in's editor window: one control per parameter laid out by the
    kit, the waveform with its slices, the paged pad grid, the envelope and
    delay previews and the info line. Loads, drops, pad presses and slice
    edits go to the processor; the window polls the processor every 33 ms for
    what the audio thread changes. Message thread only. */
class OndelEditor : public qx::EditorShell,
                    public juce::FileDragAndDropTarget,
                    public juce::Timer,
                    public juce::ChangeListener
{
public:
    explicit OndelEditor (OndelProcessor& processor);
    ~OndelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // What the source bar, the waveform and the pad grid report.

    /** "load", "clean", "clear" or "random"; any other ID does nothing. */
    void onSourceAction (const juce::String& actionID);

    /** Whether any of the paths has one of the accepted audio extensions. */
    bool acceptsAudioFiles (const juce::StringArray& files) const;

    /** Offers the paths to the loader in turn until one loads. */
    void loadDroppedFiles (const juce::StringArray& files, const juce::String& targetItemID);

    void onSampleFileChosen (const juce::FileChooser& fileChooser);

    void selectSlice (int slice);
    bool isWaveSliceActive (int slice) const;
    bool isPadSliceActive (int slice) const;
    void swapPadSlices (int a, int b);
    void onPadDown (int position);
    void onPadUp (int position);

    /** The extensions a drop or the file dialog accepts. */
    static const juce::StringArray audioFileExtensions;

    static constexpr int timerIntervalMs = 33;
    static constexpr int padVelocityByte = 108;

    //==============================================================================
    // Read access for whoever inspects the window.

    const std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>>& getControls() const noexcept { return controls; }

    /** The control bound to a parameter, or null. */
    juce::Component* getControl (const juce::String& parameterID) const;

    qx::SourceBar& getSourceBar() noexcept                 { return sourceBar; }
    ondel::WaveformView& getWaveform() noexcept            { return waveform; }
    ondel::PadGrid& getPads() noexcept                     { return pads; }
    ondel::PreviewCurve& getAmpCurve() noexcept            { return ampCurve; }
    ondel::PreviewCurve& getDelayCurve() noexcept          { return delayCurve; }
    qx::HelpBar& getHelpBar() noexcept                     { return helpBar; }
    const qx::SectionDice& getSectionDice() const noexcept { return sectionDice; }
    const qx::layout::LookAndFeel& getEditorLookAndFeel() const noexcept { return lookAndFeel; }
    juce::Button* getFxButton (int index) const noexcept;
    juce::FileChooser* getFileChooser() const noexcept     { return chooser.get(); }
    int getPadNote (int position) const noexcept;
    const ondel::SampleDataPtr& getSample() const noexcept { return sample; }

    /** How many times the background has been drawn into its image (tests use it). */
    int getBackgroundBuildCount() const noexcept           { return backgroundBuilds; }

    /** Pixels per design unit at the current width. */
    float getScale() const noexcept;

protected:
    /** Whether "load" opens the platform's own file dialog (the framework's
        built-in one otherwise, which a test can drive). */
    virtual bool usesNativeFileDialog() const noexcept     { return true; }

private:
    void addKnob (const juce::String& parameterID, const juce::String& caption, int role);
    void addChoice (const juce::String& parameterID, const juce::StringArray& labels);
    void addToggle (const juce::String& parameterID, const juce::String& caption);
    void addControl (const juce::String& parameterID, std::unique_ptr<juce::Component> control);

    /** Ends the pad press and every note a pad started, through the keyboard
        state, for when the pads can no longer be released by the mouse. */
    void releaseHeldPads();

    void chooseFile();
    void updateInfoText();
    float rawValue (const juce::String& parameterID) const;

    void paintBackground (juce::Graphics& g) const;

    float ampCurveShape (float x) const;
    float delayCurveShape (float x) const;

    OndelProcessor& processorRef;
    qx::layout::LookAndFeel lookAndFeel;
    qx::SourceBar sourceBar;
    ondel::WaveformView waveform;
    ondel::PadGrid pads;
    ondel::PreviewCurve ampCurve;
    ondel::PreviewCurve delayCurve;

    float lastAttack = 0.0f, lastRelease = 0.0f, lastDelayTime = 0.0f, lastDelayFeedback = 0.0f, lastCurveBpm = 0.0f;
    juce::uint64 lastActiveBits = 0;

    // The attachments come after the controls, so they go before the controls they bind.
    std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>> controls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    std::array<juce::Button*, ondel::ids::numFxSwitches> fxButtons {};
    juce::Component* sensitivityKnob = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;
    ondel::SampleDataPtr sample;
    std::array<int, 64> padNotes {};
    double lastInfoBpm = 0.0;
    juce::Image background;   // what paintBackground drew, at physical pixel size
    int backgroundBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OndelEditor)
};

/** The peak overview of a sample: min (length, 4096) columns, each the largest
    absolute sample value over its frames in any channel, scaled so that the
    loudest column is 1 (all 0 for silence); empty for an empty buffer. */
std::vector<float> makePeakOverview (const juce::AudioBuffer<float>& buffer);

/** The info line: name, tempo, slices, length and host tempo, or "No sample
    loaded" and the host tempo. */
juce::String makeInfoText (const ondel::SampleData* sample, double hostBpm);
