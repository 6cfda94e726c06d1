/*
 * Reads typed arguments out of a JSON object and runs registered commands with them.
 * CommandRegistry::invoke puts the JSON and the separately carried byte arrays into an Arguments
 * object and hands it to the handler. A reader that meets a wrong value calls fail, whose
 * exception invoke turns into a failed result, so a handler can read its arguments without
 * handling type errors itself.
 */
#include "velmora/host/commands.hpp"

#include <cmath>

namespace velmora::host {

std::string unknownCommandError(std::string_view name) {
  return "command \"" + std::string(name) + "\" not found";
}

Arguments::Arguments(Of of, std::string name, const nlohmann::json& object, BinaryArguments binary)
    : of_(of), name_(std::move(name)), object_(object), binary_(std::move(binary)) {
  // Only commands insist on an object here. For a shell operation anything else passes, and its
  // keys then read as missing.
  if (of_ == Of::command && !object_.is_object()) fail("expected a JSON object whose keys are the argument names");
}

void Arguments::fail(std::string_view why) const {
  throw ArgumentError(std::string("invalid args for ") + (of_ == Of::command ? "command" : "shell operation") +
                      " \"" + name_ + "\": " + std::string(why));
}

const nlohmann::json* Arguments::member(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

std::string Arguments::text(std::string_view key) const {
  const auto* v = member(key);
  // Bytes carried outside the JSON text stand for an array: never a text.
  if (binary_.count(key)) fail("\"" + std::string(key) + "\" must be a text");
  if (!v) fail("missing required key \"" + std::string(key) + "\"");
  if (!v->is_string()) fail("\"" + std::string(key) + "\" must be a text");
  return v->get<std::string>();
}

std::optional<std::string> Arguments::optionalText(std::string_view key) const {
  const auto* v = member(key);
  if (binary_.count(key)) fail("\"" + std::string(key) + "\" must be a text or null");
  // Missing and null mean the same here, unlike in text, where null is a mistyped value.
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) fail("\"" + std::string(key) + "\" must be a text or null");
  return v->get<std::string>();
}

std::vector<unsigned char> Arguments::takeBytes(std::string_view key) {
  // Bytes carried outside the JSON win over a member of the same name. They are moved out, so a
  // second call for the key no longer finds them.
  if (const auto it = binary_.find(key); it != binary_.end()) {
    auto bytes = std::move(it->second);
    binary_.erase(it);
    return bytes;
  }
  const auto* v = member(key);
  const std::string mistyped = "\"" + std::string(key) + "\" must be an array of integers from 0 to 255";
  if (!v) fail("missing required key \"" + std::string(key) + "\"");
  if (!v->is_array()) fail(mistyped);
  std::vector<unsigned char> bytes;
  bytes.reserve(v->size());
  for (const auto& e : *v) {
    // Negative integers, fractions, texts and everything else are mistyped.
    if (!e.is_number_unsigned() || e.get<std::uint64_t>() > 255) fail(mistyped);
    bytes.push_back(static_cast<unsigned char>(e.get<std::uint64_t>()));
  }
  return bytes;
}

double Arguments::positiveNumber(std::string_view key, double fallback) const {
  const auto* v = member(key);
  // The fallback is returned as given; only a value from the JSON is checked, and there 0 fails
  // like a negative number.
  if (!v || v->is_null()) return fallback;
  if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() <= 0)
    fail("\"" + std::string(key) + "\" must be a positive number");
  return v->get<double>();
}

bool Arguments::flag(std::string_view key, bool fallback) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_boolean()) fail("\"" + std::string(key) + "\" must be true or false");
  return v->get<bool>();
}

const nlohmann::json& Arguments::value(std::string_view key) const {
  // Static, so the reference returned for a missing key stays valid after the call.
  static const nlohmann::json null = nullptr;
  const auto* v = member(key);
  return v ? *v : null;
}

void CommandRegistry::add(std::string name, CommandHandler handler) {
  // Adding a name again replaces its handler.
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

bool CommandRegistry::contains(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

CommandResult CommandRegistry::invoke(std::string_view name, const nlohmann::json& args,
                                      BinaryArguments binary) const {
  const auto it = handlers_.find(name);
  if (it == handlers_.end()) return CommandResult::failure(unknownCommandError(name));
  try {
    // Built inside the try because the constructor throws when args is not an object.
    Arguments decoded(Arguments::Of::command, std::string(name), args, std::move(binary));
    return it->second(decoded);
  } catch (const ArgumentError& e) {
    return CommandResult::failure(e.what());
  }
}

}  // namespace velmora::host
