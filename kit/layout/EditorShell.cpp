/*
 * Sizes and resizes a parameter editor from a solved layout and randomizes its sections on
 * request. The constructor fixes the resize limits and aspect ratio from the layout's design size.
 * initialiseShell, which the derived editor calls last, attaches one dice button per section and
 * routes each roll to randomiseSection. That method walks the processor's parameters and moves
 * each listed one by a rule chosen by its type.
 */
#include "kit/layout/EditorShell.h"

namespace qx
{

namespace
{
    constexpr const char* defaultDiceHelp = "Randomize only this section, by 30 % of each range around the current values";
    // A continuous parameter moves by (2r - 1) times this reach. For example, r = 0.25 gives -0.15
    // in normalized units.
    constexpr float continuousReach = 0.3f;
    constexpr float choiceChance = 0.3f;
    constexpr float switchChance = 0.15f;
}

EditorShell::EditorShell (juce::AudioProcessor& p, juce::String editorTitle, layout::Result solvedLayout)
    : juce::AudioProcessorEditor (p),
      title (std::move (editorTitle)),
      layout (std::move (solvedLayout))
{
    addAndMakeVisible (focusHome);
    addAndMakeVisible (helpBar);
    addAndMakeVisible (resizeGrip);

    // The host may resize; the framework's own corner is left out, since the
    // help bar draws the grip and our handle lies over it.
    const auto w = layout.width, h = layout.height;
    setResizable (true, false);
    // For a 1000 by 600 design, the window can range from 600 by 360 up to 2500 by 1500.
    setResizeLimits (juce::roundToInt (minimumScale * (float) w), juce::roundToInt (minimumScale * (float) h),
                     juce::roundToInt (maximumScale * (float) w), juce::roundToInt (maximumScale * (float) h));
    // A zero design dimension gives a ratio of 0, which JUCE treats as no fixed ratio.
    getConstrainer()->setFixedAspectRatio (w > 0 && h > 0 ? (double) w / (double) h : 0.0);
}

EditorShell::~EditorShell() = default;

std::unique_ptr<juce::ComponentTraverser> EditorShell::createKeyboardFocusTraverser()
{
    return focusHome.createTraverser();
}

const layout::Result& EditorShell::getLayoutResult() const
{
    return layout;
}

void EditorShell::invoke (const std::function<void()>& function)
{
    if (function)
        function();
}

void EditorShell::initialiseShell()
{
    sectionDice.attach (*this, layout, randomFilter,
                        [this] (const juce::String& key, const juce::StringArray& ids) { randomiseSection (key, ids); },
                        diceOverrides, defaultDiceHelp);

    // Sizing comes after the dice exist, so the resized() that a size change triggers can place
    // their buttons.
    setSize (layout.width, layout.height);
}

void EditorShell::randomiseSection (const juce::String&, const juce::StringArray& parameterIDs)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // Parameters that are not ranged, or are not in the section's list, are never touched.
        if (ranged == nullptr || ! parameterIDs.contains (ranged->getParameterID()))
            continue;

        if (randomFilter && ! randomFilter (ranged->getParameterID()))
            continue;

        // One draw per parameter. Choices and switches compare it against their chance, and
        // continuous parameters use it as the offset.
        const auto r = random.nextFloat();
        const auto current = ranged->getValue();
        float next;

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            if (r >= choiceChance)
                continue;

            // A new index may equal the current one, so a choice that passes the chance can still
            // stay the same.
            const auto index = (float) random.nextInt (choice->choices.size());
            const auto& range = choice->getNormalisableRange();
            next = range.convertTo0to1 (range.snapToLegalValue (index));
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
        {
            if (r >= switchChance)
                continue;

            next = current > 0.5f ? 0.0f : 1.0f;
        }
        else
        {
            // From current 0.9 with r = 0.9, the value is 0.9 + 0.8 × 0.3 = 1.14, which clamps to
            // 1.
            next = juce::jlimit (0.0f, 1.0f, current + (2.0f * r - 1.0f) * continuousReach);
        }

        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (next);
        ranged->endChangeGesture();
    }
}

} // namespace qx
