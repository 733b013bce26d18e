#pragma once

#include <juce_core/juce_core.h>

namespace ondel::host
{

/** A new folder in the temporary folder, removed with everything in it when
    this object goes.
*/
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile (prefix, {}, false))
    {
        folder.createDirectory();
    }

    ~ScratchFolder()   { folder.deleteRecursively(); }

    const juce::File& get() const noexcept   { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};

} // namespace ondel::host
