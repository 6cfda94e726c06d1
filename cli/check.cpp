// velmora check: reads and validates a device list exactly as the pages do.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "command_support.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace {

using namespace velmora;

constexpr std::size_t kMaxImportBytes = 20u * 1024 * 1024;

int usage(const char* problem) {
  if (problem) std::fprintf(stderr, "velmora check: %s\n", problem);
  std::fprintf(stderr,
               "usage: velmora check FILE [--lang zh-CN|zh-TW|en] [--settings FILE.json] [--max-u N]\n"
               "                      [--per-row N] [--json]\n"
               "Exit status: 0 valid, 1 issues or an unreadable file, 2 wrong command line.\n");
  return 2;
}

bool readFile(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "read error";
    return false;
  }
  return true;
}

bool endsWithXlsx(std::string_view name) {
  if (name.size() < 5) return false;
  std::string tail(name.substr(name.size() - 5));
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".xlsx";
}

void printIssues(const std::vector<std::string>& issues, std::string_view lang, bool json) {
  if (json) {
    std::printf("%s\n", Json{{"ok", false}, {"issues", issues}}.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return;
  }
  std::printf("%s\n", translate("发现 {n} 个问题", lang, {{"n", issues.size()}}).c_str());
  for (std::size_t i = 0; i < issues.size(); ++i) std::printf("%3zu. %s\n", i + 1, issues[i].c_str());
}

}  // namespace

int runCheck(int argc, char** argv) {
  std::string file, settingsPath, lang, maxU, perRow;
  bool json = false, haveFile = false, haveLang = false, haveMaxU = false, havePerRow = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string& out, bool& seen) -> bool {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      seen = true;
      return true;
    };
    bool seen = false;
    if (arg == "--json") {
      json = true;
    } else if (arg == "--help" || arg == "-h") {
      usage(nullptr);
      return 0;
    } else if (arg == "--lang") {
      if (!value(lang, haveLang)) return usage("--lang needs a value");
    } else if (arg == "--settings") {
      if (!value(settingsPath, seen)) return usage("--settings needs a file");
    } else if (arg == "--max-u") {
      if (!value(maxU, haveMaxU)) return usage("--max-u needs a value");
    } else if (arg == "--per-row") {
      if (!value(perRow, havePerRow)) return usage("--per-row needs a value");
    } else if (arg.starts_with("--") || (arg.starts_with("-") && arg.size() > 1)) {
      return usage(("unknown option " + std::string(arg)).c_str());
    } else if (haveFile) {
      return usage("only one FILE");
    } else {
      file = arg;
      haveFile = true;
    }
  }
  if (!haveFile) return usage("missing FILE");
  if (haveLang && normalizeLanguage(lang) != lang) return usage("--lang must be zh-CN, zh-TW or en");

  // The record: the settings file as given (missing fields take their defaults), then the
  // options over it. Numbers from the command line stay text, as a page's inputs are.
  Settings settings = defaultSettings();
  if (!settingsPath.empty()) {
    try {
      settings = cli::settingsFromFile(settingsPath);
    } catch (const std::exception& e) {
      return usage(e.what());
    }
  }
  if (haveLang) settings.language = lang;
  if (haveMaxU) settings.maxU = maxU;
  if (havePerRow) settings.perRow = perRow;
  const std::string_view language = settings.languageCode();

  // The page's checks on the chosen file come first.
  std::string bytes, error;
  std::vector<std::string> issues;
  if (!endsWithXlsx(file)) {
    issues.push_back(translate("请选择 .xlsx 格式的 Excel 文件。", language));
  } else if (!readFile(file, bytes, error)) {
    std::fprintf(stderr, "velmora check: cannot read %s: %s\n", file.c_str(), error.c_str());
    issues.push_back(translate("无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。", language));
  } else if (bytes.size() > kMaxImportBytes) {
    issues.push_back(translate("文件超过 20 MB，请拆分设备清单后重试。", language));
  } else if (bytes.empty()) {
    issues.push_back(translate("文件为空，请重新选择。", language));
  }
  if (!issues.empty()) {
    printIssues(issues, language, json);
    return 1;
  }

  DiagramData data;
  try {
    data = readDeviceList({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, settings);
  } catch (const InputError& e) {
    printIssues(e.issues(), language, json);
    return 1;
  }

  if (json) {
    Json out = Json{{"ok", true}};
    const Json fields = diagramDataToJson(data);
    for (const auto& [key, v] : fields.items()) out[key] = v;
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
    return 0;
  }
  std::printf("%s\n", translate("已验证 {devices} 台设备，{racks} 个机柜；未发现 U 位冲突。", language,
                                {{"devices", data.devices.size()}, {"racks", data.racks.size()}})
                          .c_str());
  std::size_t width = 0;
  for (const auto& rack : data.racks) width = std::max(width, text::utf16Length(rack.name));
  for (const auto& rack : data.racks) {
    const std::string pad(width - text::utf16Length(rack.name), ' ');
    std::printf("  %s%s  %s\n", rack.name.c_str(), pad.c_str(),
                translate("{n} 台设备", language, {{"n", rack.devices.size()}}).c_str());
  }
  return 0;
}
