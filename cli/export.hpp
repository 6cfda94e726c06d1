// The export command of the command-line tool.
#pragma once

namespace velmora::cli {

// Runs `velmora export` with the arguments after the command name; returns the exit code
// (0 written, 1 refused or failed, 2 usage).
int runExport(int argc, char** argv);

}  // namespace velmora::cli
