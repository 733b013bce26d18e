#pragma once

#include "kit/layout/LayoutResult.h"

#include <functional>

namespace qx::layout
{

/** What the kit's views may ask of the editor that laid them out. */
class Editor
{
public:
    virtual ~Editor() = default;

    /** The editor's solved layout, in design units. */
    virtual const Result& getLayoutResult() const = 0;

    /** Runs the function at once; an empty function does nothing. */
    virtual void invoke (const std::function<void()>& function) = 0;
};

} // namespace qx::layout
