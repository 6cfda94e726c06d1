// velmora template --lang L -o OUT: writes the template workbook of a language.
#include "command_support.hpp"
#include "commands.hpp"
#include "velmora/templates.hpp"

namespace velmora::cli {

namespace {

int templateBody(int argc, char** argv) {
  Arguments args = parseArguments(argc, argv, 2, {"lang", "output"});
  if (!args.positional.empty()) throw UsageError("unexpected argument " + args.positional[0]);
  args.required("lang");
  writeFileBytes(args.required("output"), templateWorkbook(languageOption(args)));
  return 0;
}

}  // namespace

int templateCommand(int argc, char** argv) { return runCommand("template", templateBody, argc, argv); }

}  // namespace velmora::cli
