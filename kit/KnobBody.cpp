/*
 * Produces the round knob body picture at a given pixel size and paints a whole knob body around
 * it. knobBodyImage clamps the size and looks it up in a per-size cache. On a miss it decodes the
 * two embedded pictures once, asks planKnobBody which source to use and how to shrink it, and
 * stores the result; when neither picture decodes, renderFallbackKnobBody paints one. The cache is
 * a function-local PictureStore, and its first use through usePictureStore registers an object
 * that empties it at framework shutdown. drawKnobBody turns the knob scale into device pixels,
 * fetches the picture and draws the shadow, rings, shading and cap over it as vectors.
 */
#include "kit/KnobBody.h"

#include "kit/Colours.h"

#include "BinaryData.h"

#include <cmath>
#include <map>

namespace qx
{

using theme::colour;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // Black at a 0..255 alpha: the colour word has zero colour channels, so only the alpha comes
    // from the argument.
    juce::Colour black (juce::uint8 alpha) noexcept  { return juce::Colour (0x00000000).withAlpha (alpha); }
    // ORs in full alpha, so a 24-bit word such as 0x3d3a37 becomes opaque; callers then set the
    // alpha with withAlpha.
    juce::Colour rgb (juce::uint32 word) noexcept    { return juce::Colour (0xff000000 | word); }

    juce::Rectangle<float> circle (float cx, float cy, float radius)
    {
        // The bounding box of a circle, for example centre (30, 30) and radius 10 give x 20, y 20
        // and a 20 by 20 box.
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }

    /*  The decoded sources and the pictures made from them, kept from first use.
        They are released when the framework shuts down rather than at static
        destruction: images left until then would outlive the framework's leak
        detectors, and debug builds would report them at every exit. A later use
        starts afresh.
    */
    struct PictureStore
    {
        // Full-size decoded images; an invalid Image stands for a source that did not decode.
        juce::Image smallSource, largeSource;
        // Set before decoding is tried, so a failed decode is not retried until the shutdown
        // release resets it.
        bool decoded = false;
        // Finished pictures keyed by the clamped pixel size.
        std::map<int, juce::Image> pictures;
        // Keeps usePictureStore from registering more than one release object per lifetime of the
        // store.
        bool releaseRegistered = false;
    };

    // Declared ahead because the release destructor below calls it before its definition.
    PictureStore& pictureStore();

    struct ReleasePicturesAtShutdown : private juce::DeletedAtShutdown
    {
        // Resets the flags as well as the images, so a use after shutdown registers a new release
        // object and decodes again.
        ~ReleasePicturesAtShutdown() override
        {
            auto& st = pictureStore();
            st.pictures.clear();
            st.smallSource = {};
            st.largeSource = {};
            st.decoded = false;
            st.releaseRegistered = false;
        }
    };

    PictureStore& pictureStore()
    {
        // Built on first call and shared by every caller in the program.
        static PictureStore st;
        return st;
    }

    // The cache-filling path goes through here so that the shutdown release is registered;
    // knobBodyCacheSize reads pictureStore directly and registers nothing.
    PictureStore& usePictureStore()
    {
        auto& st = pictureStore();

        if (! st.releaseRegistered)
        {
            // The flag is raised first, so only one release object is created however often this
            // runs.
            st.releaseRegistered = true;
            new ReleasePicturesAtShutdown();   // owned by the framework's shutdown list
        }

        return st;
    }

    void decodeSources (PictureStore& st)
    {
        if (st.decoded)
            return;

        st.decoded = true;
        // getFromMemory gives an invalid Image when the bytes do not decode; widthIfValid then
        // reports 0 for that source.
        st.largeSource = juce::ImageCache::getFromMemory (BinaryData::knobbody_png, BinaryData::knobbody_pngSize);
        st.smallSource = juce::ImageCache::getFromMemory (BinaryData::knobbodysmall_png, BinaryData::knobbodysmall_pngSize);
    }

    int widthIfValid (const juce::Image& image)
    {
        // 0 is what planKnobBody reads as "no usable source".
        return image.isValid() ? image.getWidth() : 0;
    }
}

//==============================================================================
KnobBodyPlan planKnobBody (int size, int smallWidth, int largeWidth)
{
    KnobBodyPlan plan;
    // Clamped to 8..1024, so 2000 plans as 1024 and 0 as 8.
    const auto d = juce::jlimit (knobBodyMinSize, knobBodyMaxSize, size);
    plan.size = d;

    // The small picture is chosen only up to size 96 and only if it decoded. Otherwise the large
    // one is used, which may itself be 0 wide and lead to painting, even when the small picture
    // exists.
    const auto useSmall = d <= knobBodySmallSourceLimit && smallWidth > 0;
    const auto width = useSmall ? smallWidth : largeWidth;

    if (width <= 0)
    {
        plan.source = KnobBodyPlan::Source::painted;
        return plan;
    }

    plan.source = useSmall ? KnobBodyPlan::Source::smallPicture : KnobBodyPlan::Source::largePicture;

    // Halving in whole steps first keeps the one resample at the end a small one.
    auto w = width;

    // Each halving needs the result to stay at least d wide. For a 512-wide source and d = 100:
    // 512 gives 256, 256 gives 128, then 128 < 200 stops; halvings are {256, 128}, with a final
    // resample to 100. A source narrower than d is not halved at all.
    while (w >= 2 * d)
    {
        w /= 2;
        plan.halvings.push_back (w);
    }

    // True whenever the width after halving differs from d, including a source smaller than d,
    // which is then enlarged.
    plan.finalResample = w != d;
    return plan;
}

juce::Image knobBodyImage (int size)
{
    auto& st = usePictureStore();
    const auto d = juce::jlimit (knobBodyMinSize, knobBodyMaxSize, size);

    if (auto found = st.pictures.find (d); found != st.pictures.end())
        return found->second;

    // When 49 sizes are stored, the whole map is emptied, so the next new size starts a fresh
    // cache instead of evicting one entry.
    if ((int) st.pictures.size() >= knobBodyCacheLimit)
        st.pictures.clear();

    // Decoding happens lazily, on the first cache miss only.
    decodeSources (st);

    const auto plan = planKnobBody (d, widthIfValid (st.smallSource), widthIfValid (st.largeSource));
    juce::Image picture;

    if (plan.source == KnobBodyPlan::Source::painted)
    {
        picture = renderFallbackKnobBody (d);
    }
    else
    {
        // rescaled returns new images, so the stored sources stay at full size for later sizes.
        auto src = plan.source == KnobBodyPlan::Source::smallPicture ? st.smallSource : st.largeSource;

        // Only the plan's count of halvings is used; each width comes from the image itself with
        // integer division, which matches the plan for a square source.
        for (size_t i = 0; i < plan.halvings.size(); ++i)
            src = src.rescaled (src.getWidth() / 2, src.getHeight() / 2, juce::Graphics::highResamplingQuality);

        if (plan.finalResample)
            src = src.rescaled (d, d, juce::Graphics::highResamplingQuality);

        picture = src;
    }

    // Painted fallbacks are cached the same way as pictures.
    st.pictures[d] = picture;
    return picture;
}

int knobBodyCacheSize()
{
    return (int) pictureStore().pictures.size();
}

//==============================================================================
juce::Image renderFallbackKnobBody (int size)
{
    // Cleared ARGB image, so everything outside the drawn circles stays transparent.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::NativeImageType());
    juce::Graphics g (image);

    const auto a = (float) size;
    const auto c = a / 2.0f;
    // A radius of 0.375 of the side makes the body 75% of the picture, the same 45-in-60
    // proportion drawKnobBody assumes.
    const auto b = 0.375f * a;    // body radius
    const auto gr = 0.92f * b;    // cap radius

    // Four translucent discs, drawn largest first, each larger and lower with n; where they
    // overlap they build up darker near the body. At size 64, b = 24 and n = 4 gives an offset of
    // 6.72 and a radius of 27.36.
    for (int n = 4; n >= 1; --n)
    {
        g.setColour (juce::Colour (0x122a1c12));
        g.fillEllipse (circle (c, c + 0.07f * b * (float) n, b + 0.035f * b * (float) n));
    }

    g.setGradientFill (juce::ColourGradient::vertical (colour (31), c - b, colour (57), c + b));
    g.fillEllipse (circle (c, c, b));

    // A rim stroke whose gradient fades from the top edge to nothing at the centre line.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0x47ffffff), c - b,
                                                       juce::Colour (0x00ffffff), c));
    g.drawEllipse (circle (c, c, b).reduced (0.03f * b), 0.05f * b);

    g.setColour (black (0x38));
    // A dark disc a little below and larger than the cap, giving the cap a shadow on the body.
    g.fillEllipse (circle (c, c + 0.03f * b, gr + 0.025f * b));

    // The final true makes the gradient radial, centred up and left of the middle and reaching
    // down to the right, with an extra stop at 0.55.
    juce::ColourGradient cap (colour (21), c - 0.35f * gr, c - 0.45f * gr,
                              colour (39), c + 0.6f * gr, c + 0.9f * gr, true);
    cap.addColour (0.55, colour (18));
    g.setGradientFill (cap);
    g.fillEllipse (circle (c, c, gr));

    g.setColour (juce::Colour (0x8c8e7e71));
    // The outline width is floored at 1 so it stays visible on small pictures.
    g.drawEllipse (circle (c, c, gr).reduced (0.008f * b), juce::jmax (0.016f * b, 1.0f));

    return image;
}

//==============================================================================
void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float s, bool glow)
{
    const auto cx = centre.x, cy = centre.y;
    // The 45 s body fills 75% of the picture, so the picture side is 45 s / 0.75 = 60 s; s = 1
    // gives D = 60.
    const auto D = s * 45.0f / 0.75f;
    // The picture is fetched in physical pixels, so s = 1 on a display scaled by 2 asks for a
    // 120-pixel picture that is still drawn into D logical units.
    const auto px = juce::roundToInt (D * g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto picture = knobBodyImage (px);
    // Half of the 45 s body, which equals the picture's body radius of 0.375 × 60 s.
    const auto R = 22.5f * s;
    // True for s below about 0.578; it strengthens the highlight and sheen and adds the glint.
    const auto small = R < 13.0f;
    const auto body = circle (cx, cy, R);

    // Shadow
    g.setColour (black (0xa6));
    g.fillEllipse (circle (cx, cy + 1.3f * s, 23.4f * s));

    // Picture
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    // With no valid picture the vector layers are still drawn over the shadow.
    if (picture.isValid())
        g.drawImage (picture, { cx - D / 2.0f, cy - D / 2.0f, D, D }, juce::RectanglePlacement::stretchToFit);

    // Rings
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xe66a625a), cx - 0.7f * R, cy - 0.7f * R,
                                             black (0xcc), cx + 0.7f * R, cy + 0.7f * R, false));
    g.drawEllipse (body.reduced (0.6f * s), juce::jmax (1.3f * s, 0.9f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), cx - 0.2f * R, cy - 0.2f * R,
                                             black (0xeb), cx + 0.6f * R, cy + 0.6f * R, false));
    g.drawEllipse (body.reduced (0.9f * s), juce::jmax (1.8f * s, 1.0f));

    // Shading around the lower right, darkest in the middle
    const juce::PathStrokeType shadingStroke (juce::jmax (2.4f * s, 1.2f),
                                              juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto shadingRadius = R - 0.9f * s;

    // Twelve short arcs replace one stroke because a stroke takes one colour. They run from 0.4π
    // to 1.45π, and alpha = 0.35 + 0.6 sin((i + 0.5)π/12) goes from about 0.43 at the ends to
    // about 0.95 at i = 5 and 6, so the clamp never bites.
    for (int i = 0; i < 12; ++i)
    {
        const auto from = (0.4f + 1.05f * (float) i / 12.0f) * pi;
        const auto to = (0.4f + 1.05f * (float) (i + 1) / 12.0f) * pi;
        const auto alpha = juce::jlimit (0.0f, 1.0f, 0.35f + 0.6f * std::sin (((float) i + 0.5f) * pi / 12.0f));

        juce::Path arc;
        arc.addCentredArc (cx, cy, shadingRadius, shadingRadius, 0.0f, from, to, true);
        g.setColour (black ((juce::uint8) juce::roundToInt (alpha * 255.0f)));
        g.strokePath (arc, shadingStroke);
    }

    // Highlight ring
    g.setGradientFill (juce::ColourGradient (colour (6).interpolatedWith (juce::Colours::white, 0.4f)
                                                       .withAlpha (small ? 0.85f : 0.7f),
                                             cx - 0.7f * R, cy - 0.7f * R,
                                             juce::Colour (0x00ffffff), cx + 0.15f * R, cy + 0.15f * R, false));
    g.drawEllipse (body.reduced (0.3f * s), juce::jmax (0.7f * s, 0.7f));

    // Cap
    const auto r2 = 20.7f * s;
    {
        // Restores the clip after the cap block, so the glow below is not limited by anything set
        // here.
        juce::Graphics::ScopedSaveState state (g);

        juce::Path capClip;
        capClip.addEllipse (circle (cx, cy, r2));
        g.reduceClipRegion (capClip);

        const auto gx = cx - 0.4f * r2, gy = cy - 0.5f * r2;
        // A radial sheen centred up and left of the centre, fading to transparent at 1.45 × r2,
        // with a half-strength stop at 0.45.
        juce::ColourGradient sheen (rgb (0x3d3a37).withAlpha (small ? 0.95f : 0.85f), gx, gy,
                                    rgb (0x0e0d0d).withAlpha (0.0f), gx + 1.45f * r2, gy, true);
        sheen.addColour (0.45, rgb (0x2a2826).withAlpha ((juce::uint8) 0x73));
        g.setGradientFill (sheen);
        g.fillEllipse (circle (cx, cy, r2));

        // A second, linear gradient darkens the cap toward the lower right.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), cx, cy,
                                                 black (0x8c), cx + 0.35f * r2, cy + r2, false));
        g.fillEllipse (circle (cx, cy, r2));

        if (small)
        {
            // A glint keeps small knobs legible.
            juce::Path glint;
            // Angles from −2.3 to −0.35 radians put the glint on the upper left of the cap, at 82%
            // of its radius.
            glint.addCentredArc (cx, cy, 0.82f * r2, 0.82f * r2, 0.0f, -2.3f, -0.35f, true);
            g.setColour (juce::Colour (0x40ffffff));
            g.strokePath (glint, juce::PathStrokeType (juce::jmax (0.16f * r2, 0.8f),
                                                       juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
        }
    }

    if (glow)
    {
        g.setColour (juce::Colour (0x0dffffff));
        // A faint white fill over the cap, drawn after the clip is restored; it covers the same
        // disc the clip held.
        g.fillEllipse (circle (cx, cy, r2));
    }
}

} // namespace qx
