// Draws the Zorvanta word mark as two 600 x 100 transparent PNGs: dark
// artwork for light backgrounds and white artwork for dark ones; with
// --icon, the application icon instead: the mark's three bars in white on an
// accent tile, as one SVG and as PNGs of every usual theme size.
//
// The letters are built from plain geometry (rectangles, circles, slanted
// bars) rather than set in a font, so the output depends on nothing but
// cairo and comes out the same on every machine. Shapes of one letter
// overlap instead of touching edge to edge: two anti-aliased edges that
// merely meet leave a faint seam.
//
// Build and run with tools/logo/make-logo.sh.

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 100;

// Vertical metrics: the cap height and the baseline leave equal margins.
constexpr double kStroke = 15;
constexpr double kBase = 85;
constexpr double kXTop = kBase - 52;   // top of the lower-case letters
constexpr double kCapTop = kBase - 70; // top of the Z and of the tallest bar
constexpr double kBowlR = 28 - kStroke / 2; // centre-line radius of o and a
constexpr double kArchR = 18;               // centre-line radius of n and r

struct Rgb {
  double r, g, b;
};

Rgb hex(unsigned v) {
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

struct Palette {
  Rgb ink;
  Rgb accent;
};

// Horizontal width a slanted bar needs so that, measured square to its own
// direction, it is as thick as the upright strokes.
double slantWidth(double run, double rise) {
  double d = kStroke;
  for (int i = 0; i < 20; ++i) {
    const double dx = run - d;
    d = kStroke * std::sqrt(dx * dx + rise * rise) / rise;
  }
  return d;
}

void quad(cairo_t *cr, double x0, double y0, double x1, double y1, double x2, double y2,
          double x3, double y3) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_line_to(cr, x3, y3);
  cairo_close_path(cr);
}

void ring(cairo_t *cr, double cx, double cy) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, kBowlR, 0, 2 * M_PI);
  cairo_set_line_width(cr, kStroke);
  cairo_stroke(cr);
}

// Each glyph draws itself at x and returns its advance width.
using Glyph = double (*)(cairo_t *, double);

double glyphZ(cairo_t *cr, double x) {
  const double w = 54;
  const double top = kCapTop + kStroke, bottom = kBase - kStroke;
  const double d = slantWidth(w, bottom - top);
  const double slope = (w - d) / (bottom - top); // x shift per unit of y
  // Run the diagonal 2 px into both bars so it overlaps them.
  const double t = top - 2, b = bottom + 2;
  const double xr = x + w - d + slope * (top - t);
  const double xl = x + w - d - slope * (b - top);
  quad(cr, xr, t, std::min(xr + d, x + w), t, xl + d, b, std::max(xl, x), b);
  cairo_rectangle(cr, x, kCapTop, w, kStroke);
  cairo_rectangle(cr, x, kBase - kStroke, w, kStroke);
  cairo_fill(cr);
  return w;
}

double glyphO(cairo_t *cr, double x) {
  ring(cr, x + kBowlR + kStroke / 2, (kXTop + kBase) / 2);
  return 2 * kBowlR + kStroke;
}

double glyphA(cairo_t *cr, double x) {
  const double w = 2 * kBowlR + kStroke;
  ring(cr, x + w / 2, (kXTop + kBase) / 2);
  cairo_rectangle(cr, x + w - kStroke, kXTop, kStroke, kBase - kXTop);
  cairo_fill(cr);
  return w;
}

double glyphN(cairo_t *cr, double x) {
  const double w = 2 * kArchR + kStroke;
  const double cy = kXTop + kStroke / 2 + kArchR;
  cairo_rectangle(cr, x, kXTop, kStroke, kBase - kXTop);
  cairo_rectangle(cr, x + w - kStroke, cy - 2, kStroke, kBase - cy + 2);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w / 2, cy, kArchR, M_PI, 2 * M_PI);
  cairo_set_line_width(cr, kStroke);
  cairo_stroke(cr);
  return w;
}

double glyphR(cairo_t *cr, double x) {
  const double cx = x + kStroke / 2 + kArchR;
  const double cy = kXTop + kStroke / 2 + kArchR;
  const double end = 1.5 * M_PI + 0.55;
  cairo_rectangle(cr, x, kXTop, kStroke, kBase - kXTop);
  cairo_fill(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, kArchR, M_PI, end);
  cairo_set_line_width(cr, kStroke);
  cairo_stroke(cr);
  // Outer edge of the butt end, which sits a little right of the arc.
  return cx - x + (kArchR + kStroke / 2) * std::cos(end);
}

double glyphV(cairo_t *cr, double x) {
  const double w = 58;
  const double rise = kBase - kXTop;
  const double d = slantWidth(w / 2 + kStroke / 2, rise);
  const double mid = x + w / 2;
  // Both legs as one path with the same winding: their overlap at the
  // bottom fills once, without a seam.
  quad(cr, x, kXTop, x + d, kXTop, mid + d / 2, kBase, mid - d / 2, kBase);
  quad(cr, x + w - d, kXTop, x + w, kXTop, mid + d / 2, kBase, mid - d / 2, kBase);
  cairo_fill(cr);
  return w;
}

double glyphT(cairo_t *cr, double x) {
  const double w = 34;
  cairo_rectangle(cr, x + 7, kXTop - 18, kStroke, kBase - kXTop + 18);
  cairo_rectangle(cr, x, kXTop, w, kStroke - 2);
  cairo_fill(cr);
  return w;
}

// The mark: three rising bars, a budget growing month by month.
double drawMark(cairo_t *cr, double x, const Palette &p) {
  const double bar = 15, gap = 7;
  const double heights[] = {30, 50, 70};
  cairo_set_source_rgb(cr, p.accent.r, p.accent.g, p.accent.b);
  for (int i = 0; i < 3; ++i) {
    cairo_rectangle(cr, x + i * (bar + gap), kBase - heights[i], bar, heights[i]);
  }
  cairo_fill(cr);
  return 3 * bar + 2 * gap;
}

struct Letter {
  Glyph draw;
  double gapAfter; // optical spacing before the next letter
};

bool render(const std::string &path, const Palette &p) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t *cr = cairo_create(s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  // Round sides sit closer to their neighbours than straight ones, and the
  // open shapes r, v and t closest of all.
  const std::vector<Letter> word = {
      {glyphZ, 15}, {glyphO, 15}, {glyphR, 6}, {glyphV, 7},
      {glyphA, 17}, {glyphN, 14}, {glyphT, 10}, {glyphA, 0},
  };
  const double margin = 2, markGap = 26;

  // Measure once on a scratch surface, then spread what is left of the
  // width evenly over the gaps so the word mark fills the image.
  cairo_surface_t *scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t *m = cairo_create(scratch);
  double natural = 0;
  for (const auto &l : word) natural += l.draw(m, 0) + l.gapAfter;
  cairo_destroy(m);
  cairo_surface_destroy(scratch);

  double x = margin;
  x += drawMark(cr, x, p) + markGap;
  const double extra = (kWidth - margin - x - natural) / double(word.size() - 1);

  cairo_set_source_rgb(cr, p.ink.r, p.ink.g, p.ink.b);
  for (size_t i = 0; i < word.size(); ++i) {
    // Whole-pixel origins keep the upright stems sharp.
    x += word[i].draw(cr, std::round(x)) + word[i].gapAfter;
    if (i + 1 < word.size()) x += extra;
  }

  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return ok;
}

// The icon on a 512-unit square. The tile keeps the margin icon themes
// expect, so it sits level with other programs' icons in a menu.
void drawIcon(cairo_t *cr, double size, const Palette &p) {
  cairo_scale(cr, size / 512, size / 512);
  const double inset = 32, side = 512 - 2 * inset, r = 96;
  cairo_new_sub_path(cr);
  cairo_arc(cr, inset + side - r, inset + r, r, -M_PI / 2, 0);
  cairo_arc(cr, inset + side - r, inset + side - r, r, 0, M_PI / 2);
  cairo_arc(cr, inset + r, inset + side - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, inset + r, inset + r, r, M_PI, 1.5 * M_PI);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, p.accent.r, p.accent.g, p.accent.b);
  cairo_fill(cr);

  // The word mark's bars (15 wide, 7 apart, 30/50/70 high), enlarged.
  const double k = 4.4, bar = 15 * k, gap = 7 * k;
  const double heights[] = {30 * k, 50 * k, 70 * k};
  const double left = (512 - (3 * bar + 2 * gap)) / 2, base = 256 + heights[2] / 2;
  cairo_set_source_rgb(cr, p.ink.r, p.ink.g, p.ink.b);
  for (int i = 0; i < 3; ++i)
    cairo_rectangle(cr, left + i * (bar + gap), base - heights[i], bar, heights[i]);
  cairo_fill(cr);
}

bool renderIcons(const std::string &dir) {
  const Palette icon{hex(0xffffff), hex(0x1254a0)};
  cairo_surface_t *svg = cairo_svg_surface_create((dir + "/zorvanta.svg").c_str(), 512, 512);
  cairo_t *cr = cairo_create(svg);
  drawIcon(cr, 512, icon);
  cairo_destroy(cr);
  cairo_surface_finish(svg);
  bool ok = cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(svg);
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cr = cairo_create(s);
    drawIcon(cr, size, icon);
    const std::string path = dir + "/zorvanta-" + std::to_string(size) + ".png";
    ok = ok && cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  return ok;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--icon") {
    if (renderIcons(argv[2])) return 0;
    std::fprintf(stderr, "could not write the icons to %s\n", argv[2]);
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR | --icon OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const Palette dark{hex(0x101010), hex(0x1254a0)};
  const Palette white{hex(0xffffff), hex(0x4b93dc)};
  if (!render(dir + "/zorvanta.png", dark) || !render(dir + "/zorvanta-w.png", white)) {
    std::fprintf(stderr, "could not write the logo images to %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
