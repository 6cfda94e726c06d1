// The help texts of the command-line tool: what `velmora --help` and `velmora COMMAND
// --help` print, and what the manual page velmora(1) is generated from at build time
// (scripts/man-from-help.py), so the two never drift apart.
//
// Layout the manual page generator relies on: "Usage:" lines first, then paragraphs;
// a line ending in ":" at the left margin, right above an indented line, starts a section; items in a section are indented
// by two spaces, with the term and its meaning separated by at least two spaces.
#pragma once

#include <string>
#include <string_view>

namespace velmora::cli {

struct CommandHelp {
  std::string_view name;
  std::string_view summary;  // one line, for the command list
  std::string_view body;     // what follows the usage line: description, options, exit statuses
  std::string_view example;  // one command line
};

// The commands in the order the help lists them.
extern const CommandHelp commandHelps[];
extern const std::size_t commandHelpCount;

const CommandHelp* findCommandHelp(std::string_view name);

// The whole help of the program (`velmora --help`).
std::string programHelp();

// The help of one command: its usage line (`velmora NAME SYNOPSIS`) and body.
std::string commandHelpText(const CommandHelp& help, std::string_view synopsis);

}  // namespace velmora::cli
