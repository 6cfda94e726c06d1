// velmora export FILE --format xlsx|docx|png|svg|pdf -o OUT [--lang L] [--settings FILE.json]
//                    [--paper a4|letter]
//
// Takes the device list as an import takes a chosen file (readImportFile: an .xlsx name, at
// most 20 MB, not empty), validates it, produces the file in the chosen format and writes
// exactly the named output file. An invalid list prints the issues, writes nothing and
// exits with status 1; any other failure prints one message, "导出失败：…"
// in the settings' language, and exits with status 1; a wrong command line exits with 2.
#include <cstdio>
#include <string>

#include "command_support.hpp"
#include "commands.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/i18n.hpp"

#include "export_doc.hpp"
#include "export_vector.hpp"

namespace velmora::cli {

namespace {

// The Word and PNG formats are produced in export_doc.cpp.
// SVG and PDF in export_vector.cpp.
bool knownFormat(const std::string& format) {
  return format == "xlsx" || isDocFormat(format) || isVectorFormat(format);
}

std::vector<std::uint8_t> produce(const std::string& format, const DiagramData& data, const Settings& settings,
                                  Paper paper) {
  if (format == "xlsx") return exports::generateExcelDiagram(data, settings);
  if (isVectorFormat(format)) return exportVector(format, data, settings, paper);
  return exportDoc(format, data, settings);
}

int exportBody(int argc, char** argv) {
  Arguments args = parseArguments(argc, argv, 2, {"format", "output", "lang", "settings", "paper"});
  if (args.positional.size() != 1) throw UsageError("expected one device list file");
  const std::string format = args.required("format");
  if (!knownFormat(format)) throw UsageError("unknown format " + format);
  Paper paper = Paper::a4;
  if (const auto text = args.option("paper")) {
    if (format != "pdf") throw UsageError("--paper applies to the pdf format only");
    if (!parsePaper(*text, paper)) throw UsageError("unknown paper " + *text + " (a4 or letter)");
  }
  const std::string output = args.required("output");
  const Settings settings = commandSettings(args);
  try {
    const std::vector<std::uint8_t> bytes = readImportFile(args.positional[0], settings.languageCode());
    const DiagramData data = readDeviceList(bytes, settings);
    writeFileBytes(output, produce(format, data, settings, paper));
  } catch (const InputError&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", translate("导出失败：{error}", settings.languageCode(), {{"error", e.what()}}).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int exportCommand(int argc, char** argv) { return runCommand("export", exportBody, argc, argv); }

}  // namespace velmora::cli
