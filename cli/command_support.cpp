#include "command_support.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "velmora/diagram.hpp"
#include "velmora/i18n.hpp"

namespace velmora::cli {

std::optional<std::string> Arguments::option(const std::string& name) const {
  auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

std::string Arguments::required(const std::string& name) const {
  auto v = option(name);
  if (!v) throw UsageError("missing option --" + name);
  return *v;
}

Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& known) {
  Arguments args;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o") a = "--output";
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2);
      bool ok = false;
      for (const std::string& k : known) ok = ok || k == name;
      if (!ok) throw UsageError("unknown option " + a);
      if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
      args.options[name] = argv[++i];
    } else {
      args.positional.push_back(std::move(a));
    }
  }
  return args;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readFileText(const std::string& path) {
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string languageOption(const Arguments& args, const std::string& fallback) {
  auto lang = args.option("lang");
  if (!lang) return fallback;
  for (std::string_view code : supportedLanguages)
    if (*lang == code) return *lang;
  throw UsageError("--lang must be zh-CN, zh-TW or en");
}

Settings settingsFromFile(const std::string& path) {
  const Json record = Json::parse(readFileText(path), nullptr, false);
  if (!record.is_object()) throw UsageError("the settings file " + path + " does not hold a JSON object");
  Json merged = settingsToJson(defaultSettings());
  for (const auto& [key, value] : record.items())
    if (merged.contains(key)) merged[key] = value;
  return settingsFromJson(merged);
}

Settings commandSettings(const Arguments& args) {
  Settings settings = defaultSettings();
  if (auto path = args.option("settings")) settings = settingsFromFile(*path);
  if (args.option("lang")) settings.language = languageOption(args);
  return settings;
}

void printIssues(const std::vector<std::string>& issues) {
  for (const std::string& issue : issues) std::fprintf(stderr, "%s\n", issue.c_str());
}

int runCommand(const char* name, int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "velmora %s: %s\n", name, e.what());
    return 2;
  } catch (const InputError& e) {
    printIssues(e.issues());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmora %s: %s\n", name, e.what());
    return 1;
  }
}

}  // namespace velmora::cli
