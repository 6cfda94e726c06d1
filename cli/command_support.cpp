/*
 * Turns a command line into the values a command body works with, and a body's exceptions into an
 * exit status. parseArguments sorts argv first; languageOption and commandSettings then read their
 * choices from its result. File reads go through readFileBytes, whose limit lets readImportFile
 * refuse a huge list without loading it whole. Failures are thrown, and those a body lets through
 * reach runCommand, which prints them.
 */
#include "command_support.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "velmora/devicelist.hpp"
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

Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& known,
                         const std::vector<std::string>& knownFlags) {
  auto isOne = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  Arguments args;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o") a = "--output";
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2);
      if (isOne(knownFlags, name)) {
        args.flags.insert(std::move(name));
        continue;
      }
      if (!isOne(known, name)) throw UsageError("unknown option " + a);
      if (i + 1 >= argc) throw UsageError("option " + a + " needs a value");
      // The next argument is taken whatever it looks like, so "--output --lang" stores "--lang" as
      // the output. A repeated option keeps its last value.
      args.options[name] = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      throw UsageError("unknown option " + a);
    } else {
      args.positional.push_back(std::move(a));
    }
  }
  return args;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  char buffer[64 * 1024];
  while (bytes.size() < limit && in) {
    // The last chunk shrinks to what the limit leaves: a limit of 100000 reads 65536 bytes, then
    // 34464. A short read at the file's end fails the stream and ends the loop, while gcount still
    // counts the bytes received.
    in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - bytes.size())));
    bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path + ": read error");
  return bytes;
}

std::vector<std::uint8_t> readImportFile(const std::string& path, std::string_view language) {
  std::optional<std::vector<std::uint8_t>> bytes;
  std::string failure;
  try {
    // One byte past the limit is enough to refuse the file.
    bytes = readFileBytes(path, maxImportBytes + 1);
  } catch (const std::runtime_error& e) {
    // Held back so that checkImportFile can refuse the name first. It gets no size in that case,
    // and this message is thrown only if it accepts.
    failure = e.what();
  }
  checkImportFile(path, bytes ? std::optional<std::uint64_t>(bytes->size()) : std::nullopt, language);
  if (!bytes) throw std::runtime_error(failure);
  return std::move(*bytes);
}

std::string readFileText(const std::string& path) {
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show only here; the check has to come after it.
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
  // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
  // meets the same error below.
  const Json record = Json::parse(readFileText(path), nullptr, false);
  if (!record.is_object()) throw UsageError("the settings file " + path + " does not hold a JSON object");
  Json merged = settingsToJson(defaultSettings());
  // Each known top-level field replaces its default whole, nested content included; keys the
  // defaults lack are dropped.
  for (const auto& [key, value] : record.items())
    if (merged.contains(key)) merged[key] = value;
  return settingsFromJson(merged);
}

Settings commandSettings(const Arguments& args) {
  Settings settings = defaultSettings();
  if (auto path = args.option("settings")) settings = settingsFromFile(*path);
  // Tested first because languageOption's fallback would otherwise overwrite the language from the
  // settings file.
  if (args.option("lang")) settings.language = languageOption(args);
  return settings;
}

void printIssues(const std::vector<std::string>& issues) {
  for (const std::string& issue : issues) std::fprintf(stderr, "%s\n", issue.c_str());
}

int runCommand(const char* name, int (*body)(int, char**), int argc, char** argv) {
  // UsageError is a std::runtime_error, so its handler must precede the std::exception one, or
  // usage mistakes would exit with 1.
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
