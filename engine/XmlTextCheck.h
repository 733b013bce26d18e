#pragma once

#include <string_view>

namespace ondel
{
/** How deep a text handed to the framework's XML reader may nest. A saved
    state is two levels deep (the root and its children) and a WAV's iXML or
    axml metadata four or five (BWFXML, TRACK_LIST, TRACK, NAME); the rest
    leaves room for children those carry along, and stays far below what the
    reader's recursion can take on the stack of any thread a host restores or
    loads on. */
constexpr int maxXmlNesting = 16;

/** Whether the framework's XML reader can be handed the text at all. It steps
    through it as UTF-8 and, on a broken sequence, can step past its end; it
    expands declared entities and descends into elements by recursion, with no
    limit; and it can loop forever. False for a text it cannot read safely,
    and for one that declares entities or uses references other than XML's
    predefined and character references. */
bool isSafeForXmlReader (std::string_view text);
} // namespace ondel
