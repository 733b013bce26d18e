// The framework's Xlib bindings.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XDisplay.h"

#if JUCE_LINUX
 #include <X11/extensions/XTest.h>

 #include <set>

namespace ondel::host
{

// The handler returns 0 for every error, so the process carries on whatever request failed.
void ignoreXErrors()
{
    juce::X11Symbols::getInstance()->xSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

juce::Image grabScreen (juce::Component& window)
{
    // Uses the framework's own connection, hence the lock taken below before calling Xlib on it.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    const auto area = window.getScreenBounds();

    if (display == nullptr || area.isEmpty())
        return {};

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Reads the root window, not the component's, so whatever lies on top of that area, the
    // plug-in's child window included, is in the shot.
    auto* shot = x->xGetImage (display, x->xDefaultRootWindow (display), area.getX(), area.getY(),
                               (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    /** One colour channel of the server's pixels: where its bits sit and how many. */
    struct Channel
    {
        explicit Channel (unsigned long m) : mask (m)
        {
            // shift ends at the lowest set bit and top is the channel's largest value: mask 0xf800
            // gives shift 11 and top 31, so a value of 31 maps to 255. A zero mask stops the loop
            // at once and makes the channel read 0.
            while (mask != 0 && ((mask >> shift) & 1) == 0)
                ++shift;

            top = mask >> shift;
        }

        juce::uint8 operator() (unsigned long pixel) const
        {
            return top == 0 ? (juce::uint8) 0 : (juce::uint8) (((pixel & mask) >> shift) * 255 / top);
        }

        unsigned long mask, top = 0;
        int shift = 0;
    };

    const Channel red (shot->red_mask), green (shot->green_mask), blue (shot->blue_mask);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int py = 0; py < area.getHeight(); ++py)
        for (int px = 0; px < area.getWidth(); ++px)
        {
            const auto pixel = XGetPixel (shot, px, py);
            image.setPixelAt (px, py, juce::Colour (red (pixel), green (pixel), blue (pixel)));
        }

    // The XImage is freed only after every pixel is copied.
    x->xDestroyImage (shot);
    return image;
}

int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;

    // Sampling every fourth pixel both ways reads one in sixteen: a 976 x 600 window gives 244 x
    // 150 = 36600 samples.
    for (int py = 0; py < image.getHeight(); py += 4)
        for (int px = 0; px < image.getWidth(); px += 4)
            colours.insert (image.getPixelAt (px, py).getARGB());

    return (int) colours.size();
}

juce::Result clickOnScreen (juce::Point<int> point)
{
    // Not the framework's connection: the click must come from the server as
    // any other client's input does, and its calls here need no lock.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return juce::Result::fail ("cannot open the X display");

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        return juce::Result::fail ("the X server has no XTEST extension");
    }

    XTestFakeMotionEvent (display, DefaultScreen (display), point.x, point.y, CurrentTime);
    XTestFakeButtonEvent (display, Button1, True, CurrentTime);
    XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    // XSync waits until the server has processed the fake events before the connection closes.
    XSync (display, False);
    XCloseDisplay (display);
    return juce::Result::ok();
}

} // namespace ondel::host

#endif
