// velmora: the command-line tool over the core.
#include <cstdio>
#include <cstring>
#include <string>

#include "export.hpp"

int runCheck(int argc, char** argv);

namespace velmora::cli {
int templateCommand(int argc, char** argv);
int tableCommand(int argc, char** argv);
int buildCommand(int argc, char** argv);
}  // namespace velmora::cli

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;
};

int checkCommand(int argc, char** argv) { return runCheck(argc - 2, argv + 2); }
int exportCommand(int argc, char** argv) { return velmora::cli::runExport(argc - 2, argv + 2); }

const Command commands[] = {
    {"check", checkCommand, "FILE [--lang L] [--settings FILE.json] [--max-u N] [--per-row N] [--json]"},
    {"export", exportCommand, "FILE --format xlsx|docx|png|svg|pdf -o OUT [--lang L] [--settings FILE.json] [--paper a4|letter]"},
    {"template", velmora::cli::templateCommand, "--lang zh-CN|zh-TW|en -o OUT"},
    {"table", velmora::cli::tableCommand, "FILE [--lang L]   print the device table as JSON"},
    {"build", velmora::cli::buildCommand, "TABLE.json -o OUT [--lang L] [--settings FILE.json]"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "version") == 0)) {
    std::printf("velmora %s\n", VELMORA_VERSION);
    return 0;
  }
  if (argc >= 2)
    for (const Command& c : commands)
      if (std::strcmp(argv[1], c.name) == 0) return c.run(argc, argv);
  std::fprintf(stderr, "usage: velmora <command> [options]\n  version    print the program's version\n");
  for (const Command& c : commands) std::fprintf(stderr, "  %-10s %s\n", c.name, c.help);
  return argc >= 2 ? 2 : 0;
}
