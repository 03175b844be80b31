/*
 * Turns a Report and its Response into cairo drawings on a fixed canvas whose y axis grows
 * downward. writePlots wraps drawDecay and drawSpectrogram in callbacks for writeBoth, which runs
 * each callback once per output surface, so a drawing has to give the same result when repeated.
 * Each drawing calls frame first, because that paints over the whole canvas and selects the font
 * used by later text. Data are then mapped into the rectangle given by left, top, plotW and plotH,
 * with axes, legend or colour scale around it.
 */
#include "plot.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "spectrogram.h"

namespace fenmoor::analyze {
namespace {

constexpr double width = 960.0, height = 540.0;
constexpr double left = 78.0, right = 130.0, top = 46.0, bottom = 62.0;
// With these margins the plot area is 960 - 78 - 130 = 752 wide and 540 - 46 - 62 = 432 high. The
// wide right margin holds the legend or the colour scale.
constexpr double plotW = width - left - right, plotH = height - top - bottom;
constexpr double lowestDb = -100.0;  // bottom of the decay plot and of the colour scale
constexpr double lowestHz = 50.0;    // bottom of the spectrogram's frequency axis

using Draw = std::function<void(cairo_t*)>;

// Centres the text vertically on `y` and places it by `alignX`: 0 starts it at `x`, 0.5 centres it
// and 1 ends it there. The bearings are subtracted because cairo measures the ink box from the pen
// position, not from the box's corner.
void text(cairo_t* cr, double x, double y, const std::string& s, double alignX, double size = 13)
{
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - alignX * e.width - e.x_bearing, y - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, s.c_str());
}

void frame(cairo_t* cr, const std::string& title, const std::string& xLabel,
           const std::string& yLabel)
{
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, left + plotW / 2, top / 2, title, 0.5, 16);
    text(cr, left + plotW / 2, height - 18, xLabel, 0.5, 14);
    cairo_save(cr);
    // The origin moves to the label's centre before the quarter turn, so the text can be drawn at
    // (0, 0) and reads upward. Without the restore, everything drawn later would be turned as
    // well.
    cairo_translate(cr, 20, top + plotH / 2);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, yLabel, 0.5, 14);
    cairo_restore(cr);
}

// Tick step of about `count` ticks over `span`: 1, 2 or 5 times a power of ten.
double tickStep(double span, int count)
{
    // A span of 2.4 with 8 ticks gives raw 0.3 and power 0.1; 0.1 and 0.2 are too small, so the
    // step is 0.5. A raw step of 0.7 passes all three multiples and becomes 1. The span must be
    // positive for the logarithm.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

std::string number(double value)
{
    char s[32];
    // Values that are zero but for rounding, and negative zero, print as a plain "0".
    std::snprintf(s, sizeof s, "%g", std::fabs(value) < 1e-12 ? 0.0 : value);
    return s;
}

void timeAxis(cairo_t* cr, double seconds, bool grid)
{
    const double step = tickStep(seconds, 8);
    cairo_set_line_width(cr, 1);
    // The small allowance keeps the last tick when repeated adding of `step` has carried `t`
    // slightly past `seconds`. `seconds` must be above zero, since it also divides below.
    for (double t = 0; t <= seconds * 1.0001; t += step) {
        const double x = left + plotW * t / seconds;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        if (grid) {
            cairo_move_to(cr, x, top);
            cairo_line_to(cr, x, top + plotH);
            cairo_stroke(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_move_to(cr, x, top + plotH);
        cairo_line_to(cr, x, top + plotH + 5);
        cairo_stroke(cr);
        text(cr, x, top + plotH + 16, number(t), 0.5);
    }
}

void border(cairo_t* cr)
{
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, left, top, plotW, plotH);
    cairo_stroke(cr);
}

// A colour for band `i` of `n`, from blue (low) to red (high).
void bandColour(cairo_t* cr, size_t i, size_t n)
{
    // Runs from 0 for the first band to 1 for the last; a single band gets 0 instead of a division
    // by zero.
    const double h = n > 1 ? double(i) / double(n - 1) : 0.0;
    cairo_set_source_rgb(cr, 0.1 + 0.8 * h, 0.35 + 0.3 * std::sin(M_PI * h), 0.9 - 0.8 * h);
}

void drawDecay(cairo_t* cr, const Report& report)
{
    frame(cr, "Energy decay curves (Schroeder integration)", "time (s)", "level (dB)");
    // A curve ends at its own length plus its start time, as the curves begin at the onset and not
    // at the response's first sample. The time axis takes the latest end, so the longest curve
    // fits.
    auto end = [](const DecayCurve& c) { return c.startSeconds + c.levelDb.size() / c.sampleRate; };
    double seconds = end(report.broadband.curve);
    for (const BandFigures& band : report.bands) seconds = std::max(seconds, end(band.curve));
    // An empty response gives zero here, which timeAxis and the curves would divide by.
    if (seconds <= 0) seconds = 1;
    timeAxis(cr, seconds, true);
    for (double db = 0; db >= lowestDb; db -= 10) {
        // Both levels are zero or negative, so the quotient runs from 0 at the top to 1 at the
        // bottom: -50 / -100 puts the line halfway down.
        const double y = top + plotH * db / lowestDb;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, left + plotW, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, left - 8, y, number(db), 1.0);
    }
    auto curve = [&](const DecayCurve& c, double lineWidth) {
        const size_t n = c.levelDb.size();
        if (n == 0) return;
        cairo_set_line_width(cr, lineWidth);
        // Thins long curves to about two points per unit of width. For 96000 samples, 96000 / 1504
        // is cut to a step of 63, which gives some 1500 points; short curves keep every sample.
        const size_t step = std::max<size_t>(1, static_cast<size_t>(n / (plotW * 2)));
        for (size_t i = 0; i < n; i += step) {
            const double x = left + plotW * (c.startSeconds + i / c.sampleRate) / seconds;
            // Levels under lowestDb are held at the bottom edge.
            const double y = top + plotH * std::min(1.0, c.levelDb[i] / lowestDb);
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            // Tested after the point is added, so the line reaches the bottom edge before it stops
            // and does not run along it.
            if (c.levelDb[i] < lowestDb) break;
        }
        cairo_stroke(cr);
    };
    // The clip keeps thick strokes from spilling over the plot's edges. It is lifted before the
    // border and legend, which lies outside the rectangle and would otherwise vanish.
    cairo_save(cr);
    cairo_rectangle(cr, left, top, plotW, plotH);
    cairo_clip(cr);
    for (size_t i = 0; i < report.bands.size(); ++i) {
        bandColour(cr, i, report.bands.size());
        curve(report.bands[i].curve, 1.5);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    curve(report.broadband.curve, 2.5);
    cairo_restore(cr);
    border(cr);

    // Legend, right of the plot.
    double y = top + 10;
    // The line sample takes the colour set by the caller, and the label then switches to black.
    // The colour therefore has to be set again before each entry. `y` moves down 20 for the next
    // one.
    auto entry = [&](const std::string& label, double lineWidth) {
        cairo_set_line_width(cr, lineWidth);
        cairo_move_to(cr, left + plotW + 12, y);
        cairo_line_to(cr, left + plotW + 36, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, left + plotW + 42, y, label, 0.0, 12);
        y += 20;
    };
    cairo_set_source_rgb(cr, 0, 0, 0);
    entry("broadband", 2.5);
    for (size_t i = 0; i < report.bands.size(); ++i) {
        bandColour(cr, i, report.bands.size());
        const double c = report.bands[i].centre;
        entry(c >= 1000 ? number(c / 1000) + " kHz" : number(c) + " Hz", 1.5);
    }
}

// Colour of a level from lowestDb (dark blue) to 0 dB (yellow).
void levelColour(double db, double& r, double& g, double& b)
{
    // `t` is 0 at lowestDb or below and 1 at 0 dB or above. At 1, red and green clamp to 1 and
    // blue falls to -0.4, clamped to 0, which is yellow; at 0 only blue remains, at 0.5.
    const double t = std::clamp(1.0 - db / lowestDb, 0.0, 1.0);
    r = std::clamp(1.6 * t - 0.4, 0.0, 1.0);
    g = std::clamp(1.2 * t * t, 0.0, 1.0);
    b = std::clamp(0.5 + 1.5 * t * (1.0 - 1.6 * t), 0.0, 1.0);
}

// Paints a `columns` x `rows` picture at (x0, y0) whose pixel (x, y) shows the level `levelAt`.
void paintPixels(cairo_t* cr, double x0, double y0, int columns, int rows,
                 const std::function<double(int, int)>& levelAt)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
    // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or
    // it may work from stale contents.
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    // Rows may be padded, so the row offset comes from the stride and not from columns * 4.
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            double r, g, b;
            levelColour(levelAt(x, y), r, g, b);
            // RGB24 keeps a pixel in a native-endian 32-bit word with red in bits 16 to 23, green
            // in 8 to 15 and blue in 0 to 7, so whole words are written, not bytes.
            auto* pixel = reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x;
            *pixel = uint32_t(std::lround(r * 255)) << 16 | uint32_t(std::lround(g * 255)) << 8 |
                     uint32_t(std::lround(b * 255));
        }
    cairo_surface_mark_dirty(picture);
    cairo_set_source_surface(cr, picture, x0, y0);
    cairo_paint(cr);
    // The context holds its own reference to the picture while it is the source, so ours can be
    // dropped here.
    cairo_surface_destroy(picture);
}

void drawSpectrogram(cairo_t* cr, const Spectrogram& s, double seconds)
{
    frame(cr, "Spectrogram of the impulse response", "time (s)", "frequency (Hz)");
    const double nyquist = s.sampleRate / 2;
    // The frequency axis is logarithmic, from lowestHz up to Nyquist, so equal ratios take equal
    // heights. Nyquist has to lie above lowestHz for the axis to have a height.
    const double logLow = std::log(lowestHz), logHigh = std::log(nyquist);
    const int columns = static_cast<int>(plotW), rows = static_cast<int>(plotH);
    // The cells as one picture, so the SVG embeds an image instead of a rectangle per cell.
    paintPixels(cr, left, top, columns, rows, [&](int x, int y) {
        // With no frames this index is -1; the test in the return statement keeps it from being
        // used.
        const int frame = std::min(s.frames - 1, int(double(x) / columns * s.frames));
        // Adding 0.5 samples the middle of the pixel row. Row 0 is the top, hence the count down
        // from logHigh.
        const double hz = std::exp(logHigh - (logHigh - logLow) * (y + 0.5) / rows);
        // Bin 0 is 0 Hz and the last bin is Nyquist. At 48 kHz with 1025 bins, 1000 Hz gives 1000
        // / 24000 * 1024 = 42.7, so bin 43.
        const int bin = std::clamp(int(std::lround(hz / nyquist * (s.bins - 1))), 0, s.bins - 1);
        return s.frames > 0 ? s.levelDb[size_t(frame) * s.bins + bin] : lowestDb;
    });
    border(cr);
    // Drawn after the picture and without grid lines, which would cover the cells.
    timeAxis(cr, seconds, false);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Labels 1, 2 and 5 times each power of ten. At 48 kHz the range test leaves 50, 100, 200,
    // 500, 1k, 2k, 5k, 10k and 20k.
    for (double decade = 10; decade < nyquist; decade *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const double hz = decade * m;
            if (hz < lowestHz || hz > nyquist) continue;
            const double y = top + plotH * (logHigh - std::log(hz)) / (logHigh - logLow);
            cairo_move_to(cr, left - 5, y);
            cairo_line_to(cr, left, y);
            cairo_stroke(cr);
            text(cr, left - 8, y, hz >= 1000 ? number(hz / 1000) + "k" : number(hz), 1.0);
        }
    // Colour scale.
    const double barX = left + plotW + 20, barW = 18;
    // Uses the same painter as the cells, so the scale cannot drift from their colours. Its level
    // falls from about 0 dB at the top to about lowestDb.
    paintPixels(cr, barX, top, int(barW), rows,
                [&](int, int y) { return lowestDb * (y + 0.5) / rows; });
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, barX, top, barW, plotH);
    cairo_stroke(cr);
    for (double db = 0; db >= lowestDb; db -= 20)
        text(cr, barX + barW + 6, top + plotH * db / lowestDb, number(db) + " dB", 0.0, 12);
}

// Draws to an image first and then anew to an SVG surface, so the vector file keeps its lines as
// lines. A failed PNG returns at once and the SVG is not tried; `error` is set only on failure.
bool writeBoth(const std::string& base, const Draw& draw, std::string& error)
{
    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(width), int(height));
    cairo_t* cr = cairo_create(image);
    draw(cr);
    cairo_destroy(cr);
    const cairo_status_t png = cairo_surface_write_to_png(image, (base + ".png").c_str());
    cairo_surface_destroy(image);
    if (png != CAIRO_STATUS_SUCCESS) {
        error = "cannot write '" + base + ".png': " + cairo_status_to_string(png);
        return false;
    }
    cairo_surface_t* svg = cairo_svg_surface_create((base + ".svg").c_str(), width, height);
    cr = cairo_create(svg);
    draw(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the SVG, so the status is read after it to catch write
    // errors, and before the surface is destroyed.
    cairo_surface_finish(svg);
    const cairo_status_t status = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write '" + base + ".svg': " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace

bool writePlots(const Report& report, const Response& decay, const std::string& prefix,
                std::string& error)
{
    if (!writeBoth(
            prefix + "-decay", [&](cairo_t* cr) { drawDecay(cr, report); }, error))
        return false;
    const Spectrogram s = spectrogramOf(monoOf(decay), decay.sampleRate);
    // At least one sample period, so that an empty response still gives the time axis a span above
    // zero.
    const double seconds = std::max(1.0 / decay.sampleRate, decay.frames() / decay.sampleRate);
    const bool written = writeBoth(
        prefix + "-spectrogram", [&](cairo_t* cr) { drawSpectrogram(cr, s, seconds); }, error);
    // No drawing is alive now: give back the font caches that cairo and fontconfig keep.
    cairo_debug_reset_static_data();
    FcFini();
    return written;
}

}  // namespace fenmoor::analyze
