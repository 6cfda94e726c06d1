// velmora export FILE --format xlsx|docx|png -o OUT [--lang L] [--settings FILE.json]
//
// Reads and validates the device list, produces the file in the chosen format and writes
// exactly the named output file. An invalid list prints the reader's issues, writes
// nothing and exits with status 1.
#include <cstdio>
#include <string>

#include "command_support.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/exports/excel.hpp"

// The Word and PNG formats are produced in export_doc.cpp (isDocFormat / exportDoc).
#if __has_include("export_doc.hpp")
#include "export_doc.hpp"
#define VELMORA_CLI_DOC_FORMATS 1
#endif

namespace velmora::cli {

namespace {

std::vector<std::uint8_t> produce(const std::string& format, const DiagramData& data, const Settings& settings) {
  if (format == "xlsx") return exports::generateExcelDiagram(data, settings);
#ifdef VELMORA_CLI_DOC_FORMATS
  if (isDocFormat(format)) return exportDoc(format, data, settings);
#endif
  throw UsageError("unknown format " + format);
}

int exportBody(int argc, char** argv) {
  Arguments args = parseArguments(argc, argv, 2, {"format", "output", "lang", "settings"});
  if (args.positional.size() != 1) throw UsageError("expected one device list file");
  const std::string format = args.required("format");
  const std::string output = args.required("output");
  const Settings settings = commandSettings(args);
  const std::vector<std::uint8_t> bytes = readFileBytes(args.positional[0]);
  const DiagramData data = readDeviceList(bytes, settings);
  writeFileBytes(output, produce(format, data, settings));
  return 0;
}

}  // namespace

int exportCommand(int argc, char** argv) { return runCommand("export", exportBody, argc, argv); }

}  // namespace velmora::cli
