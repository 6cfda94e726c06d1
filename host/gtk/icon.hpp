// The program's icon: a rack with its units on a blue tile. One drawing for the window's
// default icon (512 × 512) and for the icon files of the installed program (the hicolor
// sizes and the scalable SVG, written at build time by host/tools/write_icons.cpp).
#pragma once

#include <cairo.h>

namespace velmora::gtk {

inline constexpr int kIconSize = 512;

// Draws the icon into `cr` filling a square of `size` units at the origin.
void drawIcon(cairo_t* cr, double size);

}  // namespace velmora::gtk
