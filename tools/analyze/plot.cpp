/*
 * Draws the decay curves and the spectrogram of a measured response, each as a PNG and an SVG.
 * writePlots fixes one time span for both and hands writeBoth a drawing function, which is run
 * once on an image surface and once on an SVG surface. The drawing functions share the layout
 * constants, so that curves, ticks, borders and legends line up. Colour, line width, dash and font
 * are state that cairo keeps between calls, so the order of the drawing steps matters.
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
#include <iterator>
#include <string>
#include <vector>

#include "spectrogram.h"

namespace fenmoor::analyze {
namespace {

constexpr double width = 960.0, height = 540.0;
// Margins around the plot area, the right one holding the legend or the colour scale. They leave
// 752 by 432 units for the plot.
constexpr double left = 78.0, right = 130.0, top = 46.0, bottom = 62.0;
constexpr double plotW = width - left - right, plotH = height - top - bottom;
constexpr double lowestDb = -100.0;  // bottom of the decay plot and of the colour scale
constexpr double lowestHz = 50.0;    // bottom of the spectrogram's frequency axis

using Draw = std::function<void(cairo_t*)>;

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX, double size = 13)
{
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // Cairo places text by its origin on the baseline, and the bearings lead from there to the
    // ink. With a height of 10 and a y_bearing of -10 the baseline lands 5 below y, which centres
    // the ink on y.
    cairo_move_to(cr, x - alignX * e.width - e.x_bearing, y - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, s.c_str());
}

// The title line: what is drawn, then what made the response and its rate.
std::string titleOf(const std::string& what, const Report& report)
{
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f Hz", report.sampleRate);
    return what + " - " + (report.settings.empty() ? "" : report.settings + ", ") + rate;
}

void frame(cairo_t* cr, const std::string& title, const std::string& xLabel,
           const std::string& yLabel)
{
    // The white ground covers the whole surface, so frame must run before any other drawing. The
    // font face chosen here also serves all later text.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // A long title gets smaller rather than wider than the picture.
    double size = 16;
    // The title is measured at size 16 first. One that is 1880 wide there exceeds the 940 allowed,
    // so its size is halved to 8.
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, title.c_str(), &e);
    if (e.width > width - 20) size *= (width - 20) / e.width;
    text(cr, width / 2, top / 2, title, 0.5, size);
    text(cr, left + plotW / 2, height - 18, xLabel, 0.5, 14);
    // Moving the origin before rotating lets the label be centred on (0, 0) and read from bottom
    // to top. The restore undoes both for what is drawn next.
    cairo_save(cr);
    cairo_translate(cr, 20, top + plotH / 2);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, yLabel, 0.5, 14);
    cairo_restore(cr);
}

// Tick step of about `count` ticks over `span`: 1, 2 or 5 times a power of ten.
double tickStep(double span, int count)
{
    // The span must be positive for the logarithm. A span of 3 with 8 ticks gives raw 0.375 and
    // power 0.1; 0.1 and 0.2 are too small, so the step is 0.5.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    // Reached when raw lies between 5 and 10 times the power: a span of 4.8 with 8 ticks gives raw
    // 0.6 and a step of 1.
    return 10.0 * power;
}

std::string number(double value)
{
    char s[32];
    // Rounding residue near zero would otherwise be printed as something like 1e-17, and a
    // negative zero as "-0".
    std::snprintf(s, sizeof s, "%g", std::fabs(value) < 1e-12 ? 0.0 : value);
    return s;
}

void timeAxis(cairo_t* cr, double seconds, bool grid)
{
    const double step = tickStep(seconds, 8);
    cairo_set_line_width(cr, 1);
    // Adding the step repeatedly gathers rounding error; the small slack keeps a tick that should
    // fall exactly on the end.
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

// The band colours: the Okabe-Ito palette, which readers with any common colour-vision
// deficiency tell apart, in an order that keeps neighbouring bands far apart in hue and
// lightness; the broadband curve is black.
constexpr unsigned bandColours[] = {0x0072B2, 0xE69F00, 0x009E73, 0xCC79A7,
                                    0x56B4E9, 0xD55E00, 0xF0E442};

void bandColour(cairo_t* cr, size_t i)
{
    // More bands than colours start over at the first. For 0xE69F00 the shifts give 230, 159 and
    // 0, each then divided by 255 for cairo.
    const unsigned c = bandColours[i % std::size(bandColours)];
    cairo_set_source_rgb(cr, (c >> 16) / 255.0, (c >> 8 & 0xff) / 255.0, (c & 0xff) / 255.0);
}

// Paints in layers: grid, band curves, then the broadband curve over them, clipped to the plot
// area. The border and legend follow once the clip is lifted.
void drawDecay(cairo_t* cr, const Report& report, double seconds)
{
    frame(cr, titleOf("Energy decay curves (Schroeder integration)", report), "time (s)",
          "level (dB)");
    timeAxis(cr, seconds, true);
    for (double db = 0; db >= lowestDb; db -= 10) {
        // Both levels are negative or zero, so the quotient runs from 0 at the top to 1 at the
        // bottom: -50 dB lies halfway down.
        const double y = top + plotH * db / lowestDb;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, left + plotW, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, left - 8, y, number(db), 1.0);
    }
    auto x = [&](double t) { return left + plotW * t / seconds; };
    // Levels under lowestDb are held at the bottom edge, so a silent stretch at -400 dB does not
    // run far off the picture.
    auto y = [&](double db) { return top + plotH * std::min(1.0, db / lowestDb); };
    auto curve = [&](const DecayCurve& c, double lineWidth) {
        const size_t n = c.levelDb.size();
        if (n == 0) return;
        cairo_set_line_width(cr, lineWidth);
        // Keeps about two points per unit of width for a curve that spans the plot: 480000 samples
        // over 1504 points give a step of 319.
        const size_t step = std::max<size_t>(1, static_cast<size_t>(n / (plotW * 2)));
        for (size_t i = 0; i < n; i += step) {
            const double px = x(c.startSeconds + i / c.sampleRate), py = y(c.levelDb[i]);
            if (i == 0)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
            // Checked after the point is added, so the line still reaches the bottom edge. The
            // curve never rises again, so the rest would only run along that edge.
            if (c.levelDb[i] < lowestDb) break;
        }
        cairo_stroke(cr);
        // Where the curve was cut at the noise floor: a cross.
        if (c.truncated && c.levelDb.back() >= lowestDb) {
            const double cx = x(c.startSeconds + c.cutSeconds), cy = y(c.levelDb.back());
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, cx - 5, cy - 5);
            cairo_line_to(cr, cx + 5, cy + 5);
            cairo_move_to(cr, cx - 5, cy + 5);
            cairo_line_to(cr, cx + 5, cy - 5);
            cairo_stroke(cr);
        }
    };
    // A fitted line over the levels it was fitted on, and 10 dB further (dashed).
    auto fitted = [&](const DecayCurve& c, const Line& line, double fromDb, double toDb,
                      const std::vector<double>& dashes) {
        // A line that does not fall has no later crossing of the lower level, and a slope of zero
        // would divide by zero below.
        if (line.slope >= 0.0) return;
        // Solves level = offset + slope * t for t. With offset 0 and slope -30 dB per second, the
        // T30 line runs from -5 dB at 0.17 s to -45 dB at 1.5 s.
        const double t0 = (fromDb - line.offset) / line.slope;
        const double t1 = (toDb - 10.0 - line.offset) / line.slope;
        cairo_set_line_width(cr, 1.2);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_move_to(cr, x(c.startSeconds + t0), y(fromDb));
        cairo_line_to(cr, x(c.startSeconds + t1), y(toDb - 10.0));
        cairo_stroke(cr);
        // The dash pattern stays set in the context, so without this reset the next curve would be
        // dashed too.
        cairo_set_dash(cr, nullptr, 0, 0);
    };
    const std::vector<double> t30Dash = {7, 4}, edtDash = {2, 3};
    // After a direct sound the bands show the tail alone (which their T30 is read from); the
    // broadband curve shows both, the whole response's with its EDT fit.
    auto figuresOf = [&](const BandFigures& band, double lineWidth, bool broadband) {
        const bool tail = !band.tailCurve.levelDb.empty();
        if (broadband || !tail) {
            curve(band.curve, lineWidth);
            if (band.edt) fitted(band.curve, band.edtLine, 0, -10, edtDash);
        }
        // In the broadband case the tail shares its colour with the whole curve, so only the
        // thinner line tells them apart.
        if (tail) curve(band.tailCurve, broadband ? lineWidth * 0.5 : lineWidth);
        if (band.t30) fitted(band.t30Curve(), band.t30Line, -5, -35, t30Dash);
    };
    // A fitted line can run past the end of the time axis; the clip keeps it out of the margins.
    // The restore must come before the legend, which lies outside the clipped area.
    cairo_save(cr);
    cairo_rectangle(cr, left, top, plotW, plotH);
    cairo_clip(cr);
    for (size_t i = 0; i < report.bands.size(); ++i) {
        bandColour(cr, i);
        figuresOf(report.bands[i], 1.8, false);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    figuresOf(report.broadband, 2.5, true);
    cairo_restore(cr);
    border(cr);

    // Legend, right of the plot.
    double legendY = top + 10;
    // The sample line takes the colour current at the call, and the label then sets it to black,
    // so a coloured entry needs its colour set just before. Each entry moves legendY down for the
    // next; an empty dash list draws a solid line.
    auto entry = [&](const std::string& label, double lineWidth,
                     const std::vector<double>& dashes = {}) {
        cairo_set_line_width(cr, lineWidth);
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
        cairo_move_to(cr, left + plotW + 12, legendY);
        cairo_line_to(cr, left + plotW + 36, legendY);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_set_source_rgb(cr, 0, 0, 0);
        text(cr, left + plotW + 42, legendY, label, 0.0, 12);
        legendY += 20;
    };
    cairo_set_source_rgb(cr, 0, 0, 0);
    entry("broadband", 2.5);
    for (size_t i = 0; i < report.bands.size(); ++i) {
        // The same index as for the curves, so that each legend entry matches its band.
        bandColour(cr, i);
        const double c = report.bands[i].centre;
        entry(c >= 1000 ? number(c / 1000) + " kHz" : number(c) + " Hz", 1.8);
    }
    legendY += 10;
    cairo_set_source_rgb(cr, 0, 0, 0);
    entry("T30 fit", 1.2, t30Dash);
    cairo_set_source_rgb(cr, 0, 0, 0);
    entry("EDT fit", 1.2, edtDash);
    cairo_set_source_rgb(cr, 0, 0, 0);
    text(cr, left + plotW + 24, legendY, "x", 0.5, 14);
    text(cr, left + plotW + 42, legendY, "cut at floor", 0.0, 12);
    if (report.tailOnsetMs) {
        legendY += 20;
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, left + plotW + 12, legendY);
        cairo_line_to(cr, left + plotW + 36, legendY);
        cairo_stroke(cr);
        text(cr, left + plotW + 42, legendY, "tail alone", 0.0, 12);
        text(cr, left + plotW + 42, legendY + 16, "(bands: tail)", 0.0, 11);
    }
}

// Colour of a level from lowestDb (dark blue) to 0 dB (yellow).
void levelColour(double db, double& r, double& g, double& b)
{
    // Maps -100 dB to 0 and 0 dB to 1. At -50 dB, t is 0.5 and the colour is red 0.4, green 0.3,
    // blue 0.65; at 0 dB the clamps give 1, 1, 0.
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
    // Cairo requires a flush before its pixels are written directly and mark_dirty afterwards, or
    // it may paint stale contents.
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            double r, g, b;
            levelColour(levelAt(x, y), r, g, b);
            // Rows start at multiples of the stride, which is in bytes and may exceed four per
            // column. Each pixel is one native 32-bit word with red in bits 16 to 23, green in 8
            // to 15 and blue in 0 to 7.
            auto* pixel = reinterpret_cast<uint32_t*>(data + size_t(y) * stride) + x;
            *pixel = uint32_t(std::lround(r * 255)) << 16 | uint32_t(std::lround(g * 255)) << 8 |
                     uint32_t(std::lround(b * 255));
        }
    cairo_surface_mark_dirty(picture);
    cairo_set_source_surface(cr, picture, x0, y0);
    cairo_paint(cr);
    // Drops only this function's reference; the context keeps its own for as long as the picture
    // is its source.
    cairo_surface_destroy(picture);
}

void drawSpectrogram(cairo_t* cr, const Spectrogram& s, const Report& report, double seconds)
{
    frame(cr, titleOf("Spectrogram", report), "time (s)", "frequency (Hz)");
    const double nyquist = s.sampleRate / 2;
    const double logLow = std::log(lowestHz), logHigh = std::log(nyquist);
    const int columns = static_cast<int>(plotW), rows = static_cast<int>(plotH);
    // The cells as one picture, so the SVG embeds an image instead of a rectangle per cell.
    paintPixels(cr, left, top, columns, rows, [&](int x, int y) {
        // Spreads the frames evenly over the columns: with 752 columns and 376 frames each frame
        // fills two.
        const int frame = std::min(s.frames - 1, int(double(x) / columns * s.frames));
        // Row 0 is the top, near the Nyquist frequency, and equal steps down are equal ratios. At
        // 48 kHz the middle of the plot is about 1095 Hz, the geometric mean of 50 and 24000.
        const double hz = std::exp(logHigh - (logHigh - logLow) * (y + 0.5) / rows);
        // Bins are spaced linearly from 0 Hz to the Nyquist frequency at the last one. With 1025
        // bins at 48 kHz, 1095 Hz falls in bin 47.
        const int bin = std::clamp(int(std::lround(hz / nyquist * (s.bins - 1))), 0, s.bins - 1);
        // Without frames the index above is -1, so the table is not read and the picture shows the
        // lowest level.
        return s.frames > 0 ? s.levelDb[size_t(frame) * s.bins + bin] : lowestDb;
    });
    border(cr);
    timeAxis(cr, seconds, false);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Ticks at 1, 2 and 5 times each decade, limited to the axis: at 48 kHz they run from 50 Hz to
    // 20 kHz.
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
    // Uses the same colour mapping as the cells, with each row showing the level at its centre,
    // from near 0 dB at the top.
    paintPixels(cr, barX, top, int(barW), rows,
                [&](int, int y) { return lowestDb * (y + 0.5) / rows; });
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, barX, top, barW, plotH);
    cairo_stroke(cr);
    for (double db = 0; db >= lowestDb; db -= 20)
        text(cr, barX + barW + 6, top + plotH * db / lowestDb, number(db) + " dB", 0.0, 12);
}

// Runs draw twice, so it must give the same picture each time and leave nothing used up. When the
// PNG fails, the SVG is not attempted.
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
    // Finishing writes out the rest of the SVG, so a write error may show only now; the status has
    // to be read before the surface is destroyed.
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

// The time span is at least one sample long, so an empty response does not make the axes divide by
// zero. On failure error names the file, and pictures already written stay.
bool writePlots(const Report& report, const Response& decay, const std::string& prefix,
                std::string& error)
{
    // Both pictures on one time axis: the whole response.
    const double seconds = std::max(1.0 / decay.sampleRate, decay.frames() / decay.sampleRate);
    if (!writeBoth(
            prefix + "-decay", [&](cairo_t* cr) { drawDecay(cr, report, seconds); }, error))
        return false;
    const Spectrogram s = spectrogramOf(monoOf(decay), decay.sampleRate);
    // The result is kept rather than returned at once, so the caches are released whether or not
    // this pair was written.
    const bool written = writeBoth(
        prefix + "-spectrogram", [&](cairo_t* cr) { drawSpectrogram(cr, s, report, seconds); },
        error);
    // No drawing is alive now: give back the font caches that cairo and fontconfig keep.
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, because cairo's font caches hold fontconfig objects that must be
    // gone first.
    FcFini();
    return written;
}

}  // namespace fenmoor::analyze
