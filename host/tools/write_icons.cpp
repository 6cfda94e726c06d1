// Writes the program's icon files for installation: velmora_write_icons FOLDER NAME
// writes FOLDER/<n>x<n>/apps/NAME.png for the hicolor sizes and FOLDER/scalable/apps/NAME.svg,
// from the same drawing as the window's icon (host/gtk/icon.cpp).
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "icon.hpp"

int main(int argc, char** argv) {
  // argc counts the program name too. Wrong usage exits with 2, a failed write with 1.
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora_write_icons FOLDER NAME\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string name = argv[2];
  for (int size : {16, 24, 32, 48, 64, 128, 256, velmora::gtk::kIconSize}) {
    const auto dir = folder / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    // Existing folders are no error, so the tool can run again over the same tree; a real failure
    // throws.
    std::filesystem::create_directories(dir);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    // Drawn anew at each size, not scaled down from one bitmap.
    velmora::gtk::drawIcon(cr, size);
    // The surface holds its own reference count, so it outlives the context that drew on it.
    cairo_destroy(cr);
    const std::string file = (dir / (name + ".png")).string();
    // Kept in a variable so that the surface can be released before the check, on success and
    // failure alike.
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "velmora_write_icons: cannot write %s: %s\n", file.c_str(), cairo_status_to_string(status));
      // Stops at the first failure; icons already written stay on disk.
      return 1;
    }
  }
  const auto dir = folder / "scalable" / "apps";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / (name + ".svg")).string();
  cairo_surface_t* surface = cairo_svg_surface_create(file.c_str(), velmora::gtk::kIconSize, velmora::gtk::kIconSize);
  cairo_t* cr = cairo_create(surface);
  velmora::gtk::drawIcon(cr, velmora::gtk::kIconSize);
  cairo_destroy(cr);
  // Finishing writes out the rest of the SVG, so the status must be read after it, or a late write
  // error would go unnoticed. The surface is destroyed only once the status has been taken.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "velmora_write_icons: cannot write %s: %s\n", file.c_str(), cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
