/*
 * Adds a dice button for each placed section that has a dice cell and something to randomise, and
 * on a click collects the parameter IDs of the tagged controls placed in that section. attach
 * keeps the owner and result as pointers and collects once to decide which sections get a button.
 * For that reason, controls should already be tagged and added under the owner when it runs.
 * collect walks the owner's whole component tree, and roll passes only visible, filtered IDs to
 * onRandomise.
 */
#include "kit/layout/SectionDice.h"

#include "kit/HelpLine.h"
#include "kit/IconButton.h"

namespace qx
{

namespace
{
    // Recurses into every child, including matched ones. With visibleOnly set, a hidden child is
    // skipped together with its whole subtree. Each ID is added once.
    void collectFrom (const juce::Component& parent, const juce::StringArray& cellNames, bool visibleOnly,
                      const SectionDice::Filter& filter, juce::StringArray& ids)
    {
        for (auto* child : parent.getChildren())
        {
            if (visibleOnly && ! child->isVisible())
                continue;

            const auto& properties = child->getProperties();

            if (properties.contains ("qxParameterID"))
            {
                const auto id = properties["qxParameterID"].toString();
                // An untagged cell falls back to the parameter ID, matching the default in
                // tagParameterView.
                const auto cell = properties.contains ("qxLayoutCell") ? properties["qxLayoutCell"].toString() : id;

                if (cellNames.contains (cell) && (! filter || filter (id)))
                    ids.addIfNotAlreadyThere (id);
            }

            collectFrom (*child, cellNames, visibleOnly, filter, ids);
        }
    }
}

bool diceExclusionFilter (const juce::String& parameterID)
{
    // Rejects only exact matches, so an ID that merely contains one of these words still passes.
    for (auto* excluded : { "output", "gain", "volume", "mix", "master" })
        if (parameterID == excluded)
            return false;

    return true;
}

SectionDice::~SectionDice() = default;

void SectionDice::attach (juce::Component& newOwner, const layout::Result& newResult, Filter newFilter,
                          Randomiser newOnRandomise, Overrides overrides, const juce::String& defaultHelp)
{
    owner = &newOwner;
    result = &newResult;
    filter = std::move (newFilter);
    onRandomise = std::move (newOnRandomise);
    // Clearing the buttons lets a second attach replace the buttons of the first.
    buttons.clear();

    for (const auto& section : newResult.sections)
    {
        if (section.diceCell.isEmpty())
            continue;

        juce::String help;
        std::function<void()> action;

        // An override's help text and action win even when the section has nothing to collect.
        if (auto entry = overrides.find (section.key); entry != overrides.end())
        {
            help = entry->second.first;
            action = entry->second.second;
        }
        else if (! collect (section.key, false).isEmpty())
        {
            help = defaultHelp;
            action = [this, key = section.key] { roll (key); };
        }
        else
        {
            continue;
        }

        auto button = std::make_unique<IconButton> (section.diceCell);
        button->icon = IconButton::dice;
        button->onClick = action;
        setHelp (*button, "Random " + section.title, help);
        owner->addAndMakeVisible (*button);
        buttons.emplace_back (section.diceCell, std::move (button));
    }
}

juce::StringArray SectionDice::collect (const juce::String& sectionKey, bool visibleOnly) const
{
    juce::StringArray ids;

    if (owner == nullptr || result == nullptr)
        return ids;

    const layout::PlacedSection* section = nullptr;

    for (const auto& s : result->sections)
        if (s.key == sectionKey)
            section = &s;   // the last one with the key

    if (section != nullptr)
        collectFrom (*owner, section->cellNames, visibleOnly, filter, ids);

    return ids;
}

void SectionDice::roll (const juce::String& sectionKey)
{
    if (! onRandomise)
        return;

    // Only visible controls are rolled. onRandomise is not called when none are visible.
    const auto ids = collect (sectionKey, true);

    if (! ids.isEmpty())
        onRandomise (sectionKey, ids);
}

} // namespace qx
