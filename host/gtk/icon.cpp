#include "icon.hpp"

#include <numbers>

namespace velmora::gtk {

namespace {
constexpr double kPi = std::numbers::pi;
}  // namespace

void drawIcon(cairo_t* cr, double size) {
  cairo_save(cr);
  cairo_scale(cr, size / kIconSize, size / kIconSize);
  auto roundedRect = [cr](double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
  };
  roundedRect(16, 16, 480, 480, 96);
  cairo_set_source_rgb(cr, 0x1f / 255.0, 0x6f / 255.0, 0xeb / 255.0);
  cairo_fill(cr);
  roundedRect(136, 88, 240, 336, 20);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);
  const double units[][3] = {{0.13, 0.56, 0.35}, {0.98, 0.62, 0.14}, {0.13, 0.56, 0.35}, {0.47, 0.33, 0.87}};
  for (int i = 0; i < 4; ++i) {
    roundedRect(160, 116 + i * 76, 192, 52, 10);
    cairo_set_source_rgb(cr, units[i][0], units[i][1], units[i][2]);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace velmora::gtk
