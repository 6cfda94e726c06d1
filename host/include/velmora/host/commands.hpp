// The program's commands as the bridge sees them: a name, one JSON object of arguments
// and a reply that is either a JSON value or one error text.
//
// Arguments are decoded by the shell before a command's own code runs: an unknown
// command name, arguments that are not an object, a missing key or a value of the
// wrong type get the shell's own error texts (ArgumentError) and nothing else happens.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host {

struct CommandResult {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when not ok

  static CommandResult success(nlohmann::json v = nullptr) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Byte arrays that the bridge carried outside the JSON text (base64 on the wire, see
// host/BRIDGE.md), keyed by argument name. They stand for a JSON array of integers
// 0 to 255 under that key.
using BinaryArguments = std::map<std::string, std::vector<unsigned char>, std::less<>>;

// The named arguments of one command or shell operation, read with the shell's argument
// errors ("invalid args for command \"save_export\": missing required key \"path\"").
// Byte arrays carried beside the JSON text stand under their key as the array would.
class Arguments {
 public:
  enum class Of { command, operation };
  // A command's arguments must be an object; an operation's that are not read as empty.
  Arguments(Of of, std::string name, const nlohmann::json& object, BinaryArguments binary = {});

  // A text that must be present.
  std::string text(std::string_view key) const;
  // A text that may be absent or null.
  std::optional<std::string> optionalText(std::string_view key) const;
  // An array of integers 0 to 255 that must be present; taken out of the arguments.
  std::vector<unsigned char> takeBytes(std::string_view key);
  // A finite number above 0, or `fallback` when absent or null.
  double positiveNumber(std::string_view key, double fallback) const;
  // true or false, or `fallback` when absent or null.
  bool flag(std::string_view key, bool fallback) const;
  // The value under the key as it stands, null when absent.
  const nlohmann::json& value(std::string_view key) const;
  // The arguments of an object nested in these (one entry of a list), read with the same
  // errors.
  Arguments nested(const nlohmann::json& object) const { return Arguments(of_, name_, object); }

  [[noreturn]] void fail(std::string_view why) const;

 private:
  const nlohmann::json* member(std::string_view key) const;

  Of of_;
  std::string name_;
  const nlohmann::json& object_;
  BinaryArguments binary_;
};

using CommandHandler = std::function<CommandResult(Arguments&)>;

class CommandRegistry {
 public:
  void add(std::string name, CommandHandler handler);
  bool contains(std::string_view name) const;
  // Runs the command to completion. Unknown names and argument errors give the
  // shell's error texts.
  CommandResult invoke(std::string_view name, const nlohmann::json& args, BinaryArguments binary = {}) const;

 private:
  std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// The shell's error text for a name that is not one of the program's commands.
std::string unknownCommandError(std::string_view name);

}  // namespace velmora::host
