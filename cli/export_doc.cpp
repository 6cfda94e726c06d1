/*
 * Maps a format name to the core generator that returns the file's bytes, handing the PNG one a
 * Cairo surface factory.
 */
#include "export_doc.hpp"

#include <stdexcept>
#include <string>

#include "cairo_surface.hpp"
#include "velmora/exports/png.hpp"
#include "velmora/exports/word.hpp"

namespace velmora::cli {

bool isDocFormat(std::string_view format) { return format == "docx" || format == "png"; }

std::vector<std::uint8_t> exportDoc(std::string_view format, const DiagramData& data, const Settings& settings) {
  if (format == "docx") return exports::generateWordDocument(data, settings);
  if (format == "png") return exports::generatePngDiagram(data, settings, createCairoSurface);
  // Reached only for names isDocFormat rejects; a format added there needs a branch here too.
  throw std::invalid_argument("unknown export format: " + std::string(format));
}

}  // namespace velmora::cli
