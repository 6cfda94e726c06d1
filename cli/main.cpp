// velmora: the command-line tool over the core.
#include <cstdio>
#include <cstring>
#include <string>

#include "export.hpp"

int runCheck(int argc, char** argv);

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "version") == 0)) {
    std::printf("velmora %s\n", VELMORA_VERSION);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "check") == 0) return runCheck(argc - 2, argv + 2);
  if (argc >= 2 && std::strcmp(argv[1], "export") == 0) return velmora::cli::runExport(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: velmora <command> [options]
"
               "  version    print the program's version
"
               "  check      read and validate a device list workbook
"
               "  export     FILE --format docx|png -o OUT [--lang L] [--settings FILE.json]
");
  return argc >= 2 ? 2 : 0;
}
