// Writes the fuzzers' seed corpora: real saved states, and tiny real files of
// every format the loader reads, each behind the byte that picks its extension.
//
//     OndelFuzzSeeds <state corpus folder> <loader corpus folder>

#include <juce_events/juce_events.h>

#include "engine/OndelProcessor.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/AudioFixtures.h"

#include <cstdio>
#include <functional>
#include <limits>

namespace
{
void setValue (OndelProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void setVary (OndelProcessor& processor, const juce::String& id, float amount)
{
    // The amount is stored straight into the array, then updateActiveCount recounts so the count
    // matches the new amounts.
    processor.vary.amounts[processor.vary.indexOfParameter (id)] = amount;
    processor.vary.updateActiveCount();
}

juce::String orderText (const std::vector<int>& order)
{
    juce::StringArray parts;

    for (auto slice : order)
        parts.add (juce::String (slice));

    return parts.joinIntoString (",");
}

bool loadLoop (OndelProcessor& processor)
{
    // Runs any pending asynchronous update now, rather than later on a message loop that this
    // program never spins, before the file is cut.
    processor.handleUpdateNowIfNeeded();
    return processor.loadSampleFile (fuzz::stateLoopFile());
}

juce::MemoryBlock saved (OndelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::MemoryBlock edited (const juce::MemoryBlock& block, const std::function<void (juce::XmlElement&)>& edit)
{
    // Decodes the processor's binary state, lets the caller edit the XML, then encodes it again
    // with copyXmlToBinary so the seed keeps the same framing that state restoring reads.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    edit (*xml);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

bool writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    // An empty block, such as a loader input whose file was not written, counts as a failure and
    // writes nothing.
    const auto ok = bytes.getSize() > 0 && folder.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    std::printf ("%s %s (%d bytes)\n", ok ? "wrote" : "FAILED", name.toRawUTF8(), (int) bytes.getSize());
    return ok;
}

bool writeStateSeeds (const juce::File& folder)
{
    // Written first, because the loaded seeds store this file's path and restoring them loads it
    // again.
    if (! fuzz::writeStateLoop())
        return false;

    auto ok = true;

    {
        OndelProcessor fresh;
        // The call comes before "&& ok" so that every seed is still written after an earlier
        // failure; "ok && …" would skip the rest.
        ok = writeSeed (folder, "fresh", saved (fresh)) && ok;
    }

    // Kept so that the edited seeds below are variations of this grid state.
    juce::MemoryBlock grid;

    {
        OndelProcessor processor;
        // Set before loadLoop so that the cut made during the load uses it.
        setValue (processor, "sliceCount", 0);
        ok = loadLoop (processor) && ok;
        processor.setSliceOrderFromText ("2,0,1,3");
        processor.selectedSlice = 2;
        setValue (processor, "cutoff", 800.0f);
        setValue (processor, "delayMix", 0.3f);
        setVary (processor, "cutoff", 0.25f);
        processor.vary.rateIndex = 5;
        grid = saved (processor);
        ok = writeSeed (folder, "grid-4-reordered", grid) && ok;
    }

    {
        OndelProcessor processor;
        setValue (processor, "sliceMode", 1);
        setValue (processor, "sliceCount", 2);
        setValue (processor, "sensitivity", 0.7f);
        ok = loadLoop (processor) && ok;

        // Reverses whatever order the load produced, so it works for any slice count; four slices
        // give "3,2,1,0".
        auto reversed = processor.sampleData->order;
        std::reverse (reversed.begin(), reversed.end());
        processor.setSliceOrderFromText (orderText (reversed));
        // Selects the last slice, index count minus one.
        processor.selectedSlice = processor.sampleData->getNumSlices() - 1;

        for (const auto* id : { "keys", "reverse", "loop", "shutter", "gateFx", "grain", "vinyl", "tapeStop" })
            setValue (processor, id, 1.0f);

        setValue (processor, "playMode", 1);
        setValue (processor, "resonance", 0.9f);
        setValue (processor, "bits", 6.0f);
        setValue (processor, "delayFeedback", 0.9f);
        setVary (processor, "pitch", 0.1f);
        setVary (processor, "drive", 0.5f);
        setVary (processor, "width", 0.3f);
        setVary (processor, "sensitivity", 0.2f);
        processor.vary.rateIndex = 16;
        ok = writeSeed (folder, "transient-16-effects", saved (processor)) && ok;
    }

    // What a project brings back after its sample was moved away.
    ok = writeSeed (folder, "missing-sample", edited (grid, [] (juce::XmlElement& xml) {
             // Points into the work folder at a file that nothing here creates, so restoring finds
             // no sample.
             xml.setAttribute ("samplePath", fuzz::workFolder().getChildFile ("missing.wav").getFullPathName());
         })) && ok;

    // Stored slice starts that no cut makes (the loop's own length, so they
    // get past that check): the sample is cut again.
    const auto withStarts = [&] (const char* name, std::function<juce::String (const juce::StringArray&)> starts) {
        // Splits the grid seed's stored sliceStarts on commas, hands the pieces to starts, and
        // writes back the text it returns.
        return writeSeed (folder, name, edited (grid, [&] (juce::XmlElement& xml) {
                   juce::StringArray cut;
                   cut.addTokens (xml.getStringAttribute ("sliceStarts"), ",", "");
                   xml.setAttribute ("sliceStarts", starts (cut));
               }));
    };

    ok = withStarts ("slice-starts-not-from-zero", [] (juce::StringArray cut) {
             // The first start becomes 100 instead of 0.
             cut.set (0, "100");
             return cut.joinIntoString (",");
         }) && ok;
    ok = withStarts ("slice-starts-equal", [] (juce::StringArray cut) {
             // The third start copies the second, so two slices begin at the same sample.
             cut.set (2, cut[1]);
             return cut.joinIntoString (",");
         }) && ok;
    // Replaces the whole list with a single hex-style token.
    ok = withStarts ("slice-starts-not-numbers", [] (const juce::StringArray&) { return juce::String ("0x10"); }) && ok;

    // Stored values that restoring has to clamp or ignore.
    ok = writeSeed (folder, "out-of-range", edited (grid, [] (juce::XmlElement& xml) {
             // Eight entries, while the grid seed's order has four.
             xml.setAttribute ("order", "1,0,3,2,5,4,7,6");
             xml.setAttribute ("selectedSlice", "99");

             // Each edit is skipped when its element is absent from the saved XML.
             if (auto* vary = xml.getChildByName ("VARY"))
             {
                 vary->setAttribute ("cutoff", 3.5);
                 vary->setAttribute ("pitch", -0.2);
                 vary->setAttribute ("qx_rate", 40);
             }

             if (auto* param = xml.getChildByAttribute ("id", "gain"))
                 param->setAttribute ("value", 1.0e6);
         })) && ok;

    return ok;
}

// One clean loader seed: its name, its extension, and the format it is written in.
struct LoaderSeed
{
    const char* name;
    int extension; // index into fuzz::loaderExtensions
    int channels, frames;
    double rate;
    int bits;
};

/** The byte that picks the extension, then the file; empty when it was not written. */
juce::MemoryBlock loaderInput (int extension, const juce::File& file, bool written)
{
    juce::MemoryBlock bytes;

    if (written)
    {
        // The index fits in one byte, and the fuzzer's first byte modulo the number of extensions
        // maps it back to the same extension.
        const auto selector = (char) extension;
        bytes.append (&selector, 1);
        juce::MemoryBlock content;
        file.loadFileAsData (content);
        bytes.append (content.getData(), content.getSize());
    }

    return bytes;
}

bool writeLoaderSeeds (const juce::File& folder)
{
    const LoaderSeed seeds[] = {
        { "wav-16bit-mono", 0, 1, 300, 22050.0, 16 },
        { "wav-24bit-stereo", 0, 2, 200, 48000.0, 24 },
        { "wav-float-nonfinite", 0, 2, 100, 44100.0, 32 },
        { "wav-8bit-3ch", 0, 3, 100, 8000.0, 8 },
        { "aif-16bit-stereo", 1, 2, 200, 44100.0, 16 },
        { "aif-24bit-mono", 1, 1, 200, 96000.0, 24 },
        { "flac-16bit-stereo", 2, 2, 600, 44100.0, 16 },
        { "flac-24bit-mono", 2, 1, 300, 48000.0, 24 },
        { "ogg-stereo", 3, 2, 1000, 44100.0, 16 },
        { "ogg-mono", 3, 1, 1000, 22050.0, 16 },
        { "mp3-mono", 4, 1, 1200, 22050.0, 16 },
        { "mp3-8khz-mono", 4, 1, 1200, 8000.0, 16 },
        { "mp3-stereo", 4, 2, 1200, 44100.0, 16 },
    };

    // Files are built in a scratch folder and only their bytes are copied into the corpus.
    const auto scratch = fixtures::makeTempDirectory();
    auto ok = true;

    for (const auto& seed : seeds)
    {
        const auto extension = juce::String (fuzz::loaderExtensions[(size_t) seed.extension]);
        const auto file = scratch.getChildFile (juce::String (seed.name) + extension);
        auto audio = fixtures::makeNoise (seed.channels, seed.frames, 0.5f, seed.frames);

        // Float files can carry values no decoder makes.
        if (seed.bits == 32)
        {
            audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
            audio.setSample (0, 20, std::numeric_limits<float>::infinity());
            audio.setSample (1, 30, -std::numeric_limits<float>::infinity());
        }

        // MP3 has its own writer, which takes no bit depth.
        const auto written = extension == ".mp3" ? fixtures::writeMp3 (file, audio, seed.rate)
                                                 : fixtures::writeAudioFile (file, audio, seed.rate, seed.bits);
        // When writing failed, loaderInput returns an empty block, which writeSeed reports as
        // FAILED.
        ok = writeSeed (folder, seed.name, loaderInput (seed.extension, file, written)) && ok;
    }

    // Headers that claim more than their files hold, and samples no decoder makes.
    const auto rate = 96000.0;
    // Each entry carries its own writer, because every damaged file needs a different
    // construction.
    const struct { const char* name; int extension; std::function<bool (const juce::File&)> write; } damaged[] = {
        { "wav-data-claims-4gb", 0, [rate] (const juce::File& f) { return fixtures::writeOverclaimingWav (f, rate); } },
        { "aif-frame-wider-than-reader", 1, [] (const juce::File& f) { return fixtures::writeOverwideAiff (f); } },
        { "flac-claims-2e36-frames", 2, [rate] (const juce::File& f)
          { return fixtures::writeOverclaimingFlac (f, fixtures::makeNoise (1, 300, 0.5f), rate); } },
        { "aif-markers-claim-more", 1, [] (const juce::File& f)
          { return fixtures::writeAiffWithOverclaimingMarkers (f, 4, false); } },
        { "wav-labels-past-the-end", 0, [] (const juce::File& f)
          { return fixtures::writeWavWithDamagedLabels (f, fixtures::DamagedLabels::listClaimsMore); } },
        // An XML metadata chunk whose entity refers to itself: the framework's
        // XML reader expands it until the stack overflows.
        { "wav-axml-entity-refers-to-itself", 0, [] (const juce::File& f)
          {
              return fixtures::writeWavWithXmlChunk (f, fixtures::makeNoise (1, 100, 0.5f), "axml",
                                                     "<!DOCTYPE ebuCoreMain [ <!ENTITY a \"xx&a;\"> ]><ebuCoreMain>&a;</ebuCoreMain>");
          } },
        { "wav-float-1e38", 0, [] (const juce::File& f)
          { return fixtures::writeAudioFile (f, fixtures::makeOverloudFloatAudio (2, 100, 1), 44100.0, 32); } },
        // Not damaged: as a music tracker writes it, and the framework's reader plays it.
        { "wav-unpadded-after-odd-data", 0, [] (const juce::File& f)
          { return fixtures::writeWavWithUnpaddedChunks (f, fixtures::makeNoise (1, 301, 0.5f), 22050.0); } },
    };

    for (const auto& seed : damaged)
    {
        const auto file = scratch.getChildFile (juce::String (seed.name) + fuzz::loaderExtensions[(size_t) seed.extension]);
        // The writer runs while the arguments are evaluated, before loaderInput reads the file
        // back.
        ok = writeSeed (folder, seed.name, loaderInput (seed.extension, file, seed.write (file))) && ok;
    }

    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <state corpus folder> <loader corpus folder>\n", argv[0]);
        // Exit code 2 marks a usage error, kept apart from the 1 returned when writing fails.
        return 2;
    }

    // Stays alive across both writers, which construct processors.
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative arguments resolve against the working directory; absolute ones are kept as given.
    const juce::File stateFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File loaderFolder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (! stateFolder.createDirectory().wasOk() || ! loaderFolder.createDirectory().wasOk())
        return 1;

    // Both corpora are attempted even if the first fails, and any failure gives exit code 1.
    const auto statesOk = writeStateSeeds (stateFolder);
    const auto loaderOk = writeLoaderSeeds (loaderFolder);
    return statesOk && loaderOk ? 0 : 1;
}
