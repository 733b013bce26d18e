#pragma once

#include "editor/EditorLayout.h"
#include "kit/layout/LayoutResult.h"
#include "tests/kit/WidgetTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// Shared by the layout, shell, dice and source-bar tests: a bare processor to
// hang editors and parameters on, the product's layout description, and a way
// to click a button and let the click arrive.
namespace layouttest
{
using namespace qx::layout;

/** A processor that does nothing but own the parameters a test adds. */
class TestProcessor : public widgettest::ParameterHost
{
public:
    TestProcessor() = default;

    juce::AudioParameterFloat& addFloat (const juce::String& id, juce::NormalisableRange<float> range, float value)
    {
        auto* p = new juce::AudioParameterFloat (juce::ParameterID { id, 1 }, id, range, value,
                                                 juce::AudioParameterFloatAttributes().withStringFromValueFunction (
                                                     [] (float v, int) { return juce::String (v, 2); }));
        addParameter (p);
        return *p;
    }

    juce::AudioParameterChoice& addChoice (const juce::String& id, const juce::StringArray& choices, int index)
    {
        auto* p = new juce::AudioParameterChoice (juce::ParameterID { id, 1 }, id, choices, index);
        addParameter (p);
        return *p;
    }

    juce::AudioParameterBool& addBool (const juce::String& id, bool value)
    {
        auto* p = new juce::AudioParameterBool (juce::ParameterID { id, 1 }, id, value);
        addParameter (p);
        return *p;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (ranged->getParameterID() == id)
                    return *ranged;

        ADD_FAILURE() << "no parameter " << id;
        return *dynamic_cast<juce::RangedAudioParameter*> (getParameters().getFirst());
    }

    const juce::String getName() const override { return "Test"; }
};

/** An editor with nothing in it, for placing components under. */
class BareEditor : public juce::AudioProcessorEditor
{
public:
    explicit BareEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (1000, 1000); }
};

inline Cell knob (const char* id, int span = 1)                 { return { id, span, CellKind::Knob, {}, false }; }
inline Cell toggle (const char* id, int span = 1)               { return { id, span, CellKind::Toggle, {}, false }; }
inline Cell choice (const char* id, int span, const char* cap)  { return { id, span, CellKind::Choice, cap, false }; }

/** The product editor's description: five source items, a work area with a
    flexible waveform and a square pad grid, and one band of nine sections. */
inline Spec productSpec()
{
    return ondel::makeEditorSpec();
}

using widgettest::click;

inline std::vector<float> edges (juce::Rectangle<float> r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

inline std::vector<int> edges (juce::Rectangle<int> r)
{
    return { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
}

} // namespace layouttest
