// Draws the two knob-body pictures the kit embeds: a 512 px picture and its
// 256 px half. Run by hand after changing the drawing, with the folder to write
// to (resources/images of the source tree):
//
//     OndelKnobBodyGenerator <folder>
//
// The picture is computed per pixel with 4 x 4 supersampling, so the output
// does not depend on the platform's renderer. The disc covers exactly the
// middle 75 % of the width: pixels 64 to 447 of 512, and 32 to 223 of 256.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int largeSize = 512;
constexpr int supersampling = 4;
constexpr double pi = juce::MathConstants<double>::pi;

constexpr double centre = largeSize / 2.0;
constexpr double bodyRadius = 0.375 * largeSize;      // 75 % of the width
constexpr double capRadius = 0.92 * bodyRadius;        // the cap the knob renderer draws over

/** A premultiplied colour with channels in 0..1. */
struct Pixel
{
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;

    Pixel& operator+= (const Pixel& o) { r += o.r; g += o.g; b += o.b; a += o.a; return *this; }
    Pixel scaled (double k) const      { return { r * k, g * k, b * k, a * k }; }
};

double clamp01 (double x)          { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

double smoothstep (double edge0, double edge1, double x)
{
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

/** Smooth value noise in -1..1, repeatable: the same picture on every run. */
class Noise
{
public:
    explicit Noise (std::uint32_t seed, int size) : values ((size_t) size)
    {
        auto x = seed;

        for (auto& v : values)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = (double) (x >> 8) / 8388608.0 - 1.0;
        }
    }

    /** Noise at a coordinate; wraps around the table. */
    double at (double t) const
    {
        const auto n = (int) values.size();
        const auto f = std::floor (t);
        const auto i = ((int) f % n + n) % n;
        const auto frac = t - f;
        const auto w = frac * frac * (3.0 - 2.0 * frac);
        return values[(size_t) i] * (1.0 - w) + values[(size_t) ((i + 1) % n)] * w;
    }

private:
    std::vector<double> values;
};

const Noise& ringNoise()    { static const Noise n (0x2545f491u, 4096); return n; }
const Noise& angleNoise()   { static const Noise n (0x9e3779b9u, 720); return n; }

/** The conic sheen of the brushed cap: two soft lobes, top left and bottom right. */
double conicSheen (double angle, double sharpness)
{
    return std::pow (0.5 + 0.5 * std::cos (2.0 * (angle + 0.75 * pi)), sharpness);
}

Pixel opaque (double r, double g, double b) { return { clamp01 (r), clamp01 (g), clamp01 (b), 1.0 }; }

Pixel capColour (double radius, double angle)
{
    // About 0x1e1e1e in the middle, a little darker towards the rim.
    const auto u = radius / capRadius;
    auto v = 30.0 / 255.0 - 0.02 * u * u;

    // Concentric brushing shows mostly where the sheen catches it.
    const auto sheen = conicSheen (angle, 6.0) * smoothstep (0.0, 0.4 * capRadius, radius);
    const auto brushing = 0.010 * ringNoise().at (radius * 0.9) + 0.004 * angleNoise().at (angle / (2.0 * pi) * 720.0);
    v += 0.045 * sheen + brushing * (0.35 + sheen);

    // The rim casts a thin shadow onto the cap's edge.
    v *= 0.55 + 0.45 * smoothstep (capRadius, capRadius - 3.0, radius);

    const auto warm = 0.004 * sheen;
    return opaque (v + warm, v + 0.5 * warm, v);
}

Pixel rimColour (double radius, double angle)
{
    const auto t = (radius - capRadius) / (bodyRadius - capRadius);   // 0 inner edge .. 1 outer edge

    // A bevelled ring: a dark groove at the cap, bright on its crest, rolling off outside.
    const auto profile = t < 0.4 ? 0.35 + 0.65 * smoothstep (0.0, 0.4, t)
                                 : 1.0 - 0.45 * smoothstep (0.4, 1.0, t);

    // Lit from the top left.
    const auto light = 0.5 + 0.5 * std::cos (angle + 0.75 * pi);
    const auto k = profile * (0.35 + 0.9 * light);
    const auto glint = 0.10 * conicSheen (angle, 10.0) * profile;

    return opaque (0.50 * k + glint, 0.36 * k + 0.8 * glint, 0.24 * k + 0.6 * glint);
}

Pixel shadowColour (double x, double y)
{
    // Soft and a little below the body.
    const auto d = std::hypot (x - centre, y - (centre + 0.045 * bodyRadius));
    const auto a = 0.6 * (1.0 - smoothstep (0.9 * bodyRadius, 1.2 * bodyRadius, d));
    return { 0.0, 0.0, 0.0, a };
}

Pixel sample (double x, double y)
{
    const auto dx = x - centre, dy = y - centre;
    const auto radius = std::hypot (dx, dy);

    if (radius >= bodyRadius)
        return shadowColour (x, y);

    const auto angle = std::atan2 (dy, dx);
    return radius < capRadius ? capColour (radius, angle) : rimColour (radius, angle);
}

/** The large picture, premultiplied, row by row. */
std::vector<Pixel> renderLarge()
{
    std::vector<Pixel> out ((size_t) (largeSize * largeSize));
    const auto weight = 1.0 / (supersampling * supersampling);

    for (int y = 0; y < largeSize; ++y)
    {
        for (int x = 0; x < largeSize; ++x)
        {
            Pixel sum;

            for (int j = 0; j < supersampling; ++j)
                for (int i = 0; i < supersampling; ++i)
                    sum += sample (x + (i + 0.5) / supersampling, y + (j + 0.5) / supersampling);

            out[(size_t) (y * largeSize + x)] = sum.scaled (weight);
        }
    }

    return out;
}

/** Each output pixel the mean of a 2 x 2 block, premultiplied: an exact halving. */
std::vector<Pixel> halve (const std::vector<Pixel>& in, int size)
{
    const auto half = size / 2;
    std::vector<Pixel> out ((size_t) (half * half));

    for (int y = 0; y < half; ++y)
    {
        for (int x = 0; x < half; ++x)
        {
            Pixel sum;
            sum += in[(size_t) ((2 * y) * size + 2 * x)];
            sum += in[(size_t) ((2 * y) * size + 2 * x + 1)];
            sum += in[(size_t) ((2 * y + 1) * size + 2 * x)];
            sum += in[(size_t) ((2 * y + 1) * size + 2 * x + 1)];
            out[(size_t) (y * half + x)] = sum.scaled (0.25);
        }
    }

    return out;
}

juce::uint8 toByte (double v)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v * 255.0));
}

juce::Image toImage (const std::vector<Pixel>& pixels, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const auto& p = pixels[(size_t) (y * size + x)];
            const auto a = toByte (p.a);
            auto* dest = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));

            // Premultiplied channels never exceed alpha.
            dest->setARGB (a, juce::jmin (a, toByte (p.r)), juce::jmin (a, toByte (p.g)), juce::jmin (a, toByte (p.b)));
        }
    }

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("usage: OndelKnobBodyGenerator <output folder>\n", stderr);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::fputs ("cannot create the output folder\n", stderr);
        return 1;
    }

    const auto large = renderLarge();
    const auto small = halve (large, largeSize);

    const auto largeFile = folder.getChildFile ("knob-body.png");
    const auto smallFile = folder.getChildFile ("knob-body-small.png");

    if (! writePng (toImage (large, largeSize), largeFile)
        || ! writePng (toImage (small, largeSize / 2), smallFile))
    {
        std::fputs ("cannot write the pictures\n", stderr);
        return 1;
    }

    std::printf ("%s (%lld bytes)\n%s (%lld bytes)\n",
                 largeFile.getFullPathName().toRawUTF8(), (long long) largeFile.getSize(),
                 smallFile.getFullPathName().toRawUTF8(), (long long) smallFile.getSize());
    return 0;
}
