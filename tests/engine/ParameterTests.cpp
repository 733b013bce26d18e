/*
 * Checks the processor's parameter layout against a fixed table, and checks the text formatters on
 * their own. One test walks the processor's parameters in host order beside expectedParameters,
 * comparing id, name, class, range, default and the texts at both ends and at the default. The
 * others check where skewed ranges put their middle, the shared choice lists and id groups, and
 * sample outputs of each formatter. Every test builds its own OndelProcessor, so no state passes
 * between them.
 */
#include <gtest/gtest.h>

#include "engine/OndelProcessor.h"
#include "engine/ValueText.h"

namespace
{
// Which parameter class a row expects; kindOf maps a live parameter onto it.
enum class Kind { floatParam, choiceParam, boolParam, intParam };

// One expected parameter in plain units: start, end and interval as the normalisable range holds
// them (interval 0 means continuous), skew compared within 1e-5, and defaultValue as a plain
// value. The three texts are what getText gives at normalised 0, at the default and at 1.
struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end, interval, skew, defaultValue;
    const char* startText;
    const char* defaultText;
    const char* endText;
};

// The parameters in the order a host lists them. Texts of switches are the
// framework's; choice texts are their items.
const ParameterRow expectedParameters[] = {
    { "sliceMode", "Slice Mode", Kind::choiceParam, 0, 1, 1, 1, 0, "GRID", "GRID", "TRANSIENT" },
    { "sliceCount", "Slices", Kind::choiceParam, 0, 4, 1, 1, 2, "4", "16", "64" },
    { "sensitivity", "Sensitivity", Kind::floatParam, 0, 1, 0, 1, 0.5f, "0%", "50%", "100%" },
    { "playMode", "Play Mode", Kind::choiceParam, 0, 1, 1, 1, 0, "GATE", "GATE", "ONE-SHOT" },
    { "sync", "Sync", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "loop", "Loop", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "keys", "Keys Mode", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "mono", "Mono", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "pitch", "Pitch", Kind::floatParam, -24, 24, 0.01f, 1, 0, "-24.0 st", "0.0 st", "+24.0 st" },
    { "glide", "Glide", Kind::floatParam, 0, 2000, 0, 0.30103f, 0, "0 ms", "0 ms", "2.00 s" },
    { "reverse", "Reverse", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "attack", "Attack", Kind::floatParam, 0, 2000, 0, 0.231378f, 1, "0 ms", "1 ms", "2.00 s" },
    { "release", "Release", Kind::floatParam, 1, 5000, 0, 0.246098f, 20, "1 ms", "20 ms", "5.00 s" },
    { "filterType", "Filter Type", Kind::choiceParam, 0, 2, 1, 1, 0, "LP", "LP", "BP" },
    { "cutoff", "Cutoff", Kind::floatParam, 20, 20000, 0, 0.229905f, 20000, "20 Hz", "20.0 kHz", "20.0 kHz" },
    { "resonance", "Resonance", Kind::floatParam, 0.5f, 8, 0, 0.34401f, 0.707f, "0.50", "0.71", "8.00" },
    { "lfoRate", "LFO Rate", Kind::floatParam, 0.05f, 20, 0, 0.298077f, 1, "0.05 Hz", "1.00 Hz", "20 Hz" },
    { "lfoDepth", "LFO Depth", Kind::floatParam, 0, 1, 0, 1, 0, "0%", "0%", "100%" },
    { "bits", "Bits", Kind::intParam, 1, 16, 1, 1, 16, "1 bit", "OFF", "OFF" },
    { "downsample", "Downsample", Kind::floatParam, 1, 40, 0, 0.337442f, 1, "OFF", "OFF", "40.0x" },
    { "delayTime", "Delay Time", Kind::choiceParam, 0, 5, 1, 1, 3, "1/16", "1/4", "1/2" },
    { "delayFeedback", "Delay Feedback", Kind::floatParam, 0, 0.95f, 0, 1, 0.35f, "0%", "35%", "95%" },
    { "delayMix", "Delay Mix", Kind::floatParam, 0, 1, 0, 1, 0, "0%", "0%", "100%" },
    { "gain", "Gain", Kind::floatParam, -24, 12, 0.1f, 1, 0, "-24.0 dB", "0.0 dB", "12.0 dB" },
    { "tapeStop", "Tape Stop", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "tapeTime", "Tape Stop Time", Kind::floatParam, 50, 3000, 0, 0.412675f, 600, "50 ms", "600 ms", "3.00 s" },
    { "halfTime", "Half Time", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "doubleTime", "Double Time", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "shutter", "Shutter", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "shutterDiv", "Shutter Division", Kind::choiceParam, 0, 3, 1, 1, 2, "1/4", "1/16", "1/32" },
    { "gateFx", "Gate", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "gateDiv", "Gate Division", Kind::choiceParam, 0, 3, 1, 1, 2, "1/4", "1/16", "1/32" },
    { "gateDuty", "Gate Duty", Kind::floatParam, 0.1f, 0.9f, 0, 1, 0.5f, "10%", "50%", "90%" },
    { "grain", "Granular", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "grainSize", "Grain Size", Kind::floatParam, 10, 300, 0, 0.487656f, 80, "10 ms", "80 ms", "300 ms" },
    { "grainSpray", "Grain Spray", Kind::floatParam, 0, 1, 0, 1, 0.3f, "0%", "30%", "100%" },
    { "grainMix", "Grain Mix", Kind::floatParam, 0, 1, 0, 1, 0.7f, "0%", "70%", "100%" },
    { "vinyl", "Vinyl", Kind::boolParam, 0, 1, 1, 1, 0, "Off", "Off", "On" },
    { "vinylAmount", "Vinyl Amount", Kind::floatParam, 0, 1, 0, 1, 0.5f, "0%", "50%", "100%" },
    { "drive", "Drive", Kind::floatParam, 0, 1, 0, 1, 0, "0%", "0%", "100%" },
    { "width", "Width", Kind::floatParam, 0, 2, 0, 1, 1, "0%", "100%", "200%" },
};

// Tries the float, choice and bool classes in turn, so every other class, an integer parameter
// included, reports intParam.
Kind kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr) return Kind::floatParam;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr) return Kind::choiceParam;
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr) return Kind::boolParam;
    return Kind::intParam;
}
} // namespace

TEST (Parameters, LayoutMatchesTheTableInOrder)
{
    OndelProcessor processor;
    const auto& params = processor.getParameters();
    // Asserted first because the loop indexes the 41-row table with the processor's own count; a
    // longer list would read past the table's end.
    ASSERT_EQ (params.size(), 41);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expectedParameters[i];
        // The ranged class is needed for the id and the normalisable range; asserting the cast
        // ends the row before any member is called on null.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        // Tags every failure below with the row's id, so a mismatch names the parameter rather
        // than an index.
        SCOPED_TRACE (row.id);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (kindOf (p), row.kind);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_NEAR (range.skew, row.skew, 1.0e-5);
        EXPECT_FALSE (range.symmetricSkew);
        // The default is compared in plain units by converting the normalised default back through
        // the range: cutoff's default normalises to 1.0 and must come back as 20000 within 1e-4.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1.0e-4);

        // Normalised 0 and 1 are the range's ends. For bits, 1 reads "1 bit", while 16, which is
        // both the default and the end, reads "OFF".
        EXPECT_EQ (p->getText (0.0f, 100), row.startText);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), row.defaultText);
        EXPECT_EQ (p->getText (1.0f, 100), row.endText);
    }
}

TEST (Parameters, CentredRangesPutTheirCentreAtHalf)
{
    OndelProcessor processor;
    // Each centre is the plain value the range must give at normalised 0.5; with the table's
    // skews, glide's 0 to 2000 ms must put 200 ms at the middle of its travel.
    const std::pair<const char*, float> centres[] = {
        { "glide", 200.0f }, { "attack", 100.0f }, { "release", 300.0f }, { "cutoff", 1000.0f },
        { "resonance", 1.5f }, { "lfoRate", 2.0f }, { "downsample", 6.0f }, { "tapeTime", 600.0f },
        { "grainSize", 80.0f } };

    for (const auto& [id, centre] : centres)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The tolerance is 1e-4 of the centre: 0.02 ms for glide, 0.00015 for resonance.
        EXPECT_NEAR (p->convertFrom0to1 (0.5f), centre, centre * 1.0e-4f) << id;
    }
}

TEST (Parameters, ChoiceItemsAndSwitchGroups)
{
    // These lists are where the table's choice texts come from: shutterDiv and gateDiv default to
    // index 2 of syncDivision, "1/16", and delayTime's default index 3 reads "1/4".
    EXPECT_EQ (ondel::choices::syncDivision, juce::StringArray ({ "1/4", "1/8", "1/16", "1/32" }));
    EXPECT_EQ (ondel::choices::delayTime, juce::StringArray ({ "1/16", "1/8", "1/8D", "1/4", "1/4D", "1/2" }));
    EXPECT_EQ (ondel::ids::fxSwitches,
               juce::StringArray ({ "tapeStop", "halfTime", "doubleTime", "shutter", "gateFx", "grain", "vinyl" }));
    EXPECT_EQ (ondel::ids::sliceAnalysis, juce::StringArray ({ "sliceMode", "sliceCount", "sensitivity" }));

    // 33 is the 41 parameters less the eight from sliceMode to mono that come before pitch; the
    // loop below relies on this.
    ASSERT_EQ (ondel::ids::resettable.size(), 33);
    EXPECT_EQ (ondel::ids::resettable[0], "pitch");
    EXPECT_EQ (ondel::ids::resettable[32], "width");

    // The resettable group is exactly the layout from "pitch" on, in order.
    OndelProcessor processor;
    const auto& params = processor.getParameters();
    // Offset 8 maps resettable[0] onto layout position 8, pitch, and resettable[32] onto position
    // 40, width, the last.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[i + 8])->getParameterID(),
                   ondel::ids::resettable[i]);

    EXPECT_EQ (ondel::ids::stateType.toString(), "OndelState");
}

TEST (ValueText, FormattingExamples)
{
    using namespace ondel::text;
    // Each pair is a formatter's output and the text it must equal, chosen where a format changes.
    // 999.6 ms rounds to "1000 ms" but stays in milliseconds, while 1000 ms becomes "1.00 s".
    // 9.999 Hz keeps two decimals as "10.00 Hz", while 10 Hz reads "10 Hz". Semitones carry a plus
    // sign even for 0.01 but not for zero, and decibels never do. Factors up to 1.01 read "OFF".
    const std::pair<juce::String, const char*> cases[] = {
        { stringFromPercent (0.5f), "50%" },         { stringFromPercent (0.95f), "95%" },
        { stringFromPercent (2.0f), "200%" },        { stringFromPercent (0.125f), "12%" },
        { stringFromSemitones (12.0f), "+12.0 st" }, { stringFromSemitones (0.0f), "0.0 st" },
        { stringFromSemitones (-24.0f), "-24.0 st" }, { stringFromSemitones (0.01f), "+0.0 st" },
        { stringFromMilliseconds (0.0f), "0 ms" },   { stringFromMilliseconds (600.0f), "600 ms" },
        { stringFromMilliseconds (999.6f), "1000 ms" }, { stringFromMilliseconds (1000.0f), "1.00 s" },
        { stringFromMilliseconds (5000.0f), "5.00 s" }, { stringFromHertz (0.05f), "0.05 Hz" },
        { stringFromHertz (1.0f), "1.00 Hz" },       { stringFromHertz (9.999f), "10.00 Hz" },
        { stringFromHertz (10.0f), "10 Hz" },        { stringFromHertz (999.4f), "999 Hz" },
        { stringFromHertz (1000.0f), "1.0 kHz" },    { stringFromHertz (20000.0f), "20.0 kHz" },
        { stringFromPlain (0.707f), "0.71" },        { stringFromPlain (8.0f), "8.00" },
        { stringFromBits (1), "1 bit" },             { stringFromBits (15), "15 bit" },
        { stringFromBits (16), "OFF" },              { stringFromFactor (1.0f), "OFF" },
        { stringFromFactor (1.01f), "OFF" },         { stringFromFactor (1.02f), "1.0x" },
        { stringFromFactor (6.0f), "6.0x" },         { stringFromFactor (40.0f), "40.0x" },
        { stringFromDecibels (-24.0f), "-24.0 dB" }, { stringFromDecibels (0.0f), "0.0 dB" },
        { stringFromDecibels (12.0f), "12.0 dB" },
    };

    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}
