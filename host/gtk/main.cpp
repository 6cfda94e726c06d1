#include "app.hpp"
#include "command_line.hpp"

int main(int argc, char** argv) {
  const velmora::gtk::CommandLine line = velmora::gtk::parseCommandLine(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  return velmora::gtk::runDesktop(nullptr, {}, line.file);
}
