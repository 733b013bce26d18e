#pragma once

#include "kit/layout/LayoutResult.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qx
{

/** Whether a parameter may be randomised by the section dice: everything but
    the output-level IDs "output", "gain", "volume", "mix" and "master". */
bool diceExclusionFilter (const juce::String& parameterID);

/** One dice button per section of a layout, each randomising the parameters
    of the controls placed in that section's cells. */
class SectionDice
{
public:
    using Filter = std::function<bool (const juce::String& parameterID)>;
    using Randomiser = std::function<void (const juce::String& sectionKey, const juce::StringArray& parameterIDs)>;

    /** Per section key: a help text and an action that replace the randomiser. */
    using Overrides = std::map<juce::String, std::pair<juce::String, std::function<void()>>>;

    SectionDice() = default;
    ~SectionDice();

    /** Makes the buttons anew and adds them to the owner: one for every section
        with a dice cell that has an override or at least one parameter control
        (hidden ones count). A button's click rolls only the visible controls. */
    void attach (juce::Component& owner, const layout::Result& result, Filter filter,
                 Randomiser onRandomise, Overrides overrides, const juce::String& defaultHelp);

    /** The parameter IDs of the owner's tagged controls placed in the section's
        cells that pass the filter, in the order met, each once. */
    juce::StringArray collect (const juce::String& sectionKey, bool visibleOnly) const;

    juce::Component* owner = nullptr;             // not owned
    const layout::Result* result = nullptr;       // not owned
    Filter filter;
    Randomiser onRandomise;

    /** The buttons, each with the cell it is to be placed at. */
    std::vector<std::pair<juce::String, std::unique_ptr<juce::Component>>> buttons;

private:
    void roll (const juce::String& sectionKey);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionDice)
};

} // namespace qx
