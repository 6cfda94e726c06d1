// The desktop program's command line: `velmora-desktop [FILE.xlsx]`, `--help`, `--version`.
// The help text is also the source of the manual page velmora-desktop(1), generated at
// build time (scripts/man-from-help.py).
#pragma once

#include <optional>
#include <string>

namespace velmora::gtk {

struct CommandLine {
  // Set when the program should end at once with this status (help, version, a wrong
  // command line); what it had to say is already printed.
  std::optional<int> exitStatus;
  // The file to import at start, as an absolute local path or, for an address that names
  // no local file, as given; empty without one.
  std::string file;
};

CommandLine parseCommandLine(int argc, char** argv);

std::string desktopHelp();

}  // namespace velmora::gtk
