// velmora: the command-line tool over the core.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.hpp"
#include "help.hpp"

namespace {

using namespace velmora::cli;

// One runnable command. The function receives argc and argv unchanged, so it has to skip the
// program and command names itself; help holds only the synopsis, not the full text.
struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;
};

const Command commands[] = {
    {"check", checkCommand, "FILE [--lang L] [--settings FILE.json] [--max-u N] [--per-row N] [--json]"},
    {"export", exportCommand, "FILE --format xlsx|docx|png|svg|pdf -o OUT [--lang L] [--settings FILE.json] [--paper a4|letter]"},
    {"template", templateCommand, "--lang zh-CN|zh-TW|en -o OUT"},
    {"table", tableCommand, "FILE [--lang L]"},
    {"build", buildCommand, "TABLE.json -o OUT [--lang L] [--settings FILE.json]"},
};

// The help command is answered in main and has no table row, so its synopsis is given here. The
// version command falls through to the empty string, which commandHelpText leaves out.
const char* synopsisOf(const char* name) {
  for (const Command& c : commands)
    if (std::strcmp(c.name, name) == 0) return c.help;
  if (std::strcmp(name, "help") == 0) return "[COMMAND]";
  return "";
}

bool isHelpOption(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

int printVersion() {
  std::printf("velmora %s\n", VELMORA_VERSION);
  return 0;
}

// The help of a command on standard output (exit 0), or a usage error for an unknown one.
int printCommandHelp(const char* name) {
  const velmora::cli::CommandHelp* help = findCommandHelp(name);
  if (!help) {
    std::fprintf(stderr, "velmora: unknown command '%s'; run 'velmora --help' for the list of commands\n", name);
    return 2;
  }
  std::fputs(commandHelpText(*help, synopsisOf(name)).c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing was asked for, so the help goes to standard error and a pipe reading standard output
  // stays empty.
  if (argc < 2) {
    std::fputs(programHelp().c_str(), stderr);
    return 2;
  }
  const char* command = argv[1];
  if (isHelpOption(command)) {
    // "velmora --help export" prints the export command's help; anything after that name is
    // ignored.
    if (argc > 2) return printCommandHelp(argv[2]);
    std::fputs(programHelp().c_str(), stdout);
    return 0;
  }
  // Arguments after this option are ignored, whereas the version command below refuses them.
  if (std::strcmp(command, "--version") == 0 || std::strcmp(command, "-V") == 0) return printVersion();
  if (std::strcmp(command, "help") == 0) {
    // The count includes the program and "help" itself, so 3 means one command name.
    if (argc > 3) {
      std::fprintf(stderr, "velmora help: expected at most one command name\n");
      return 2;
    }
    // "velmora help --help" is the help command's own help, as for every command.
    if (argc == 3) return printCommandHelp(isHelpOption(argv[2]) ? "help" : argv[2]);
    std::fputs(programHelp().c_str(), stdout);
    return 0;
  }
  // "velmora COMMAND ... --help" prints the command's help whatever else the line holds.
  for (int i = 2; i < argc; ++i)
    if (isHelpOption(argv[i])) return printCommandHelp(command);
  // Placed after the help scan so that "velmora version --help" prints help instead of being
  // refused for an extra argument.
  if (std::strcmp(command, "version") == 0) {
    if (argc > 2) {
      std::fprintf(stderr, "velmora version: unexpected argument %s\n", argv[2]);
      return 2;
    }
    return printVersion();
  }
  for (const Command& c : commands)
    if (std::strcmp(command, c.name) == 0) return c.run(argc, argv);
  std::fprintf(stderr, "velmora: unknown command '%s'; run 'velmora --help' for the list of commands\n", command);
  return 2;
}
