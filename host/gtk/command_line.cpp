#include "command_line.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <string_view>

#include "velmora/product.hpp"

namespace velmora::gtk {

std::string desktopHelp() {
  return "Usage: velmora-desktop [FILE.xlsx]\n"
         "       velmora-desktop --help | --version\n"
         "\n"
         "Starts the Velmora desktop program: import a device list kept in an Excel workbook\n"
         "(.xlsx), see its racks drawn with every device coloured by its type, edit the list in a\n"
         "table, and export the diagram as an Excel drawing workbook, a Word document or a PNG\n"
         "image. Everything runs on this machine; nothing is uploaded.\n"
         "\n"
         "With FILE.xlsx the program starts with that list imported, exactly as if it had been\n"
         "chosen in the program: a file that cannot be imported (missing, a folder, not a\n"
         "workbook, larger than 20 MB) is reported in the status panel. Only that file is read.\n"
         "Every start opens a window of its own, also while the program is already running.\n"
         "\n"
         "Options:\n"
         "  -h, --help     print this help and exit\n"
         "  -V, --version  print the version and exit\n"
         "\n"
         "Exit status:\n"
         "  0    the last window was closed\n"
         "  2    wrong command line (an unknown option, more than one file)\n"
         "  101  the program could not start (no display, or a damaged installation)\n"
         "\n"
         "Example:\n"
         "  velmora-desktop racks.xlsx\n";
}

namespace {

int usageError(const std::string& problem) {
  std::fprintf(stderr, "velmora-desktop: %s\nRun 'velmora-desktop --help' for its usage.\n", problem.c_str());
  return 2;
}

// An absolute local path for a command-line argument (a path relative to the current
// folder, or a file:// address), or the argument itself when it names no local file.
std::string localPath(const char* arg) {
  GFile* file = g_file_new_for_commandline_arg(arg);
  char* path = g_file_get_path(file);
  std::string out = path ? path : arg;
  g_free(path);
  g_object_unref(file);
  return out;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h")) {
      std::fputs(desktopHelp().c_str(), stdout);
      line.exitStatus = 0;
      return line;
    }
    if (!optionsEnded && (arg == "--version" || arg == "-V")) {
      std::printf("velmora-desktop %s\n", std::string(product::version).c_str());
      line.exitStatus = 0;
      return line;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      line.exitStatus = usageError("unknown option " + std::string(arg));
      return line;
    } else if (!line.file.empty() || arg.empty()) {
      line.exitStatus = usageError(arg.empty() ? "an empty file name" : "expected at most one file");
      return line;
    } else {
      line.file = localPath(argv[i]);
    }
  }
  return line;
}

}  // namespace velmora::gtk
