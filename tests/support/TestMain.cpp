#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Parameters, timers and async updates need a message manager on this thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
