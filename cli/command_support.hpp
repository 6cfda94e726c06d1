// What the commands of the command-line tool share: one argument parser, files, device
// lists named on the command line, settings files, printing issues, and runCommand, which
// turns a command's failures into its exit status.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/settings.hpp"

namespace velmora::cli {

// A mistake in the command line itself (exit status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Positional arguments, "--name value" options ("-o" is "--output") and "--name" flags.
struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  std::set<std::string> flags;

  std::optional<std::string> option(const std::string& name) const;
  std::string required(const std::string& name) const;
  bool flag(const std::string& name) const { return flags.contains(name); }
};

// Parses argv from index `first` (argv[1] is the command); only the named options, which
// take a value, and the named flags, which take none, are accepted. Any other argument
// starting with "-" (but "-" itself) is an unknown option.
Arguments parseArguments(int argc, char** argv, int first, const std::vector<std::string>& known,
                         const std::vector<std::string>& knownFlags = {});

// A file's bytes, at most `limit` of them. Throws std::runtime_error "cannot read PATH:
// reason" for a file that cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::string& path,
                                        std::size_t limit = std::numeric_limits<std::size_t>::max());
std::string readFileText(const std::string& path);

// A device list named on the command line, taken as an import takes a chosen file: the
// checks of checkImportFile (an .xlsx name, at most 20 MB, not empty; InputError in the
// language), then its bytes. A file that cannot be read throws std::runtime_error after
// the name check, as from readFileBytes.
std::vector<std::uint8_t> readImportFile(const std::string& path, std::string_view language);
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
