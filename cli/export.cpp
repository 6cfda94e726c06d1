// velmora export FILE --format xlsx|docx|png -o OUT [--lang L] [--settings FILE.json]
#include "export.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "export_doc.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/settings.hpp"

namespace velmora::cli {

namespace {

bool readFile(const std::string& path, std::vector<std::uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

int usage() {
  std::fprintf(stderr,
               "usage: velmora export FILE --format xlsx|docx|png -o OUT [--lang zh-CN|zh-TW|en] "
               "[--settings FILE.json]\n");
  return 2;
}

}  // namespace

int runExport(int argc, char** argv) {
  std::string input, format, output, language, settingsPath;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (arg == "--format") {
      if (!value(format)) return usage();
    } else if (arg == "-o" || arg == "--output") {
      if (!value(output)) return usage();
    } else if (arg == "--lang") {
      if (!value(language)) return usage();
    } else if (arg == "--settings") {
      if (!value(settingsPath)) return usage();
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "velmora export: unknown option %s\n", arg.c_str());
      return usage();
    } else if (input.empty()) {
      input = arg;
    } else {
      return usage();
    }
  }
  if (input.empty() || output.empty() || format.empty()) return usage();
  if (!isDocFormat(format)) {
    std::fprintf(stderr, "velmora export: unsupported format %s\n", format.c_str());
    return usage();
  }

  // The settings file reads like a stored settings record: missing fields take their defaults.
  Settings settings = defaultSettings();
  if (!settingsPath.empty()) {
    std::vector<std::uint8_t> text;
    if (!readFile(settingsPath, text)) {
      std::fprintf(stderr, "velmora export: cannot read %s\n", settingsPath.c_str());
      return 1;
    }
    settings = loadSettings(std::string(text.begin(), text.end()));
  }
  if (!language.empty()) settings.language = std::string(normalizeLanguage(language));
  const std::string_view lang = settings.languageCode();

  std::vector<std::uint8_t> bytes;
  if (!readFile(input, bytes)) {
    std::fprintf(stderr, "velmora export: cannot read %s\n", input.c_str());
    return 1;
  }
  try {
    const DiagramData data = readDeviceList(bytes, settings);
    const std::vector<std::uint8_t> file = exportDoc(format, data, settings);
    if (!writeFile(output, file)) {
      std::fprintf(stderr, "%s\n",
                   translate("导出失败：{error}", lang, {{"error", "cannot write " + output}}).c_str());
      return 1;
    }
    return 0;
  } catch (const InputError& e) {
    for (const auto& issue : e.issues()) std::fprintf(stderr, "%s\n", issue.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", translate("导出失败：{error}", lang, {{"error", e.what()}}).c_str());
    return 1;
  }
}

}  // namespace velmora::cli
