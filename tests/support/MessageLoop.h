#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

// Waits on the message loop for a state rather than for a length of time, so
// a test reads the same on a busy machine as on an idle one.
namespace messageloop
{
/** How long a wait runs before it gives up. Only a broken path gets near it:
    the waits end as soon as their state holds. */
constexpr int giveUpMilliseconds = 30000;

/** Runs the message loop until `holds` answers true or the bound passes;
    says whether it holds. */
inline bool waitFor (const std::function<bool()>& holds, int boundMilliseconds = giveUpMilliseconds)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (! holds())
    {
        if (juce::Time::getMillisecondCounter() - start >= (juce::uint32) boundMilliseconds)
            return holds();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

/** Delivers every message posted before the call, and what those post in turn:
    the loop hands posted messages over in order, so once a marker posted behind
    them (and a second behind anything they post) has run, they have too. */
inline void deliverPosted()
{
    // Shared, so a marker that runs after a failed wait writes to live memory.
    const auto reached = std::make_shared<std::atomic<bool>> (false);

    juce::MessageManager::callAsync ([reached]
    {
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
    });

    EXPECT_TRUE (waitFor ([&] { return reached->load(); })) << "the message loop delivered nothing";
}

} // namespace messageloop
