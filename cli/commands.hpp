// The commands of the command-line tool, as main.cpp's command table runs them: each takes
// the whole command line (argv[1] is the command's name), reads its arguments with
// parseArguments and returns its exit status through runCommand (command_support.hpp).
#pragma once

namespace velmora::cli {

int checkCommand(int argc, char** argv);
int exportCommand(int argc, char** argv);
int templateCommand(int argc, char** argv);
int tableCommand(int argc, char** argv);
int buildCommand(int argc, char** argv);

}  // namespace velmora::cli
