/*
 * Tests qx::EditorShell, the editor base that owns a solved layout, a title, a help line and
 * per-section dice buttons. It also tests qx::SectionDice, which turns a section's tagged controls
 * into a randomise call. TestShell opens up the shell's protected members, and KitDiceFixture
 * builds a shell over diceLayout with one tagged slider per parameter and drive hidden. Tests
 * cover the resize limits, the help line, which sections get buttons and how collect finds
 * controls. They also check that randomiseSection moves parameters in the processor's draw order,
 * within 30 % of their range, each change sent as one host gesture.
 */
#include "kit/IconButton.h"
#include "kit/layout/EditorShell.h"

#include "tests/kit/LayoutTestSupport.h"

#include <map>

namespace
{
using namespace qx::layout;
using namespace layouttest;
using S = SizeClass;

// Help text that the dice buttons get when no override supplies their own.
const juce::String defaultHelp ("Randomize only this section, by 30 % of each range around the current values");

/** The shell with its protected parts opened up for the tests. */
class TestShell : public qx::EditorShell
{
public:
    // Forwards the processor and the solved layout to the shell, with the title Test.
    TestShell (juce::AudioProcessor& p, Result r) : qx::EditorShell (p, "Test", std::move (r)) {}

    using qx::EditorShell::initialiseShell;
    using qx::EditorShell::randomFilter;
    using qx::EditorShell::diceOverrides;
    using qx::EditorShell::sectionDice;
    using qx::EditorShell::random;
    using qx::EditorShell::title;
    using qx::EditorShell::layout;
    using qx::EditorShell::helpBar;
};

// A result with only a design size and no cells, which is enough for the resize and invoke tests.
Result designOnly (int w, int h)
{
    Result r;
    r.width = w;
    r.height = h;
    return r;
}

Node section (const juce::String& key, const juce::String& title, std::vector<Cell> cells)
{
    // Puts all the cells into one CellRow of the section, with SizeClass Small on both sides.
    return Node::section (key, title, { CellRow (S::Small, std::move (cells), S::Small) });
}

/** Sections: tone (four parameters), output (gain only), empty (an unbound
    cell), hidden (one hidden control), nodice (no dice cell), custom (an
    override and no controls). */
Result diceLayout()
{
    auto nodice = section ("nodice", "No dice", { knob ("width") });
    // With dice turned off the section has no dice cell, so it never gets a button even though
    // width is tagged into it.
    nodice.dice = false;

    Spec spec;
    spec.bands = {
        Node::row ({ section ("tone", "Tone", { knob ("cutoff"), knob ("resonance"), choice ("mode", 2, ""),
                                                toggle ("loop"), knob ("delayMix") }),
                     section ("output", "Output", { knob ("gain") }),
                     section ("empty", "Empty", { knob ("nothing") }) }),
        Node::row ({ section ("hidden", "Hidden", { knob ("drive") }), nodice,
                     section ("custom", "Custom", {}) }),
    };
    return buildLayoutResult (spec);
}

void addParameters (TestProcessor& p)
{
    // The processor's parameter order follows these calls, and the draw-order test expects cutoff,
    // mode, loop, resonance, delayMix once gain is filtered out.
    p.addFloat ("cutoff", { 20.0f, 20000.0f, 0.0f, 0.25f }, 1000.0f);
    p.addFloat ("gain", { -60.0f, 6.0f }, 0.0f);
    p.addChoice ("mode", { "A", "B", "C", "D" }, 1);
    p.addBool ("loop", false);
    p.addFloat ("resonance", { 0.0f, 1.0f }, 0.5f);
    p.addFloat ("delayMix", { 0.0f, 1.0f }, 0.2f);
    p.addFloat ("drive", { 0.0f, 1.0f }, 0.0f);
    p.addFloat ("width", { 0.0f, 2.0f }, 1.0f);
}

/** Every value change and gesture the processor reports to its host. */
struct HostLog : public juce::AudioProcessorListener
{
    // type is 'v' for a value change, 'b' for a gesture begin and 'e' for a gesture end; value is
    // 0 for gestures.
    struct Event { char type; int index; float value; };
    std::vector<Event> events;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { events.push_back ({ 'v', index, value }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index, 0.0f }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index, 0.0f }); }

    // Keeps events in the order they arrived, so a test can check begin, value, end for one
    // parameter.
    std::vector<Event> eventsFor (int index) const
    {
        std::vector<Event> result;
        for (const auto& e : events)
            if (e.index == index)
                result.push_back (e);
        return result;
    }
};

class KitDiceFixture : public ::testing::Test
{
protected:
    KitDiceFixture()
    {
        addParameters (processor);

        // One slider per parameter, named and tagged with its ID and an empty cell, so that its ID
        // serves as its cell and collect finds it under the section holding that ID.
        for (const auto& id : { "cutoff", "resonance", "mode", "loop", "delayMix", "gain", "drive", "width" })
        {
            auto& c = controls.emplace_back (std::make_unique<juce::Slider>());
            c->setName (id);
            tagParameterView (*c, id, {});
            shell.addAndMakeVisible (*c);
        }

        // drive is the only control of the hidden section, so hiding it leaves that section
        // nothing visible to roll.
        control ("drive").setVisible (false);
    }

    // For an unknown ID this fails the test but still returns a slider, so the caller never holds
    // a dangling reference.
    juce::Slider& control (const juce::String& id)
    {
        for (auto& c : controls)
            if (c->getName() == id)
                return *c;

        ADD_FAILURE() << id;
        return *controls.front();
    }

    // Returns null when no dice button has that cell name.
    juce::Component* button (const juce::String& cell)
    {
        for (auto& [name, b] : shell.sectionDice.buttons)
            if (name == cell)
                return b.get();

        return nullptr;
    }

    TestProcessor processor;
    // Members are declared processor, shell, controls, so the sliders go first, then the shell,
    // then the processor the shell refers to.
    TestShell shell { processor, diceLayout() };
    std::vector<std::unique_ptr<juce::Slider>> controls;
};

//==============================================================================
struct LimitsCase { int w, h, minW, minH, maxW, maxH; };

TEST (KitShell, ResizeLimitsAndFixedAspectRatioFromTheDesignSize)
{
    // The minimum is 60 % and the maximum 250 % of the design size, rounded; e.g. 976 × 0.6 =
    // 585.6 gives 586, and 776 × 2.5 = 1940.
    const LimitsCase cases[] {
        { 976, 776, 586, 466, 2440, 1940 },
        { 500, 300, 300, 180, 1250, 750 },
        { 333, 111, 200, 67, 832, 278 },     // 832.5 and 277.5 round to even
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.w);
        TestProcessor processor;
        TestShell shell (processor, designOnly (c.w, c.h));

        auto* constrainer = shell.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minW);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minH);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxW);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxH);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), (double) c.w / (double) c.h);
        EXPECT_TRUE (shell.isResizable());

        shell.setTopLeftPosition (30, 40);
        // initialiseShell sizes the shell to the design size and keeps the position set before it.
        shell.initialiseShell();
        EXPECT_EQ (shell.getBounds(), juce::Rectangle<int> (30, 40, c.w, c.h));
    }
}

TEST (KitShell, ConstrainedResizesKeepTheRatioWithinTheLimits)
{
    TestProcessor processor;
    TestShell shell (processor, designOnly (976, 776));
    shell.initialiseShell();

    // A target at double size, one far too wide and one far too small must each end at the design
    // ratio, within the limits.
    for (auto target : { juce::Rectangle<int> (0, 0, 1952, 1552), juce::Rectangle<int> (0, 0, 5000, 1000),
                         juce::Rectangle<int> (0, 0, 100, 100) })
    {
        SCOPED_TRACE (target.toString());
        shell.setBoundsConstrained (target);
        // The ratio is compared with a 0.01 tolerance because whole-pixel sizes cannot hold it
        // exactly.
        EXPECT_NEAR ((double) shell.getWidth() / shell.getHeight(), 976.0 / 776.0, 0.01);
        EXPECT_GE (shell.getWidth(), 586);
        EXPECT_LE (shell.getWidth(), 2440);
        EXPECT_GE (shell.getHeight(), 466);
        EXPECT_LE (shell.getHeight(), 1940);
    }
}

TEST (KitShell, OwnsTheLayoutTitleAndAHelpLineThatTakesNoClicks)
{
    TestProcessor processor;
    // Only the cell count is kept, because the result is moved into the shell.
    auto solved = buildLayoutResult (productSpec());
    const auto numCells = solved.cells.size();
    TestShell shell (processor, std::move (solved));

    EXPECT_EQ (shell.getLayoutResult().cells.size(), numCells);
    EXPECT_EQ (&shell.getLayoutResult(), &shell.layout);
    EXPECT_EQ (shell.title, juce::String ("Test"));

    // The help line is a child of the shell that takes no clicks, neither itself nor through its
    // children, and it runs a 50 ms timer.
    EXPECT_EQ (shell.helpBar.getParentComponent(), &shell);
    EXPECT_TRUE (shell.helpBar.isVisible());
    bool self = true, children = true;
    shell.helpBar.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_TRUE (shell.helpBar.isTimerRunning());
    EXPECT_EQ (shell.helpBar.getTimerInterval(), 50);

    // Nothing dice-related exists before initialiseShell.
    EXPECT_TRUE (shell.sectionDice.buttons.empty());
    EXPECT_EQ (shell.sectionDice.result, nullptr);
    ASSERT_TRUE (static_cast<bool> (shell.randomFilter));
    // The default filter already rejects gain before any dice exist.
    EXPECT_FALSE (shell.randomFilter ("gain"));
    EXPECT_TRUE (shell.diceOverrides.empty());
}

TEST (KitShell, InvokeRunsAtOnceAndAnEmptyFunctionDoesNothing)
{
    TestProcessor processor;
    TestShell shell (processor, designOnly (100, 100));
    qx::layout::Editor& editor = shell;

    int calls = 0;
    // invoke runs the function before returning, so calls is already 1.
    editor.invoke ([&] { ++calls; });
    EXPECT_EQ (calls, 1);

    // An empty function is skipped, not called.
    editor.invoke ({});
    EXPECT_EQ (calls, 1);
}

//==============================================================================
TEST (KitDice, ExclusionFilterKeepsOutTheOutputLevels)
{
    struct Row { const char* id; bool passes; };
    // Matching is exact and case sensitive: output, gain, volume, mix and master are kept out,
    // while Gain, gain2, delayMix, grainMix and the empty ID pass.
    const Row rows[] {
        { "output", false }, { "gain", false }, { "volume", false }, { "mix", false }, { "master", false },
        { "Gain", true }, { "gain2", true }, { "delayMix", true }, { "grainMix", true }, { "cutoff", true }, { "", true },
    };

    for (const auto& row : rows)
        EXPECT_EQ (qx::diceExclusionFilter (row.id), row.passes) << row.id;
}

TEST_F (KitDiceFixture, ButtonsOnlyForSectionsWithControlsOrAnOverride)
{
    int customRuns = 0;
    // An override gives the custom section, which has no controls, a button with its own help and
    // its own action.
    shell.diceOverrides["custom"] = { "Custom help", [&] { ++customRuns; } };
    shell.initialiseShell();

    std::vector<juce::String> cells;
    for (const auto& [name, b] : shell.sectionDice.buttons)
        cells.push_back (name);

    // output holds only the excluded gain; empty no control; nodice no dice cell.
    EXPECT_EQ (cells, (std::vector<juce::String> { "tone$dice", "hidden$dice", "custom$dice" }));
    // The buttons refer to the shell's own layout and have the shell as their owner.
    EXPECT_EQ (shell.sectionDice.result, &shell.layout);
    EXPECT_EQ (shell.sectionDice.owner, &shell);

    for (const auto& [name, b] : shell.sectionDice.buttons)
    {
        SCOPED_TRACE (name);
        auto* icon = dynamic_cast<qx::IconButton*> (b.get());
        ASSERT_NE (icon, nullptr);
        EXPECT_EQ (icon->icon, (int) qx::IconButton::dice);
        EXPECT_EQ (icon->getName(), name);
        EXPECT_EQ (icon->getParentComponent(), &shell);
        EXPECT_TRUE (icon->isVisible());
    }

    // The help name is Random followed by the section title; the help text is the default unless
    // an override sets it.
    EXPECT_EQ (button ("tone$dice")->getProperties()["qxHelpName"].toString(), juce::String ("Random Tone"));
    EXPECT_EQ (button ("tone$dice")->getProperties()["qxHelpText"].toString(), defaultHelp);
    EXPECT_EQ (button ("custom$dice")->getProperties()["qxHelpName"].toString(), juce::String ("Random Custom"));
    EXPECT_EQ (button ("custom$dice")->getProperties()["qxHelpText"].toString(), juce::String ("Custom help"));

    // A click on an override button runs the override's function instead of a roll.
    click (*dynamic_cast<juce::Button*> (button ("custom$dice")));
    EXPECT_EQ (customRuns, 1);
}

TEST_F (KitDiceFixture, HelpLineOverADiceButton)
{
    shell.initialiseShell();
    shell.helpBar.showFor (button ("tone$dice"));
    EXPECT_EQ (shell.helpBar.getShownName(), juce::String ("Random Tone"));
    EXPECT_EQ (shell.helpBar.getShownText(), defaultHelp);
}

TEST_F (KitDiceFixture, CollectTakesTheSectionsTaggedControlsOnce)
{
    // A duplicate binding, a control nested in a container, one without a cell
    // property, and one tagged into another section's cell.
    juce::Slider duplicate, nested, untagged, stray;
    juce::Component container;
    tagParameterView (duplicate, "cutoff", "cutoff");
    tagParameterView (nested, "resonance", {});
    untagged.getProperties().set ("qxParameterID", "nothing");   // its cell is its ID
    tagParameterView (stray, "width", {});
    container.addAndMakeVisible (nested);
    shell.addAndMakeVisible (container);
    shell.addAndMakeVisible (duplicate);
    shell.addAndMakeVisible (untagged);
    shell.addAndMakeVisible (stray);
    shell.initialiseShell();

    const auto& dice = shell.sectionDice;
    // collect takes controls by the section's cells; when the second argument is true it leaves
    // out controls that are not showing, and a duplicate binding of cutoff adds no second entry.
    EXPECT_EQ (dice.collect ("tone", false), juce::StringArray ({ "cutoff", "resonance", "mode", "loop", "delayMix" }));
    EXPECT_EQ (dice.collect ("output", false), juce::StringArray());
    // The untagged slider has only qxParameterID, so its ID serves as its cell and it is found
    // under empty.
    EXPECT_EQ (dice.collect ("empty", false), juce::StringArray ({ "nothing" }));
    EXPECT_EQ (dice.collect ("hidden", false), juce::StringArray ({ "drive" }));
    EXPECT_EQ (dice.collect ("hidden", true), juce::StringArray());
    // The stray and the fixture's width slider give one entry, and nodice still collects although
    // it has no dice button.
    EXPECT_EQ (dice.collect ("nodice", true), juce::StringArray ({ "width" }));
    EXPECT_EQ (dice.collect ("unknown", false), juce::StringArray());

    // A hidden container hides what is inside it.
    for (auto& c : controls)
        if (c->getName() == "resonance")
            c->setVisible (false);

    // resonance is now hidden twice, once directly and once through its container, so the
    // visible-only collect drops it while the full collect keeps it.
    container.setVisible (false);
    EXPECT_FALSE (dice.collect ("tone", true).contains ("resonance"));
    EXPECT_TRUE (dice.collect ("tone", false).contains ("resonance"));
}

TEST_F (KitDiceFixture, AClickRollsTheVisibleControlsOfItsSection)
{
    shell.initialiseShell();

    std::vector<std::pair<juce::String, juce::StringArray>> rolls;
    // Attaching again swaps the shell's own randomiser for one that records the section key and
    // the IDs it is given.
    shell.sectionDice.attach (shell, shell.layout, qx::diceExclusionFilter,
                              [&] (const juce::String& key, const juce::StringArray& ids) { rolls.emplace_back (key, ids); },
                              {}, "help");

    control ("loop").setVisible (false);
    // loop was hidden just before the click, so the visible set is taken when the button is
    // clicked, not when it was attached.
    click (*dynamic_cast<juce::Button*> (button ("tone$dice")));
    ASSERT_EQ (rolls.size(), 1u);
    EXPECT_EQ (rolls[0].first, juce::String ("tone"));
    EXPECT_EQ (rolls[0].second, juce::StringArray ({ "cutoff", "resonance", "mode", "delayMix" }));

    // Every control of the section hidden at click time: nothing is called.
    click (*dynamic_cast<juce::Button*> (button ("hidden$dice")));
    EXPECT_EQ (rolls.size(), 1u);

    // No randomiser: a click does nothing.
    shell.sectionDice.onRandomise = nullptr;
    click (*dynamic_cast<juce::Button*> (button ("tone$dice")));
    EXPECT_EQ (rolls.size(), 1u);
}

TEST (KitDice, TheLastSectionOfAKeyDecidesAndOverridesNeedADiceCell)
{
    Result result;
    // Two sections share key a and only the first has a dice cell; b has neither a dice cell nor
    // controls.
    result.sections.push_back ({ "a", "First", {}, 0, { "x" }, "a$dice" });
    result.sections.push_back ({ "a", "Second", {}, 0, { "y" }, "" });
    result.sections.push_back ({ "b", "B", {}, 0, {}, "" });

    juce::Component owner;
    juce::Slider x, y;
    tagParameterView (x, "x", {});
    tagParameterView (y, "y", {});
    owner.addAndMakeVisible (x);
    owner.addAndMakeVisible (y);

    qx::SectionDice dice;
    int overrideRuns = 0;
    dice.attach (owner, result, {}, {}, { { "b", { "help", [&] { ++overrideRuns; } } } }, "help");

    // For a repeated key the last section wins, so a collects only y, from Second.
    EXPECT_EQ (dice.collect ("a", false), juce::StringArray ({ "y" }));

    // "First" has a dice cell but its key now collects from "Second"; "b" has none.
    ASSERT_EQ (dice.buttons.size(), 1u);
    EXPECT_EQ (dice.buttons[0].first, juce::String ("a$dice"));
    // The button still takes the title of First, whose dice cell it sits in, and b's override
    // makes no button without a cell.
    EXPECT_EQ (dice.buttons[0].second->getProperties()["qxHelpName"].toString(), juce::String ("Random First"));
}

TEST_F (KitDiceFixture, AttachingAgainReplacesEveryButton)
{
    shell.initialiseShell();
    const auto before = shell.getNumChildComponents();
    juce::Component::SafePointer<juce::Component> old (button ("tone$dice"));
    ASSERT_NE (old.getComponent(), nullptr);

    // Attaching with an empty filter, no randomiser and no overrides deletes the old buttons, as
    // the SafePointer shows, and builds a new set.
    shell.sectionDice.attach (shell, shell.layout, {}, {}, {}, "help");

    EXPECT_EQ (old.getComponent(), nullptr);
    EXPECT_EQ (shell.getNumChildComponents(), before + 1);   // an empty filter lets gain in: output gets one too
    EXPECT_NE (button ("output$dice"), nullptr);
    EXPECT_EQ (shell.sectionDice.collect ("output", false), juce::StringArray ({ "gain" }));
}

TEST_F (KitDiceFixture, ClickingTheDiceChangesTheSectionAsHostGestures)
{
    shell.initialiseShell();

    HostLog log;
    processor.addListener (&log);
    const auto gainBefore = processor.parameter ("gain").getValue();
    const auto widthBefore = processor.parameter ("width").getValue();

    // The click goes to the randomiser that initialiseShell set up.
    click (*dynamic_cast<juce::Button*> (button ("tone$dice")));
    processor.removeListener (&log);

    // Continuous parameters of the section always move, each in one gesture.
    for (const auto& id : { "cutoff", "resonance", "delayMix" })
    {
        SCOPED_TRACE (id);
        const auto events = log.eventsFor (processor.parameter (id).getParameterIndex());
        // Each continuous parameter of tone gets exactly one begin, one value change and one end,
        // in that order.
        ASSERT_EQ (events.size(), 3u);
        EXPECT_EQ (events[0].type, 'b');
        EXPECT_EQ (events[1].type, 'v');
        EXPECT_EQ (events[2].type, 'e');
    }

    // gain and width are not in tone, so the click leaves them alone and nothing is reported for
    // gain.
    EXPECT_EQ (processor.parameter ("gain").getValue(), gainBefore);
    EXPECT_EQ (processor.parameter ("width").getValue(), widthBefore);
    EXPECT_TRUE (log.eventsFor (processor.parameter ("gain").getParameterIndex()).empty());
}

//==============================================================================
TEST_F (KitDiceFixture, RollsStayWithinThirtyPercentAndLeaveGainAlone)
{
    HostLog log;
    processor.addListener (&log);
    // A fixed seed makes the 400 rolls repeatable.
    shell.random.setSeed (2024);

    const juce::StringArray ids { "cutoff", "gain", "mode", "loop", "resonance", "delayMix" };
    juce::Random starts (7);
    int choiceChanges = 0, switchFlips = 0, ups = 0, downs = 0, clampsHigh = 0, clampsLow = 0;
    constexpr int rolls = 400;

    for (int n = 0; n < rolls; ++n)
    {
        std::map<juce::String, float> before;

        for (const auto& id : ids)
        {
            auto& p = processor.parameter (id);
            // Every tenth roll starts near the top and the next one near the bottom, so clamping
            // at 1 and at 0 gets exercised; the other rolls start at random values.
            p.setValueNotifyingHost (n % 10 == 0 ? 0.95f : (n % 10 == 1 ? 0.05f : starts.nextFloat()));
            before[id] = p.getValue();
        }

        log.events.clear();
        // gain is among the IDs given, so only the shell's own filter can keep it out.
        shell.randomiseSection ("tone", ids);

        for (const auto& id : ids)
        {
            SCOPED_TRACE (id + juce::String (" roll ") + juce::String (n));
            auto& p = processor.parameter (id);
            const auto events = log.eventsFor (p.getParameterIndex());
            const auto after = p.getValue();

            if (! events.empty())
            {
                // One complete gesture around one value.
                ASSERT_EQ (events.size(), 3u);
                EXPECT_EQ (events[0].type, 'b');
                EXPECT_EQ (events[1].type, 'v');
                EXPECT_EQ (events[2].type, 'e');
            }

            if (juce::String (id) == "gain")
            {
                EXPECT_TRUE (events.empty());
                EXPECT_EQ (after, before[id]);
            }
            else if (juce::String (id) == "mode")
            {
                if (! events.empty())
                    ++choiceChanges;
                else
                    EXPECT_EQ (after, before[id]);

                // The four options map to normalised values k/3, so three times the value must be
                // a whole number.
                EXPECT_NEAR (after * 3.0f, std::round (after * 3.0f), 1.0e-4f);   // a legal index
            }
            else if (juce::String (id) == "loop")
            {
                if (! events.empty())
                {
                    ++switchFlips;
                    // A switch that changes flips to the other end: above 0.5 goes to 0, otherwise
                    // to 1.
                    EXPECT_EQ (after, before[id] > 0.5f ? 0.0f : 1.0f);
                }
                else
                {
                    EXPECT_EQ (after, before[id]);
                }
            }
            else
            {
                ASSERT_EQ (events.size(), 3u);
                // Continuous values move at most 0.3 in normalised terms and are clamped to 0..1.
                EXPECT_LE (std::abs (after - before[id]), 0.3f + 1.0e-4f);
                EXPECT_GE (after, 0.0f);
                EXPECT_LE (after, 1.0f);
                ups += after > before[id] ? 1 : 0;
                downs += after < before[id] ? 1 : 0;
                clampsHigh += after == 1.0f ? 1 : 0;
                clampsLow += after == 0.0f ? 1 : 0;
            }
        }
    }

    processor.removeListener (&log);

    // Choices about 3 rolls in 10 (a change may draw the same index), switches 3 in 20.
    EXPECT_GT (choiceChanges, rolls * 0.2);
    // The bounds are 80 and 160, around 0.3 × 400 = 120 chances taken.
    EXPECT_LT (choiceChanges, rolls * 0.4);
    EXPECT_GT (switchFlips, rolls * 0.08);
    // Flips are expected near 0.15 × 400 = 60, so the bounds are 32 and 88.
    EXPECT_LT (switchFlips, rolls * 0.22);
    // Three continuous parameters are counted per roll, 1200 moves in all, so each direction must
    // pass 200.
    EXPECT_GT (ups, rolls / 2);
    EXPECT_GT (downs, rolls / 2);
    EXPECT_GT (clampsHigh, 0);
    EXPECT_GT (clampsLow, 0);
}

TEST_F (KitDiceFixture, DrawsFollowTheProcessorsOrderOnePerTakingPartParameter)
{
    // Listed in reverse; gain is filtered and width not listed: neither draws.
    const juce::StringArray ids { "delayMix", "resonance", "loop", "mode", "gain", "cutoff" };

    // Enough fixed seeds that draws land just either side of both chances, so a
    // chance moved by 0.03 changes some roll.
    int nearChoiceChance = 0, nearSwitchChance = 0;

    // The expected values come from a reference Random with the same seed, drawing one float per
    // taking-part parameter in processor order, plus one nextInt (4) when a choice changes.
    for (juce::int64 seed = 1; seed <= 500; ++seed)
    {
        SCOPED_TRACE (seed);
        std::map<juce::String, float> expected;

        // Starting from every parameter's current value, parameters outside the roll must stay
        // exactly as they were.
        for (auto* p : processor.getParameters())
            expected[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()] = p->getValue();

        juce::Random reference (seed);

        for (const auto& id : { "cutoff", "mode", "loop", "resonance", "delayMix" })   // processor order
        {
            const auto r = reference.nextFloat();
            auto& value = expected[id];

            if (juce::String (id) == "mode")
            {
                nearChoiceChance += std::abs (r - 0.3f) < 0.03f ? 1 : 0;
                // A mode draw under 0.3 picks one of four indices; e.g. nextInt returning 2 sets
                // 2/3.
                value = r < 0.3f ? (float) reference.nextInt (4) / 3.0f : value;
            }
            else if (juce::String (id) == "loop")
            {
                nearSwitchChance += std::abs (r - 0.15f) < 0.03f ? 1 : 0;
                value = r < 0.15f ? (value > 0.5f ? 0.0f : 1.0f) : value;
            }
            else
            {
                // A draw r gives a move of (2r − 1) × 0.3, so r = 0.75 adds 0.15 and r = 0
                // subtracts 0.3, before clamping to 0..1.
                value = juce::jlimit (0.0f, 1.0f, value + (2.0f * r - 1.0f) * 0.3f);
            }
        }

        shell.random.setSeed (seed);
        // The section key plays no part in the roll; only the IDs do.
        shell.randomiseSection ("ignored", ids);

        for (auto* p : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
            // Checking every parameter also confirms that width, which is not listed, and gain,
            // which is filtered, keep their values.
            ASSERT_NEAR (p->getValue(), expected[id], 1.0e-4f) << id;
        }
    }

    EXPECT_GE (nearChoiceChance, 10);
    EXPECT_GE (nearSwitchChance, 10);
}

TEST_F (KitDiceFixture, TheShellsFilterAppliesToTheRollItself)
{
    // Setting randomFilter replaces the exclusion filter, so gain is rolled here.
    shell.randomFilter = [] (const juce::String& id) { return id != "cutoff"; };
    const auto before = processor.parameter ("cutoff").getValue();
    const auto gainBefore = processor.parameter ("gain").getValue();
    shell.randomiseSection ("tone", { "cutoff", "gain" });
    EXPECT_EQ (processor.parameter ("cutoff").getValue(), before);
    EXPECT_NE (processor.parameter ("gain").getValue(), gainBefore);   // this filter lets gain through

    shell.randomFilter = nullptr;                                 // an empty filter passes everything
    shell.randomiseSection ("tone", { "cutoff" });
    // With no filter, cutoff is rolled again and must move.
    EXPECT_NE (processor.parameter ("cutoff").getValue(), before);
}

} // namespace
