// Small helpers shared by the commands of the command-line tool: options, files,
// settings files and printing issues.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "velmora/settings.hpp"

namespace velmora::cli {

// A mistake in the command line itself (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Positional arguments and "--name value" options ("-o" is "--output").
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;

  std::optional<std::string> option(const std::string& name) const;
  std::string required(const std::string& name) const;
};

// Parses argv from index `first`; only the named options are accepted.
Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& known);

std::vector<std::uint8_t> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);
// Writes the bytes to exactly this path (created or truncated).
void writeFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The settings for a command: the defaults with the fields of a settings file over them
// as given (validation reports what is wrong), then the language option. A settings
// file that does not hold a JSON object is a usage error.
// A stored settings record read from a file: its fields over the defaults, as given (text
// numbers stay text, so validation sees them as a page's record). Throws UsageError for a
// file that does not hold a JSON object and std::runtime_error for one that cannot be read.
Settings settingsFromFile(const std::string& path);
Settings commandSettings(const Arguments& args);

// A language option must be one of the three codes.
std::string languageOption(const Arguments& args, const std::string& fallback = "zh-CN");

// Prints every issue on its own line to standard error.
void printIssues(const std::vector<std::string>& issues);

// Runs a command body, turning its failures into exit statuses: 0 done, 1 input the user
// can correct (issues printed) or a file that cannot be read or written, 2 usage.
int runCommand(const char* name, int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace velmora::cli
