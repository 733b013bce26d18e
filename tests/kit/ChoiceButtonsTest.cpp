/*
 * Tests qx::ChoiceButtons, a row of joined buttons that is either a radio row bound to an
 * AudioParameterChoice or a row of independent toggles. The fixture builds a three-option
 * parameter and an unbound radio row whose onChoice records each (index, on) pair into calls.
 * Tests attach the row, click through the widgettest helpers and count the gestures and value
 * changes the host sees through HostView. Layout, out-of-range selection, rebinding and rendering
 * in the accent colour are each checked.
 */
#include "kit/ChoiceButtons.h"
#include "kit/LookAndFeel.h"
#include "kit/Colours.h"

#include "tests/kit/KitTestSupport.h"
#include "tests/kit/WidgetTestSupport.h"

#include <utility>
#include <vector>

namespace
{
using Calls = std::vector<std::pair<int, bool>>;

struct KitChoiceButtonsBound : public ::testing::Test
{
    // Records each onChoice call in order, so a test can compare the whole sequence with one Calls
    // literal.
    KitChoiceButtonsBound()
    {
        row.onChoice = [this] (int index, bool on) { calls.emplace_back (index, on); };
    }

    widgettest::ParameterHost host;
    // The parameter starts at index 0, Grid; tests set it before attaching when they need another
    // start.
    juce::AudioParameterChoice& mode = host.add<juce::AudioParameterChoice> (
        juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "Grid", "Transient", "Manual" }, 0);
    // The second argument false makes a radio row; true, as in the toggle tests, makes independent
    // toggles that all start off.
    qx::ChoiceButtons row { { "Grid", "Transient", "Manual" }, false };
    Calls calls;
};

bool isOn (const qx::ChoiceButtons& row, int i)   { return row.getButton (i)->getToggleState(); }

//==============================================================================
TEST (KitChoiceButtons, RowIsJoinedAndCompact)
{
    qx::ChoiceButtons row ({ "A", "B", "C" }, false);
    ASSERT_EQ (row.getNumButtons(), 3);

    // The first button connects only to the right, middle ones both ways and the last only to the
    // left, so the row draws as one joined bar.
    EXPECT_EQ (row.getButton (0)->getConnectedEdgeFlags(), juce::Button::ConnectedOnRight);
    EXPECT_EQ (row.getButton (1)->getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    EXPECT_EQ (row.getButton (2)->getConnectedEdgeFlags(), juce::Button::ConnectedOnLeft);

    for (int i = 0; i < 3; ++i)
    {
        // qxCompactChoice is a component property that the row sets on each button; the test reads
        // it back as a bool.
        EXPECT_TRUE ((bool) row.getButton (i)->getProperties()["qxCompactChoice"]);
        EXPECT_EQ (row.getButton (i)->getButtonText(), juce::String::charToString ((juce::juce_wchar) ('A' + i)));
    }

    // A radio row starts on its first button; a single button is rounded on both sides.
    EXPECT_TRUE (isOn (row, 0));
    EXPECT_FALSE (isOn (row, 1));

    qx::ChoiceButtons single ({ "Only" }, false);
    EXPECT_EQ (single.getButton (0)->getConnectedEdgeFlags(), 0);

    qx::ChoiceButtons toggles ({ "A", "B" }, true);
    EXPECT_FALSE (isOn (toggles, 0));
    EXPECT_FALSE (isOn (toggles, 1));
}

TEST (KitChoiceButtons, ResizedSpreadsRoundingEvenly)
{
    struct Case { int width, n; std::vector<int> xs, widths; };
    // Each case gives the row width, the button count and the expected x and width of each button;
    // e.g. 100 over 3 puts the edges at 0, 33, 67 and 100, so the widths are 33, 34 and 33, and 10
    // over 4 turns the edges 2.5 and 7.5 into 2 and 8.
    const Case cases[] {
        { 100, 3, { 0, 33, 67 }, { 33, 34, 33 } },
        { 10, 4, { 0, 2, 5, 8 }, { 2, 3, 3, 2 } },   // halves round to even
        { 7, 1, { 0 }, { 7 } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray labels;
        for (int i = 0; i < c.n; ++i)
            labels.add (juce::String (i));

        qx::ChoiceButtons row (labels, false);
        // Height 22 is passed to every button unchanged.
        row.setSize (c.width, 22);

        for (int i = 0; i < c.n; ++i)
        {
            const auto b = row.getButton (i)->getBounds();
            EXPECT_EQ (b, juce::Rectangle<int> (c.xs[(size_t) i], 0, c.widths[(size_t) i], 22))
                << "width " << c.width << " button " << i;
        }
    }

    // An empty row has nothing to place and only stores its index.
    qx::ChoiceButtons empty ({}, false);
    empty.setSize (50, 20);
    // An index with no button is still stored and read back.
    empty.setSelectedIndex (3);
    EXPECT_EQ (empty.getSelectedIndex(), 3);
    EXPECT_EQ (empty.getNumButtons(), 0);
}

TEST (KitChoiceButtons, SelectedIndexOutsideTheRowTurnsEverythingOff)
{
    qx::ChoiceButtons row ({ "A", "B", "C" }, false);

    row.setSelectedIndex (2);
    EXPECT_FALSE (isOn (row, 0));
    EXPECT_TRUE (isOn (row, 2));

    // Index 3 is one past the last button, so no button stays on.
    row.setSelectedIndex (3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (isOn (row, i));

    // An unbound row has no parameter value to offer, whatever ID it is asked for.
    EXPECT_FALSE (row.valueForParameter ("anything").has_value());
}

TEST_F (KitChoiceButtonsBound, AttachShowsTheParameterAtOnce)
{
    mode = 2;
    // Attaching reads the parameter's current index into the row at once, before any change
    // notification.
    row.attach (mode);

    EXPECT_TRUE (isOn (row, 2));
    EXPECT_FALSE (isOn (row, 0));
    // Once bound, the row reports the parameter's index whatever ID it is asked about.
    ASSERT_TRUE (row.valueForParameter ("ignored").has_value());
    EXPECT_EQ (*row.valueForParameter ("ignored"), 2);
}

TEST_F (KitChoiceButtonsBound, ClickOnTheSelectedButtonKeepsItAndSendsNothing)
{
    mode = 1;
    row.attach (mode);
    // HostView counts the parameter's gesture begins, gesture ends and value changes from here on,
    // so only the click's effects are counted.
    widgettest::HostView hostView (mode);

    // Clicking the button that is already selected leaves the parameter alone but still reports
    // onChoice (1, true).
    widgettest::click (*row.getButton (1));

    EXPECT_TRUE (isOn (row, 1));
    EXPECT_EQ (mode.getIndex(), 1);
    EXPECT_EQ (hostView.valueChanges, 0);
    EXPECT_EQ (hostView.gestureBegins, 0);
    EXPECT_EQ (calls, (Calls { { 1, true } }));
}

TEST_F (KitChoiceButtonsBound, ClickOnAnotherButtonSetsTheParameterAsOneGesture)
{
    mode = 1;
    row.attach (mode);
    widgettest::HostView hostView (mode);

    // A change of selection reaches the host as one begin, one value change and one end.
    widgettest::click (*row.getButton (2));

    EXPECT_EQ (mode.getIndex(), 2);
    EXPECT_TRUE (isOn (row, 2));
    EXPECT_FALSE (isOn (row, 1));
    EXPECT_EQ (hostView.gestureBegins, 1);
    EXPECT_EQ (hostView.gestureEnds, 1);
    EXPECT_EQ (hostView.valueChanges, 1);
    EXPECT_EQ (calls, (Calls { { 2, true } }));
}

TEST_F (KitChoiceButtonsBound, HostChangeMovesTheSelectionWithoutReportingAChoice)
{
    row.attach (mode);

    // setValueNotifyingHost takes a normalised value, so convertTo0to1 maps index 2 to its 0..1
    // position first.
    mode.setValueNotifyingHost (mode.convertTo0to1 (2.0f));   // automation, on the message thread

    EXPECT_TRUE (isOn (row, 2));
    EXPECT_EQ (row.getSelectedIndex(), 2);
    // onChoice is not called for a change that came from the parameter.
    EXPECT_TRUE (calls.empty());
}

TEST_F (KitChoiceButtonsBound, ReattachingReplacesTheEarlierBinding)
{
    auto& other = host.add<juce::AudioParameterChoice> (juce::ParameterID { "other", 1 }, "Other",
                                                        juce::StringArray { "X", "Y", "Z" }, 2);
    row.attach (mode);
    // other starts at index 2, so after rebinding the row shows its third button on.
    row.attach (other);
    EXPECT_TRUE (isOn (row, 2));

    // The first parameter no longer drives the row, and a click goes to the second.
    mode = 1;
    // Setting mode no longer reaches the row, which still shows other's index 2.
    EXPECT_TRUE (isOn (row, 2));

    widgettest::click (*row.getButton (0));
    EXPECT_EQ (other.getIndex(), 0);
    EXPECT_EQ (mode.getIndex(), 1);
}

TEST (KitChoiceButtons, ToggleRowFlipsEachButtonAndTouchesNoParameter)
{
    // A toggle row keeps each button's own state: a second click on button 2 turns it off and
    // reports (2, false).
    qx::ChoiceButtons row ({ "A", "B", "C" }, true);
    Calls calls;
    row.onChoice = [&calls] (int index, bool on) { calls.emplace_back (index, on); };

    widgettest::click (*row.getButton (2));
    widgettest::click (*row.getButton (0));
    widgettest::click (*row.getButton (2));

    EXPECT_EQ (calls, (Calls { { 2, true }, { 0, true }, { 2, false } }));
    EXPECT_TRUE (isOn (row, 0));
    EXPECT_FALSE (isOn (row, 2));
    EXPECT_FALSE (row.valueForParameter ("x").has_value());
}

TEST (KitChoiceButtons, RowRendersSelectedSegmentInTheAccent)
{
    // The look and feel is built from theme entry 46, and the selected segment is expected to be
    // drawn in that accent.
    qx::LookAndFeel lnf (qx::theme::colour (46));
    qx::ChoiceButtons row ({ "4", "8", "16" }, false);
    row.setLookAndFeel (&lnf);
    row.setSize (150, 24);
    row.setSelectedIndex (1);

    const auto image = kittest::renderComponent (row);
    kittest::saveScreenshot (image, "choice-buttons");

    // The toggled gradient is warm; the unselected segments are near black.
    const auto on = image.getPixelAt (60, 16);
    // At width 150 each of the three segments is 50 wide, so x 60 lies in the selected middle
    // segment and x 12 in the first one.
    const auto off = image.getPixelAt (12, 16);
    EXPECT_GT ((int) on.getRed(), 120);
    EXPECT_GT ((int) on.getRed(), (int) on.getBlue() + 40);
    EXPECT_LT ((int) off.getRed(), 40);

    row.setLookAndFeel (nullptr);
}
} // namespace
