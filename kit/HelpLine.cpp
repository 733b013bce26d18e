/*
 * Turns the component under the mouse into a one-line help display. HelpBar polls the desktop's
 * mouse sources on a timer and passes the hovered component to showFor. showFor walks up from that
 * component to the bar's parent and gathers a name, a help text and a value from setHelp
 * properties, tooltips, sliders, buttons and combo boxes. formatLabel then tidies the name, and
 * glossaryHelpFor supplies text when none was found. showFor repaints only when the name, text or
 * value changes, and paint lays out a badge, the name, the value and the text from left to right
 * in the room that remains.
 */
#include "kit/HelpLine.h"

#include "kit/Colours.h"
#include "kit/Fonts.h"

#include <algorithm>
#include <iterator>

namespace qx
{

//==============================================================================
namespace theme
{
    // Only labels written all in capitals are rewritten. The label is lower-cased and split on
    // spaces, and each token that starts with a letter becomes either an acronym in capitals or a
    // word with a capital first letter: "LFO RATE" gives "lfo", "rate" and then "LFO Rate". Tokens
    // that start with a digit stay lower-cased, so "OSC 2X" gives "Osc 2x".
    juce::String formatLabel (const juce::String& t)
    {
        // A text with no letters, such as "123", equals its upper-case form, so it passes this
        // test and comes back from the loop unchanged.
        if (t.isEmpty() || t != t.toUpperCase())
            return t;

        // A token counts as an acronym only on an exact match of the whole token, so "lfos"
        // becomes "Lfos".
        static constexpr const char* acronyms[] { "lfo", "lp", "hp", "bp", "fx", "daw", "bpm", "adsr" };

        juce::StringArray tokens;
        // Repeated spaces yield empty tokens, which the loop skips and the join puts back, so the
        // spacing survives.
        tokens.addTokens (t.toLowerCase(), " ", "");

        for (auto& token : tokens)
        {
            if (token.isEmpty() || ! juce::CharacterFunctions::isLetter (token[0]))
                continue;

            if (std::find_if (std::begin (acronyms), std::end (acronyms),
                              [&token] (const char* a) { return token == a; }) != std::end (acronyms))
                token = token.toUpperCase();
            else
                token = token.substring (0, 1).toUpperCase() + token.substring (1);
        }

        return tokens.joinIntoString (" ");
    }
}

//==============================================================================
const std::array<HelpEntry, helpGlossarySize> helpGlossary {{
    { "pre-delay",      "Time before the reverb starts" },
    { "predelay",       "Time before the reverb starts" },
    { "pitch drift",    "Slow random wander of the pitch" },
    { "pitch rand",     "Random pitch offset on each note" },
    { "key track",      "How much the note follows the keyboard" },
    { "keytrack",       "How much the note follows the keyboard" },
    { "random",         "Random variation" },
    { "rev size",       "Size of the reverb room" },
    { "rev damp",       "Damping of the reverb's high end" },
    { "rev width",      "Stereo width of the reverb" },
    { "rev mix",        "Balance between the dry signal and the reverb" },
    { "reverb",         "Reverb: room and space" },
    { "delay time",     "Delay time" },
    { "delay mix",      "Balance between the dry signal and the echoes" },
    { "delay feedback", "How much of the delay is fed back: more echoes" },
    { "feedback",       "How much of the output is fed back: more repeats" },
    { "lfo depth",      "How much the LFO moves its target" },
    { "lfo rate",       "Speed of the LFO" },
    { "depth",          "How strong the modulation is" },
    { "rate",           "Speed of the modulation" },
    { "attack",         "Time to fade in after a note starts" },
    { "decay",          "Time to fall to the sustain level" },
    { "sustain",        "Level held while the note is down" },
    { "release",        "Time to fade out after the note ends" },
    { "hold",           "Time the level is held before it falls" },
    { "cutoff",         "Filter cutoff frequency" },
    { "resonance",      "Filter resonance: emphasis around the cutoff" },
    { "reso",           "Filter resonance: emphasis around the cutoff" },
    { "high-pass",      "Removes the lows below the cutoff" },
    { "highpass",       "Removes the lows below the cutoff" },
    { "low-pass",       "Removes the highs above the cutoff" },
    { "lowpass",        "Removes the highs above the cutoff" },
    { "lp / hp",        "Filter type: low-pass or high-pass" },
    { "low cut",        "Removes the lowest frequencies" },
    { "high cut",       "Removes the highest frequencies" },
    { "filter",         "Filter setting" },
    { "drive",          "Saturation: adds harmonics and warmth" },
    { "saturation",     "Adds harmonics and warmth" },
    { "crush",          "Lo-fi reduction: rougher, grittier sound" },
    { "bits",           "Bit depth: fewer bits, rougher sound" },
    { "downsample",     "Sample-rate reduction: more aliasing, darker sound" },
    { "dry/wet",        "Balance between the dry and processed signal" },
    { "dry / wet",      "Balance between the dry and processed signal" },
    { "mix",            "Balance between the dry and processed signal" },
    { "master",         "Overall output level" },
    { "output",         "Output level" },
    { "input",          "Input level" },
    { "gain",           "Level" },
    { "volume",         "Loudness" },
    { "level",          "Level" },
    { "pan",            "Position in the stereo field" },
    { "width",          "Stereo width" },
    { "spread",         "How far the voices spread across the stereo field" },
    { "fine",           "Fine tuning in cents" },
    { "octave",         "Shift by whole octaves" },
    { "transpose",      "Shift by semitones" },
    { "pitch",          "Pitch shift" },
    { "tune",           "Tuning" },
    { "glide",          "Time to slide from one note to the next" },
    { "velocity",       "How much playing strength matters" },
    { "voices",         "Number of voices that can sound at once" },
    { "density",        "How many grains play at once" },
    { "size",           "Size" },
    { "spray",          "Random position offset" },
    { "position",       "Where in the sample playback happens" },
    { "scan",           "Moves the play position through the sample" },
    { "window",         "Length of the playback window" },
    { "reverse",        "Play backwards" },
    { "loop",           "Repeat the playback" },
    { "sync",           "Lock the timing to the host tempo" },
    { "division",       "Timing as a note value" },
    { "div",            "Timing as a note value" },
    { "duty",           "How long the gate stays open in each step" },
    { "gate",           "Rhythmic gate" },
    { "shutter",        "Rhythmic cut of the sound" },
    { "tape",           "Tape effect" },
    { "vinyl",          "Vinyl noise and wear" },
    { "grain",          "Granular cloud of short sound pieces" },
    { "chance",         "Probability that it happens" },
    { "intensity",      "How strong the effect is" },
    { "slices",         "Number of slices" },
    { "smooth",         "Smooths out changes" },
    { "morph",          "Blends between two states" },
    { "freeze",         "Holds the current sound" },
    { "mono",           "Play one note at a time" },
    { "choke",          "A new note cuts the previous one" },
    { "sensitiv",       "Detection sensitivity" },
    { "threshold",      "Level above which detection starts" },
    { "time",           "Time" },
    { "amount",         "How much of the effect" }
}};

// Matching is case-insensitive and by substring, in table order, and the first hit wins. "LFO
// Rate" reaches the "lfo rate" row before the "rate" row. Any name that contains a keyword, even
// inside a longer word, gets that keyword's row.
juce::String glossaryHelpFor (const juce::String& displayName)
{
    const auto lower = displayName.toLowerCase();

    for (const auto& entry : helpGlossary)
        if (lower.indexOf (entry.keyword) >= 0)
            return entry.text;

    // An empty result leaves the help text empty in showFor.
    return {};
}

// These keys are the ones showFor reads. showFor checks only that "qxHelpName" is present, so a
// component given an empty name here still ends its upward walk.
void setHelp (juce::Component& component, const juce::String& helpName, const juce::String& helpText)
{
    auto& props = component.getProperties();
    props.set ("qxHelpName", helpName);
    props.set ("qxHelpText", helpText);
}

//==============================================================================
HelpBar::HelpBar()
{
    // The bar and its children are never hit-tested, so clicks go to whatever lies beneath. The
    // bar itself is never returned as the component under the mouse.
    setInterceptsMouseClicks (false, false);
    // The bar polls instead of listening for mouse events; showFor's change check keeps the
    // polling from repainting on every tick.
    startTimer (pollIntervalMs);
}

HelpBar::~HelpBar()
{
    stopTimer();
}

void HelpBar::setIdleText (const juce::String& newText)   { idleText = newText; }
void HelpBar::setScale (float newScale)                   { scale = newScale; }

void HelpBar::timerCallback()
{
    // A real mouse source is preferred; otherwise the first source of any type is used.
    const auto& sources = juce::Desktop::getInstance().getMouseSources();
    const juce::MouseInputSource* source = nullptr;

    for (const auto& s : sources)
    {
        if (s.getType() == juce::MouseInputSource::InputSourceType::mouse)
        {
            source = &s;
            break;
        }
    }

    // Touch-only systems have no mouse source; a system may also have no source at all.
    if (source == nullptr && ! sources.isEmpty())
        source = &sources.getReference (0);

    // With no source at all, showFor gets null and the bar falls back to its idle text.
    showFor (source != nullptr ? source->getComponentUnderMouse() : nullptr);
}

bool HelpBar::showFor (juce::Component* c)
{
    juce::String newName, newText, newValue;
    auto* p = getParentComponent();

    // Only the bar's parent and the components inside it are described. A null component, a
    // component outside the parent, or a bar with no parent leaves all three strings empty, which
    // paint shows as the idle text. When c is the parent itself, neither walk runs, so the result
    // is also empty.
    if (p != nullptr && c != nullptr && (c == p || p->isParentOf (c)))
    {
        juce::Slider* slider = nullptr;

        // The walk goes from the hovered component up to the parent, excluding the parent. It
        // stops at the first component that carries setHelp properties or has a non-empty tooltip.
        // The slider test runs before the stop, so the first slider met is kept even when it is
        // the component that ends the walk.
        for (auto* k = c; k != nullptr && k != p; k = k->getParentComponent())
        {
            if (slider == nullptr)
                slider = dynamic_cast<juce::Slider*> (k);

            const auto& props = k->getProperties();

            if (props.contains ("qxHelpName"))
            {
                newName = props["qxHelpName"].toString();
                newText = props["qxHelpText"].toString();
                break;
            }

            // For a tooltip, the name comes from the component's name, or failing that from a
            // button's text. When neither gives a name, the tooltip becomes the name and the text
            // is cleared, so the glossary can supply text from it.
            if (auto* tip = dynamic_cast<juce::TooltipClient*> (k))
            {
                const auto tooltip = tip->getTooltip();

                if (tooltip.isNotEmpty())
                {
                    newName = k->getName();

                    if (newName.isEmpty())
                        if (auto* button = dynamic_cast<juce::Button*> (k))
                            newName = button->getButtonText();

                    newText = tooltip;

                    if (newName.isEmpty())
                    {
                        newName = tooltip;
                        newText = {};
                    }

                    break;
                }
            }
        }

        // A slider always contributes its value, shown as the slider's own text. It supplies the
        // name only when nothing earlier did.
        if (slider != nullptr)
        {
            if (newName.isEmpty())
                newName = slider->getName();

            newValue = slider->getTextFromValue (slider->getValue());
        }

        // This second walk runs only while no name has been found. A button with no text and no
        // name leaves the name empty, so the walk goes on upward. A combo box supplies its current
        // text as the value and "Choice" as the name when it has no name.
        for (auto* k = c; newName.isEmpty() && k != nullptr && k != p; k = k->getParentComponent())
        {
            if (auto* button = dynamic_cast<juce::Button*> (k))
            {
                newName = button->getButtonText();

                if (newName.isEmpty())
                    newName = button->getName();
            }
            else if (auto* box = dynamic_cast<juce::ComboBox*> (k))
            {
                newName = box->getName().isNotEmpty() ? box->getName() : juce::String ("Choice");
                newValue = box->getText();
            }
        }

        // Formatting happens after every source has been tried, so names from properties, tooltips
        // and controls are all tidied alike.
        newName = theme::formatLabel (newName);

        // Text from setHelp or a tooltip always takes precedence; the glossary only fills text
        // that is still empty.
        if (newText.isEmpty() && newName.isNotEmpty())
            newText = glossaryHelpFor (newName);
    }

    // Nothing changes and no repaint happens when the result matches what is already shown.
    if (newName == name && newText == text && newValue == value)
        return false;

    name = newName;
    text = newText;
    value = newValue;
    repaint();
    return true;
}

void HelpBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Every size below is multiplied by scale.
    const auto s = scale;
    const auto warm = theme::colour (6);
    const auto muted = theme::colour (22);

    g.fillAll (juce::Colour (0xff000000).withAlpha ((juce::uint8) 0x8c));
    g.setColour (warm.withAlpha ((juce::uint8) 0x1f));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, juce::jmax (0.75f * s, 1.0f)));

    // The badge diameter is 14 * s, capped at 55% of the height. For example, s = 1 and h = 20
    // give d = min(14, 11) = 11.
    const auto d = juce::jmin (14.0f * s, 0.55f * h);
    const juce::Rectangle<float> badge (14.0f * s, h / 2.0f - d / 2.0f, d, d);
    g.setColour (muted);
    g.fillEllipse (badge);
    g.setColour (theme::colour (62));
    g.setFont (theme::makeFont (theme::uiTypefaceBold(), 0.78f * d, juce::Font::bold));
    g.drawText ("i", badge, juce::Justification::centred, false);

    g.setColour (muted.withAlpha ((juce::uint8) 0x99));

    // These are three parallel diagonal strokes in the bottom-right corner. Offsets o of 5, 9 and
    // 13 (times s) each run a stroke from (w - o, h - 3s) to (w - 3s, h - o).
    for (int i = 0; i < 3; ++i)
    {
        const auto o = (float) (4 * i + 5) * s;
        g.drawLine (w - o, h - 3.0f * s, w - 3.0f * s, h - o, juce::jmax (1.3f * s, 1.0f));
    }

    // Text starts after the badge's left inset, its diameter and a 10 * s gap.
    const auto left = 14.0f * s + d + 10.0f * s;
    // Room keeps 28 * s clear at the right, where the corner strokes sit, and never drops below 0.
    // For example, w = 400, s = 1 and d = 11 give left = 35 and room = 400 - 35 - 28 = 337.
    auto room = juce::jmax (juce::jmax (w - left, 0.0f) - 28.0f * s, 0.0f);
    // The text height is half the bar's height, capped at 12.5 * s.
    const auto plainFont = theme::makeFont (theme::uiTypeface(), juce::jmin (h / 2.0f, 12.5f * s), juce::Font::plain);

    if (name.isEmpty())
    {
        g.setColour (muted);
        g.setFont (plainFont);
        // When nothing is hovered, the idle text is drawn and cut off with an ellipsis if it is
        // too long.
        g.drawText (idleText, juce::Rectangle<float> (left, 0.0f, room, h), juce::Justification::centredLeft, true);
        return;
    }

    const auto boldFont = theme::makeFont (theme::uiTypefaceBold(), plainFont.getHeight(), juce::Font::bold);
    auto x = left;

    // The name gets its measured width plus 2 px of slack, capped at the room, and is drawn
    // without an ellipsis. A name wider than the room is therefore clipped.
    const auto nameWidth = juce::jmin (room, theme::textWidth (boldFont, name) + 2.0f);
    g.setColour (warm);
    g.setFont (boldFont);
    g.drawText (name, juce::Rectangle<float> (x, 0.0f, nameWidth, h), juce::Justification::centredLeft, false);
    x += nameWidth;
    room -= nameWidth;

    // Each gap is capped at the room left, so room never goes negative. Continuing the example, a
    // 60 px name leaves 277, and the gap leaves 267.
    auto gap = juce::jmin (room, 10.0f * s);
    x += gap;
    room -= gap;

    // The value is drawn in the bold font still set from the name, in its own colour, followed by
    // a wider gap.
    if (value.isNotEmpty())
    {
        const auto valueWidth = juce::jmin (room, theme::textWidth (boldFont, value) + 2.0f);
        g.setColour (theme::colour (45));
        g.drawText (value, juce::Rectangle<float> (x, 0.0f, valueWidth, h), juce::Justification::centredLeft, false);
        x += valueWidth;
        room -= valueWidth;

        gap = juce::jmin (room, 12.0f * s);
        x += gap;
        room -= gap;
    }

    g.setColour (muted);
    g.setFont (plainFont);
    // The help text takes whatever room is left and is cut off with an ellipsis.
    g.drawText (text, juce::Rectangle<float> (x, 0.0f, room, h), juce::Justification::centredLeft, true);
}

} // namespace qx
