#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace qx
{

namespace theme
{
    /** Word-capitalises a label written in capitals ("LFO RATE" -> "LFO Rate");
        text with any lower-case letter is returned unchanged. */
    juce::String formatLabel (const juce::String& text);
}

/** One row of the help glossary: a lower-case keyword and its help text. */
struct HelpEntry
{
    const char* keyword;
    const char* text;
};

constexpr int helpGlossarySize = 90;

/** Keywords are matched as substrings of a lower-cased name, first row first, so
    specific keywords stand before generic ones ("lfo rate" before "rate"). */
extern const std::array<HelpEntry, helpGlossarySize> helpGlossary;

/** The glossary's help text for a display name, or empty when no keyword occurs in it. */
juce::String glossaryHelpFor (const juce::String& name);

/** Attaches a help title and text to a component (replacing earlier ones); an
    empty text lets the glossary supply one. */
void setHelp (juce::Component& component, const juce::String& name, const juce::String& text);

/** The help line: polls the mouse and shows the name, value and help text of the
    control under it, or the idle text. It never takes mouse clicks itself. */
class HelpBar : public juce::Component,
                public juce::Timer
{
public:
    HelpBar();
    ~HelpBar() override;

    void setIdleText (const juce::String& text);
    void setScale (float newScale);

    /** Works out what to show for the component under the mouse (null for none)
        and repaints when that differs from what is shown; returns whether it did. */
    bool showFor (juce::Component* underMouse);

    const juce::String& getIdleText() const noexcept    { return idleText; }
    const juce::String& getShownName() const noexcept   { return name; }
    const juce::String& getShownText() const noexcept   { return text; }
    const juce::String& getShownValue() const noexcept  { return value; }

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    static constexpr int pollIntervalMs = 50;

private:
    juce::String idleText;
    juce::String name, text, value;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpBar)
};

} // namespace qx
