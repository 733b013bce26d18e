#include "engine/OndelProcessor.h"

OndelProcessor::OndelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, ondel::ids::stateType, createLayout())
{
    formatManager.registerBasicFormats();
    vary.rebuildParameterList (*this);

    for (const auto& id : ondel::ids::sliceAnalysis)
        parameters.addParameterListener (id, this);
}

OndelProcessor::~OndelProcessor()
{
    // A queued re-analysis must never run on a dying processor.
    cancelPendingUpdate();

    for (const auto& id : ondel::ids::sliceAnalysis)
        parameters.removeParameterListener (id, this);
}

const juce::String OndelProcessor::getName() const { return "Quellmark Gondrel"; }

void OndelProcessor::releaseResources() {}

double OndelProcessor::getTailLengthSeconds() const { return 4.0; }

bool OndelProcessor::acceptsMidi() const { return true; }

bool OndelProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* OndelProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OndelProcessor::hasEditor() const { return true; }

int OndelProcessor::getNumPrograms() { return 1; }

int OndelProcessor::getCurrentProgram() { return 0; }

void OndelProcessor::setCurrentProgram (int) {}

// VST3 validators refuse a program without a name.
const juce::String OndelProcessor::getProgramName (int) { return "Default"; }

void OndelProcessor::changeProgramName (int, const juce::String&) {}

bool OndelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

float OndelProcessor::getVariedValue (const juce::String& id) const
{
    const auto* raw = parameters.getRawParameterValue (id);
    const auto value = raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
    return vary.applyVary (vary.indexOfParameter (id), value, vary.offsets);
}

bool OndelProcessor::isSliceActive (int slice) const noexcept
{
    return slice >= 0 && slice < maxSlices && sliceActive[(size_t) slice].load (std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndelProcessor();
}
