// velmora table FILE [--lang L]: the device table of a workbook (taken as an import takes a
// chosen file) as JSON on standard output.
// velmora build TABLE.json -o OUT [--lang L] [--settings FILE.json]: writes the table as a
// validated device-list workbook; on failure prints the issues and writes nothing.
#include <cstdio>

#include "command_support.hpp"
#include "commands.hpp"
#include "velmora/device_table.hpp"

namespace velmora::cli {

namespace {

int tableBody(int argc, char** argv) {
  Arguments args = parseArguments(argc, argv, 2, {"lang"});
  if (args.positional.size() != 1) throw UsageError("expected one workbook file");
  const std::string language = languageOption(args);
  const DeviceTable table = readDeviceTable(readImportFile(args.positional[0], language), language);
  std::printf("%s\n", deviceTableToJson(table).dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  return 0;
}

int buildBody(int argc, char** argv) {
  Arguments args = parseArguments(argc, argv, 2, {"output", "lang", "settings"});
  if (args.positional.size() != 1) throw UsageError("expected one table file");
  const std::string output = args.required("output");
  const std::string text = readFileText(args.positional[0]);
  if (!Json::accept(text)) throw UsageError("the table file " + args.positional[0] + " is not JSON");
  WrittenDeviceTable written = writeDeviceTable(Json::parse(text), commandSettings(args));
  writeFileBytes(output, written.bytes);
  return 0;
}

}  // namespace

int tableCommand(int argc, char** argv) { return runCommand("table", tableBody, argc, argv); }
int buildCommand(int argc, char** argv) { return runCommand("build", buildBody, argc, argv); }

}  // namespace velmora::cli
