// Draws the editor's backdrop photograph: a dark studio, softly lit from above,
// with out-of-focus lights, a faint table edge and film grain. Run by hand after
// changing the drawing, with the folder to write to (resources/images of the
// source tree):
//
//     OndelBackdropGenerator <folder>
//
// Every pixel is computed here from fixed seeds, so the picture is the same on
// every run and platform; only the JPEG encoder's output may differ.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int width = 1600;
constexpr int height = 1272;            // the editor's 976 : 776 aspect
constexpr float jpegQuality = 0.9f;

struct Rgb
{
    double r = 0.0, g = 0.0, b = 0.0;

    Rgb operator+ (const Rgb& o) const  { return { r + o.r, g + o.g, b + o.b }; }
    Rgb operator* (double k) const      { return { r * k, g * k, b * k }; }
};

Rgb fromHex (std::uint32_t rgb)
{
    return { (double) ((rgb >> 16) & 0xff) / 255.0, (double) ((rgb >> 8) & 0xff) / 255.0, (double) (rgb & 0xff) / 255.0 };
}

Rgb mix (const Rgb& a, const Rgb& b, double t)  { return a * (1.0 - t) + b * t; }

double clamp01 (double x)  { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

double smoothstep (double edge0, double edge1, double x)
{
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

/** A repeatable hash of a lattice point to 0..1. Every input bit must reach
    every output bit: a weaker mix leaves the grain brighter in some power-of-two
    columns than in others, which shows as faint stripes. */
double hash01 (int x, int y, std::uint32_t seed)
{
    auto fmix = [] (std::uint32_t h)
    {
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        return h;
    };

    const auto h = fmix (fmix (fmix (seed) ^ (std::uint32_t) x) ^ (std::uint32_t) y);
    return (double) (h >> 8) / 16777215.0;
}

/** Smooth value noise in 0..1 at a point measured in lattice cells. */
double valueNoise (double x, double y, std::uint32_t seed)
{
    const auto fx = std::floor (x), fy = std::floor (y);
    const auto ix = (int) fx, iy = (int) fy;
    auto sx = x - fx, sy = y - fy;
    sx = sx * sx * (3.0 - 2.0 * sx);
    sy = sy * sy * (3.0 - 2.0 * sy);

    const auto top = hash01 (ix, iy, seed) * (1.0 - sx) + hash01 (ix + 1, iy, seed) * sx;
    const auto bottom = hash01 (ix, iy + 1, seed) * (1.0 - sx) + hash01 (ix + 1, iy + 1, seed) * sx;
    return top * (1.0 - sy) + bottom * sy;
}

/** Value noise sampled on a rotated lattice, so no octave lines up with the
    picture's edges (an axis-aligned lattice shows as faint rectangles). */
double rotatedNoise (double x, double y, double cell, double angle, std::uint32_t seed)
{
    const auto c = std::cos (angle), s = std::sin (angle);
    return valueNoise ((c * x - s * y) / cell, (s * x + c * y) / cell, seed);
}

/** Three octaves of value noise, 0..1: the mottling of a painted studio wall. */
double mottle (double x, double y)
{
    return 0.45 * rotatedNoise (x, y, 230.0, 0.52, 11u)
         + 0.35 * rotatedNoise (x, y, 70.0, 1.13, 23u)
         + 0.20 * rotatedNoise (x, y, 19.0, 0.29, 37u);
}

/** An out-of-focus light: a soft disc with a brighter rim, as a lens draws it. */
struct Bokeh
{
    double x, y, radius, strength;
    std::uint32_t colour;

    double at (double px, double py) const
    {
        const auto d = std::hypot (px - x, py - y) / radius;
        const auto disc = 1.0 - smoothstep (0.86, 1.0, d);
        const auto rim = std::exp (-std::pow ((d - 0.92) / 0.06, 2.0)) * 0.35;
        return strength * (disc * (0.75 + 0.25 * d * d) + rim);
    }
};

/** A broad glow: a light far behind the camera's focus. */
struct Glow
{
    double x, y, radiusX, radiusY, strength;
    std::uint32_t colour;

    double at (double px, double py) const
    {
        const auto dx = (px - x) / radiusX, dy = (py - y) / radiusY;
        return strength * std::exp (-(dx * dx + dy * dy));
    }
};

Rgb shade (double px, double py)
{
    const auto u = px / (double) width, v = py / (double) height;

    // The wall: warm charcoal, lighter near the top where the lights are.
    auto c = mix (fromHex (0x1c1915), fromHex (0x09090a), smoothstep (0.0, 0.95, v));
    c = c * (0.92 + 0.16 * (mottle (px, py) - 0.5));

    // A table top below a soft edge at 63 % of the height, lit along its rim.
    const auto edge = 0.63 + 0.012 * std::sin (u * 3.1 + 0.4);
    const auto onTable = smoothstep (edge - 0.004, edge + 0.004, v);
    c = mix (c, c * 0.62, onTable);
    const auto rimLight = std::exp (-std::pow ((v - edge) / 0.006, 2.0)) * (0.5 + 0.5 * std::sin (u * 2.2 + 1.0));
    c = c + fromHex (0x8a6a4a) * (0.05 * rimLight);

    // A reflection of the lights in the table's varnish.
    c = c + fromHex (0x6b4b30) * (0.05 * onTable * std::exp (-std::pow ((u - 0.34) / 0.16, 2.0))
                                  * std::exp (-(v - edge) / 0.12));

    static const std::array<Glow, 4> glows { {
        { 0.30 * width, 0.18 * height, 0.30 * width, 0.22 * height, 0.16, 0xd08a52 },
        { 0.78 * width, 0.10 * height, 0.22 * width, 0.18 * height, 0.09, 0x79a8b8 },
        { 0.55 * width, 0.40 * height, 0.40 * width, 0.20 * height, 0.04, 0xe6a56e },
        { 0.08 * width, 0.52 * height, 0.12 * width, 0.16 * height, 0.05, 0xc9783f },
    } };

    for (const auto& g : glows)
        c = c + fromHex (g.colour) * g.at (px, py);

    static const std::array<Bokeh, 11> lights { {
        { 0.16 * width, 0.14 * height, 46.0, 0.050, 0xe6a56e },
        { 0.24 * width, 0.22 * height, 30.0, 0.040, 0xd08a52 },
        { 0.36 * width, 0.10 * height, 58.0, 0.030, 0xeccfa6 },
        { 0.44 * width, 0.27 * height, 22.0, 0.045, 0xe6a56e },
        { 0.58 * width, 0.16 * height, 40.0, 0.025, 0xd2c08a },
        { 0.70 * width, 0.08 * height, 52.0, 0.030, 0x79a8b8 },
        { 0.83 * width, 0.20 * height, 34.0, 0.035, 0x79a8b8 },
        { 0.91 * width, 0.33 * height, 26.0, 0.030, 0xd08a52 },
        { 0.06 * width, 0.36 * height, 36.0, 0.025, 0xc9783f },
        { 0.52 * width, 0.46 * height, 18.0, 0.030, 0xeccfa6 },
        { 0.67 * width, 0.39 * height, 28.0, 0.020, 0xe6a56e },
    } };

    for (const auto& b : lights)
        c = c + fromHex (b.colour) * b.at (px, py);

    // Lens vignette.
    const auto dx = u - 0.5, dy = v - 0.45;
    c = c * (1.0 - 0.55 * smoothstep (0.25, 0.85, std::sqrt (dx * dx * 1.2 + dy * dy)));

    // Film grain, a little stronger in the shadows as in a pushed exposure.
    const auto grain = (hash01 ((int) px, (int) py, 101u) + hash01 ((int) px, (int) py, 211u) - 1.0) * 0.012;
    return c + Rgb { 1.0, 0.97, 0.93 } * grain;
}

juce::uint8 toByte (double x)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (x * 255.0));
}

juce::Image render()
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // 2 x 2 supersampling smooths the bokeh rims.
            Rgb sum;

            for (int sy = 0; sy < 2; ++sy)
                for (int sx = 0; sx < 2; ++sx)
                    sum = sum + shade ((double) x + 0.25 + 0.5 * sx, (double) y + 0.25 + 0.5 * sy);

            const auto c = sum * 0.25;
            data.setPixelColour (x, y, juce::Colour (toByte (c.r), toByte (c.g), toByte (c.b)));
        }
    }

    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fputs ("usage: OndelBackdropGenerator <output folder>\n", stderr);
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));

    if (! folder.createDirectory())
    {
        std::fputs ("cannot create the output folder\n", stderr);
        return 1;
    }

    const auto file = folder.getChildFile ("backdrop.jpg");
    file.deleteFile();

    {
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (jpegQuality);

        if (! out.openedOk() || ! jpeg.writeImageToStream (render(), out))
        {
            std::fputs ("cannot write the picture\n", stderr);
            return 1;
        }
    }

    std::printf ("%s (%lld bytes)\n", file.getFullPathName().toRawUTF8(), (long long) file.getSize());
    return 0;
}
