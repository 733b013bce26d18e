#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace qx
{

/** Draws a knob body at knob scale s (a 45 s wide body in a 60 s picture): the
    shadow, the cached body picture, rings, shading and the cap. `glow` lightens
    the cap, for a hovered knob. */
void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float s, bool glow);

/** The body picture at a pixel size (clamped to 8..1024), from the embedded
    pictures or, when they do not decode, painted. Pictures are cached per size;
    the 50th size empties the cache first. */
juce::Image knobBodyImage (int size);

/** A painted body in the proportions of the embedded pictures. */
juce::Image renderFallbackKnobBody (int size);

/** How knobBodyImage makes a picture: the source it takes, the widths the source
    passes through while it is halved, and whether it is resampled at the end. */
struct KnobBodyPlan
{
    enum class Source { smallPicture, largePicture, painted };

    int size = 0;                  // the clamped size
    Source source = Source::painted;
    std::vector<int> halvings;     // width after each halving, in order
    bool finalResample = false;
};

/** The plan for a size, given the widths of the decoded small and large
    pictures (0 for one that did not decode). */
KnobBodyPlan planKnobBody (int size, int smallWidth, int largeWidth);

/** Number of pictures in the cache. */
int knobBodyCacheSize();

constexpr int knobBodyMinSize = 8;
constexpr int knobBodyMaxSize = 1024;
constexpr int knobBodySmallSourceLimit = 96;   // sizes up to this come from the small picture
constexpr int knobBodyCacheLimit = 49;

} // namespace qx
