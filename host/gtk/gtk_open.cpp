// The file the program was started with (velmora-desktop FILE).
//
// The shell reads exactly that file, once the main window's page has loaded, and the page
// host hands it to the page as a file, the way it hands over dropped files (gtk_drop.cpp,
// PageHost::openWhenLoaded); the page imports it through the same path as a chosen file
// (frontend/src/shell/core.js, importOpenedFile in the main window). A file that cannot be
// read is handed over as its name with the reason, for the page to report in its status
// panel. Both are read here, with GLib's file names and media types.
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>

#include "gtk_shell.hpp"
#include "velmora/devicelist.hpp"

namespace velmora::gtk {

namespace {

// Largest local file whose contents are handed to a page, dropped or opened: the core's
// import limit. Larger files reach it with their name and real size only, and the page
// refuses them by size.
constexpr goffset kMaxOpenedFile = static_cast<goffset>(maxImportBytes);

std::string mediaTypeOf(const std::string& name) {
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  std::string out = mime && !g_content_type_is_unknown(type) ? mime : "";
  g_free(mime);
  g_free(type);
  return out;
}

// The whole file, or the reason it cannot be read.
bool readWhole(const std::string& path, std::string& bytes, std::string& error) {
  FILE* f = g_fopen(path.c_str(), "rb");
  if (!f) {
    error = g_strerror(errno);
    return false;
  }
  char buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    bytes.append(buffer, n);
    if (bytes.size() > static_cast<std::size_t>(kMaxOpenedFile)) break;  // grew while read
  }
  const bool failed = std::ferror(f) != 0;
  const int readErrno = errno;
  std::fclose(f);
  if (failed) error = g_strerror(readErrno);
  return !failed;
}

}  // namespace

// A local file as the platform reads it (see gtk_shell.hpp).
host::LocalFile readLocalFile(const std::string& path) {
  host::LocalFile file;
  gchar* base = g_filename_display_basename(path.c_str());
  file.name = base;
  g_free(base);
  GStatBuf st;
  if (g_stat(path.c_str(), &st) != 0) {
    file.error = g_strerror(errno);
    return file;
  }
  if (S_ISDIR(st.st_mode)) {
    file.error = g_strerror(EISDIR);
    return file;
  }
  if (!S_ISREG(st.st_mode)) {  // devices, pipes and sockets are never read
    file.error = "not a regular file";
    return file;
  }
  file.type = mediaTypeOf(file.name);
  file.lastModified = static_cast<std::int64_t>(st.st_mtime) * 1000;
  file.size = static_cast<std::int64_t>(st.st_size);
  if (st.st_size > kMaxOpenedFile) return file;  // measured, not read
  std::string bytes, error;
  if (!readWhole(path, bytes, error)) {
    file.error = error;
    return file;
  }
  file.size = static_cast<std::int64_t>(bytes.size());
  if (bytes.size() > static_cast<std::size_t>(kMaxOpenedFile)) return file;  // grew while read
  file.bytes.emplace(bytes.begin(), bytes.end());
  return file;
}

}  // namespace velmora::gtk
