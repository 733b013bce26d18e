/*
 * Builds the identity slice order 0 to n - 1 that a new cut starts with.
 */
#include "engine/SampleData.h"

#include <numeric>

namespace ondel
{
std::vector<int> makeIdentityOrder (int n)
{
    // Clamping first keeps a negative n from wrapping to a huge size.
    std::vector<int> order ((size_t) juce::jmax (0, n));
    std::iota (order.begin(), order.end(), 0);
    return order;
}
} // namespace ondel
