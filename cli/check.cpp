// velmora check FILE [--lang L] [--settings FILE.json] [--max-u N] [--per-row N] [--json]
//
// Reads and validates a device list exactly as the pages do: the import's checks of the
// chosen file, the settings, then the sheet. Prints the numbered issues, or the validated
// counts per rack, in the chosen language; with --json one JSON value. Exit status 0 for a
// valid list, 1 for issues or an unreadable file, 2 for a wrong command line.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_support.hpp"
#include "commands.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora::cli {

namespace {

// The issues on standard output: numbered under a count, or as {"ok": false, "issues"}.
void printCheckIssues(const std::vector<std::string>& issues, std::string_view lang, bool json) {
  if (json) {
    std::printf("%s\n", Json{{"ok", false}, {"issues", issues}}.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return;
  }
  std::printf("%s\n", translate("发现 {n} 个问题", lang, {{"n", issues.size()}}).c_str());
  for (std::size_t i = 0; i < issues.size(); ++i) std::printf("%3zu. %s\n", i + 1, issues[i].c_str());
}

void printRacks(const DiagramData& data, std::string_view lang) {
  std::printf("%s\n", translate("已验证 {devices} 台设备，{racks} 个机柜；未发现 U 位冲突。", lang,
                                {{"devices", data.devices.size()}, {"racks", data.racks.size()}})
                          .c_str());
  std::size_t width = 0;
  for (const auto& rack : data.racks) width = std::max(width, text::utf16Length(rack.name));
  for (const auto& rack : data.racks) {
    const std::string pad(width - text::utf16Length(rack.name), ' ');
    std::printf("  %s%s  %s\n", rack.name.c_str(), pad.c_str(),
                translate("{n} 台设备", lang, {{"n", rack.deviceIndexes.size()}}).c_str());
  }
}

// The record: the settings file as given (missing fields take their defaults), then the
// options over it. Numbers from the command line stay text, as a page's inputs are. A
// settings file that cannot be used is a wrong command line here: status 1 speaks of the
// list alone.
Settings checkSettings(const Arguments& args) {
  Settings settings;
  try {
    settings = commandSettings(args);
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception& e) {
    throw UsageError(e.what());
  }
  if (auto maxU = args.option("max-u")) settings.maxU = *maxU;
  if (auto perRow = args.option("per-row")) settings.perRow = *perRow;
  return settings;
}

// The list's bytes. A file that cannot be read is reported as an import reports it: the
// unreadable-workbook issue, with the reason on standard error.
std::vector<std::uint8_t> readListFile(const std::string& path, std::string_view language) {
  try {
    return readImportFile(path, language);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "velmora check: %s\n", e.what());
    throw InputError({translate("无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。", language)});
  }
}

int checkBody(int argc, char** argv) {
  const Arguments args = parseArguments(argc, argv, 2, {"lang", "settings", "max-u", "per-row"}, {"json"});
  if (args.positional.size() != 1) throw UsageError("expected one device list file");
  const bool json = args.flag("json");
  const Settings settings = checkSettings(args);
  const std::string_view language = settings.languageCode();

  DiagramData data;
  try {
    data = readDeviceList(readListFile(args.positional[0], language), settings);
  } catch (const InputError& e) {
    printCheckIssues(e.issues(), language, json);
    return 1;
  }

  if (json) {
    Json out = Json{{"ok", true}};
    const Json fields = diagramDataToJson(data);
    for (const auto& [key, value] : fields.items()) out[key] = value;
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  } else {
    printRacks(data, language);
  }
  return 0;
}

}  // namespace

int checkCommand(int argc, char** argv) { return runCommand("check", checkBody, argc, argv); }

}  // namespace velmora::cli
