/*
 * Builds the processor's parameter state and a table of parameter slots, answers the host's fixed
 * queries, and gives the engine parameter reads by ID. The constructor fills the slots after the
 * vary model's parameter list, since each slot stores that model's index for its parameter.
 * Lookups compare ID text pointers first and fall back to string compares.
 */
#include "engine/OndelProcessor.h"

#include "editor/OndelEditor.h"

OndelProcessor::OndelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, ondel::ids::stateType, createLayout())
{
    formatManager.registerBasicFormats();
    // Must run before the slot loop, which records vary.indexOfParameter for each ID.
    vary.rebuildParameterList (*this);

    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto id = ranged->getParameterID();
            // The default is stored in the raw range, so load() can return it directly in place of
            // a value that is not finite.
            parameterSlots.push_back ({ id.getCharPointer().getAddress(), id, parameters.getRawParameterValue (id),
                                        vary.indexOfParameter (id), ranged->convertFrom0to1 (ranged->getDefaultValue()) });
        }
    }

    // The slice-analysis listeners added here are removed in the destructor.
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
    return new OndelEditor (*this);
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
    // Any enabled main input is refused: the processor only makes output.
    if (! layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

const OndelProcessor::ParameterSlot* OndelProcessor::findParameterSlot (const juce::String& id) const noexcept
{
    // The engine passes the ID constants, whose copies share their text.
    const auto* text = id.getCharPointer().getAddress();

    // The pointer pass finds IDs passed as the shared constants; the string pass catches equal IDs
    // whose text lives elsewhere.
    for (const auto& slot : parameterSlots)
        if (slot.idText == text)
            return &slot;

    for (const auto& slot : parameterSlots)
        if (slot.id == id)
            return &slot;

    return nullptr;
}

float OndelProcessor::getVariedValue (const juce::String& id) const
{
    const auto* slot = findParameterSlot (id);

    // An unknown ID reads as 0 rather than failing.
    if (slot == nullptr || slot->raw == nullptr)
        return 0.0f;

    return vary.applyVary (slot->varySlot, slot->load(), vary.offsets);
}

float OndelProcessor::getRawValue (const juce::String& id) const
{
    const auto* slot = findParameterSlot (id);
    return slot != nullptr && slot->raw != nullptr ? slot->load() : 0.0f;
}

bool OndelProcessor::isSliceActive (int slice) const noexcept
{
    // Slices outside 0..maxSlices-1 read as inactive instead of indexing out of range.
    return slice >= 0 && slice < maxSlices && sliceActive[(size_t) slice].load (std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OndelProcessor();
}
