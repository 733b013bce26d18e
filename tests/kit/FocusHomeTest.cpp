#include "kit/FocusHome.h"

#include <gtest/gtest.h>

#include <vector>

// The focus home's traverser over a small window: two buttons, a part that
// holds a third, and the home, added last and at the same corner as the first.
namespace
{
struct HomeWindow : juce::Component
{
    HomeWindow()
    {
        setSize (200, 200);
        first.setBounds (0, 0, 80, 20);
        part.setBounds (10, 40, 180, 40);
        inPart.setBounds (10, 10, 80, 20);
        last.setBounds (10, 100, 80, 20);

        addAndMakeVisible (first);
        addAndMakeVisible (part);
        part.addAndMakeVisible (inPart);
        addAndMakeVisible (last);
        addAndMakeVisible (home);
    }

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override { return home.createTraverser(); }

    juce::TextButton first { "first" }, inPart { "in part" }, last { "last" };
    juce::Component part;
    qx::FocusHome home;
};

TEST (KitFocusHome, TheTabOrderIsTheControlsAlone)
{
    HomeWindow w;
    const auto traverser = w.createKeyboardFocusTraverser();

    EXPECT_EQ (traverser->getAllComponents (&w), (std::vector<juce::Component*> { &w.first, &w.inPart, &w.last }));
    EXPECT_EQ (traverser->getNextComponent (&w.first), &w.inPart);
    EXPECT_EQ (traverser->getNextComponent (&w.last), nullptr);        // the framework wraps round to the first control
    EXPECT_EQ (traverser->getPreviousComponent (&w.first), nullptr);   // and back to the last, never to the home

    // Tab from the home enters the controls at either end.
    EXPECT_EQ (traverser->getNextComponent (&w.home), &w.first);
    EXPECT_EQ (traverser->getPreviousComponent (&w.home), nullptr);
}

TEST (KitFocusHome, FocusNobodyGaveAControlGoesHome)
{
    HomeWindow w;
    const auto traverser = w.createKeyboardFocusTraverser();

    // The framework asks for the default of whatever took a click or the focus without wanting keys.
    EXPECT_EQ (traverser->getDefaultComponent (&w), &w.home);
    EXPECT_EQ (traverser->getDefaultComponent (&w.part), &w.home);

    // A host's window holding this one picks with the framework's own traverser.
    juce::Component host;
    host.setSize (300, 300);
    host.addAndMakeVisible (w);
    EXPECT_EQ (juce::KeyboardFocusTraverser().getDefaultComponent (&host), &w.home);
}

TEST (KitFocusHome, TheHomeTakesTheFocusAndNothingElse)
{
    HomeWindow w;

    EXPECT_TRUE (w.home.getWantsKeyboardFocus());
    EXPECT_TRUE (w.home.getBounds().isEmpty());
    EXPECT_FALSE (w.home.isAccessible());

    bool clicks = true, childClicks = true;
    w.home.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
}
} // namespace
