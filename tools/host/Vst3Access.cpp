/*
 * Reaches past the framework's hosted instance to the plug-in's own VST3 interfaces. getComponent
 * finds the IComponent through the instance's extensions visitor, and Queried asks it for another
 * interface and holds that reference until it goes out of scope. getProgramLists reads names
 * through IUnitInfo. acceptsArrangement sends speaker arrangements through IAudioProcessor, reads
 * them back, then sends the instance's own layout again. A non-VST3 instance yields a null
 * component, so both public functions fall back to their empty or false answer.
 */
#include "Vst3Access.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor",
                                     "-Wshadow",
                                     "-Wconversion",
                                     "-Wsign-conversion",
                                     "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi",
                                     "-Wunused-parameter",
                                     "-Wpedantic")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace ondel::host::vst3
{

namespace
{
    using namespace Steinberg;

    /** Holds one reference from queryInterface and releases it. */
    template <typename Interface>
    class Queried
    {
    public:
        // A null object, or one that lacks the interface, leaves the pointer null; a successful
        // query holds one reference, released in the destructor.
        Queried (FUnknown* object, const TUID iid)
        {
            void* result = nullptr;

            if (object != nullptr && object->queryInterface (iid, &result) == kResultOk)
                pointer = static_cast<Interface*> (result);
        }

        ~Queried()
        {
            if (pointer != nullptr)
                pointer->release();
        }

        // These dereference without checking, so callers test isValid first.
        Interface* operator->() const noexcept   { return pointer; }
        Interface& operator*() const noexcept    { return *pointer; }
        bool isValid() const noexcept            { return pointer != nullptr; }

    private:
        Interface* pointer = nullptr;

        // Copying would release the same reference twice.
        JUCE_DECLARE_NON_COPYABLE (Queried)
    };

    Vst::IComponent* getComponent (juce::AudioPluginInstance& instance)
    {
        // Only the VST3 callback is overridden, so any other plug-in format leaves component null.
        struct Visitor : public juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }
            Vst::IComponent* component = nullptr;
        };

        Visitor visitor;
        instance.getExtensions (visitor);
        return visitor.component;
    }

    juce::String toJuceString (const Vst::String128 text)
    {
        // A String128 need not end in a zero; copying its 128 units into 129 zeroed ones
        // guarantees the terminator.
        Vst::TChar terminated[129] = {};
        std::copy (text, text + 128, terminated);
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (terminated)));
    }

    bool toArrangement (const juce::AudioChannelSet& set, Vst::SpeakerArrangement& arrangement)
    {
        // Only mono, stereo and quadraphonic map; any other set returns false and leaves
        // arrangement alone.
        if (set == juce::AudioChannelSet::mono())    { arrangement = Vst::SpeakerArr::kMono;    return true; }
        if (set == juce::AudioChannelSet::stereo())  { arrangement = Vst::SpeakerArr::kStereo;  return true; }
        if (set == juce::AudioChannelSet::quadraphonic()) { arrangement = Vst::SpeakerArr::k40Music; return true; }
        return false;
    }

    juce::Array<Vst::SpeakerArrangement> toArrangements (const juce::Array<juce::AudioChannelSet>& sets, bool& ok)
    {
        juce::Array<Vst::SpeakerArrangement> result;

        for (const auto& set : sets)
        {
            Vst::SpeakerArrangement arrangement = 0;
            // Once ok is false it stays false and later sets are not converted. Each set still
            // adds an entry, 0 when unconverted, so the result lines up with the buses index by
            // index.
            ok = ok && toArrangement (set, arrangement);
            result.add (arrangement);
        }

        return result;
    }

    tresult request (Vst::IAudioProcessor& processor,
                     juce::Array<Vst::SpeakerArrangement>& inputs,
                     juce::Array<Vst::SpeakerArrangement>& outputs)
    {
        // Some plug-ins crash on a null pointer even with a count of 0.
        Vst::SpeakerArrangement none = 0;
        return processor.setBusArrangements (inputs.isEmpty() ? &none : inputs.getRawDataPointer(), (int32) inputs.size(),
                                             outputs.isEmpty() ? &none : outputs.getRawDataPointer(), (int32) outputs.size());
    }

    // Every expected bus must answer kResultTrue and match exactly; an empty list passes.
    bool reportsArrangements (Vst::IAudioProcessor& processor, Vst::BusDirection direction,
                              const juce::Array<Vst::SpeakerArrangement>& expected)
    {
        for (int i = 0; i < expected.size(); ++i)
        {
            Vst::SpeakerArrangement actual = 0;

            if (processor.getBusArrangement (direction, (int32) i, actual) != kResultTrue || actual != expected[i])
                return false;
        }

        return true;
    }
}

std::vector<ProgramList> getProgramLists (juce::AudioPluginInstance& instance)
{
    std::vector<ProgramList> lists;
    Queried<Vst::IUnitInfo> unitInfo (getComponent (instance), Vst::IUnitInfo_iid);

    if (! unitInfo.isValid())
        return lists;

    for (int32 i = 0; i < unitInfo->getProgramListCount(); ++i)
    {
        Vst::ProgramListInfo info {};

        // A list whose info cannot be read is skipped entirely.
        if (unitInfo->getProgramListInfo (i, info) != kResultOk)
            continue;

        ProgramList list;
        list.name = toJuceString (info.name);

        for (int32 p = 0; p < info.programCount; ++p)
        {
            Vst::String128 name {};
            // A name that fails to read is stored empty, so each position still matches its
            // program index.
            list.programNames.add (unitInfo->getProgramName (info.id, p, name) == kResultOk ? toJuceString (name)
                                                                                           : juce::String());
        }

        lists.push_back (std::move (list));
    }

    return lists;
}

bool acceptsArrangement (juce::AudioPluginInstance& instance,
                         const juce::Array<juce::AudioChannelSet>& inputs,
                         const juce::Array<juce::AudioChannelSet>& outputs)
{
    Queried<Vst::IAudioProcessor> processor (getComponent (instance), Vst::IAudioProcessor_iid);

    if (! processor.isValid())
        return false;

    // One flag serves inputs and outputs: a single unmappable set in either makes the whole
    // request unanswerable, and nothing is sent.
    bool representable = true;
    auto requestedIn = toArrangements (inputs, representable);
    auto requestedOut = toArrangements (outputs, representable);

    if (! representable)
        return false;

    // The answer alone is not enough: the framework's wrapper answers a request
    // for more buses than it has with kResultOk, so read the buses back.
    const auto answer = request (*processor, requestedIn, requestedOut);
    const auto accepted = answer == kResultTrue
                       && reportsArrangements (*processor, Vst::kInput, requestedIn)
                       && reportsArrangements (*processor, Vst::kOutput, requestedOut);

    // The restore uses the instance's own bus layouts, read through the framework, not the
    // plug-in's answers.
    bool ownRepresentable = true;
    juce::Array<juce::AudioChannelSet> ownInputs, ownOutputs;

    for (int i = 0; i < instance.getBusCount (true); ++i)
        ownInputs.add (instance.getChannelLayoutOfBus (true, i));

    for (int i = 0; i < instance.getBusCount (false); ++i)
        ownOutputs.add (instance.getChannelLayoutOfBus (false, i));

    auto restoreIn = toArrangements (ownInputs, ownRepresentable);
    auto restoreOut = toArrangements (ownOutputs, ownRepresentable);

    // If any own layout cannot be mapped, nothing is sent back. The restore's answer is ignored,
    // and the result depends only on the request.
    if (ownRepresentable)
        request (*processor, restoreIn, restoreOut);

    return accepted;
}

} // namespace ondel::host::vst3
