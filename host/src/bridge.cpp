/*
 * Answers the text messages that pages send to the host, and sends replies and events back as
 * scripts run in their windows. handleMessage first streams the text through MessageOutline to
 * check depth, size and array length, and only then builds a JSON tree. From there an "invoke"
 * gathers its byte arrays and goes to the command registry, while other operations pass the
 * permission check and reach runOperation. Uploads and chosen paths are kept per window label
 * between messages: storeUpload has to run before the message that names the token, and
 * forgetWindow drops what a window left behind.
 */
#include "velmora/host/bridge.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "velmora/product.hpp"
#include "velmora/text.hpp"

namespace velmora::host {

using nlohmann::json;

namespace {

// The largest window side a page may ask for when the screen is unknown.
constexpr double kMaxWindowSide = 16384;

// Used in both directions: the decoder derives its table from the position of each character, so
// the order must not change.
constexpr const char* kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes standard base64 (with or without padding); nullopt on any other character.
std::optional<std::vector<unsigned char>> decodeBase64(std::string_view s) {
  // Built on the first call and reused. -1 marks characters outside the alphabet, '=' among them,
  // so padding in the middle of a text is refused.
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<signed char>(i);
    return t;
  }();
  while (!s.empty() && s.back() == '=') s.remove_suffix(1);
  // Four characters carry three bytes, so two or three left over carry one or two, while a single
  // one has just 6 bits and cannot make a byte.
  if (s.size() % 4 == 1) return std::nullopt;
  std::vector<unsigned char> out;
  out.reserve(s.size() * 3 / 4);
  // acc takes in 6 bits per character and gives up a byte as soon as 8 are waiting. "QUI" brings
  // 18 bits: 0x41 and 0x42 come out and the last 2 bits are dropped. Bits shifted out at the top
  // of acc have already been written.
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : s) {
    const int v = table[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// A message as a streaming pass sees it, before any tree is built: whether it is well
// formed, how deep it nests, its longest array, and the few top-level fields the bridge
// needs to answer or clean up after a refused message (the id, the operation, the upload
// tokens). Keeps nothing else, so a hostile message costs no memory here.
class MessageOutline : public nlohmann::json_sax<json> {
 public:
  // The other fields hold whatever was read before a syntax error, so they can be used even when
  // this is false.
  bool wellFormed = false;
  std::size_t maxDepth = 0;
  std::size_t longestArray = 0;
  std::optional<json> id;
  std::optional<std::string> op;
  std::vector<std::string> uploadTokens;

  // The last argument makes the parse strict, so text after the closing bracket is a syntax error.
  // Such an error does not throw: parse_error returns false, which ends the parse and leaves the
  // fields gathered so far.
  static MessageOutline of(std::string_view text) {
    MessageOutline o;
    o.wellFormed = json::sax_parse(text.begin(), text.end(), &o, nlohmann::detail::input_format_t::json, true);
    return o;
  }

  bool null() override { return value(nullptr); }
  bool boolean(bool v) override { return value(v); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override { return value(v); }
  // An upload token is a text directly inside the top-level "uploads" object:
  // {"uploads":{"data":"t1"}} yields t1. value gets null in place of the text, since a text counts
  // as an array element but cannot be an id.
  bool string(string_t& v) override {
    if (path_.size() == 2 && path_[0].key == "uploads" && path_[1].object) uploadTokens.push_back(v);
    if (path_.size() == 1 && path_[0].key == "op") op = v;
    return value(nullptr);
  }
  bool binary(binary_t&) override { return value(nullptr); }
  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // A key longer than 16 characters is stored as empty, so it matches none of the names looked
  // for, and the key before it does not stay in force.
  bool key(string_t& k) override {
    if (!path_.empty()) path_.back().key = k.size() <= 16 ? k : std::string();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  // One open object or array. path_ holds them from the outermost inwards, so its size is the
  // current depth.
  struct Level {
    bool object;
    std::size_t count = 0;
    std::string key;  // the current key of an object (short ones only: the bridge's own)
  };

  // The container is counted as an element of its parent before it is pushed; in the other order
  // an array would count itself as its own first element. {"args":{"a":[1]}} reaches a depth of 3.
  bool open(bool object) {
    count();
    path_.push_back({object});
    maxDepth = std::max(maxDepth, path_.size());
    return true;
  }
  bool close() {
    path_.pop_back();
    return true;
  }
  // Only array elements are counted, with a running total for each open array: [[1,2,3],[4]] gives
  // 2 for the outer array and 3 and 1 for the inner ones, so longestArray ends as 3.
  void count() {
    if (!path_.empty() && !path_.back().object) longestArray = std::max(longestArray, ++path_.back().count);
  }
  // An integer id directly in the top-level object is kept. A fractional, text or null one does
  // not set id, and without an id there is nothing to address a reply to.
  template <class T>
  bool value(T v) {
    if (path_.size() == 1 && path_[0].object && path_[0].key == "id" && json(v).is_number_integer()) id = json(v);
    count();
    return true;
  }

  std::vector<Level> path_;
};

// The reason a message outline is refused, if it is.
std::optional<std::string> outlineRefusal(const MessageOutline& o, std::size_t textSize) {
  if (o.maxDepth > BridgeLimits::depth)
    return "invalid bridge message: nested deeper than " + std::to_string(BridgeLimits::depth) + " levels";
  // The limit depends on the operation, so a message whose "op" is absent or not a text is held to
  // operationText.
  const std::size_t limit = o.op == "invoke" ? BridgeLimits::commandText : BridgeLimits::operationText;
  if (textSize > limit) return "invalid bridge message: longer than " + std::to_string(limit) + " bytes";
  if (o.longestArray > BridgeLimits::arrayLength)
    return "invalid bridge message: an array longer than " + std::to_string(BridgeLimits::arrayLength) +
           " elements";
  return std::nullopt;
}

// Compares the text with its own decoded and re-encoded form. The save dialog uses the same round
// trip to make the text shown for a path that fails this test.
bool isUtf8(std::string_view s) { return text::encode(text::decode(s)) == s; }

// The pointer leads into object itself, so it holds only while that element stays in place. A
// value that is not an object gives null, as a missing key does.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The arguments of a shell operation.
Arguments operationArgs(std::string_view op, const json& object) {
  return Arguments(Arguments::Of::operation, std::string(op), object);
}

}  // namespace

// A group of n bytes gives n + 1 characters and is filled up with '='. The single byte 0x41
// becomes the group 0x410000, whose first two 6-bit parts are both 16, so the text is "QQ==".
std::string encodeBase64(std::span<const unsigned char> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (n > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k)
      out += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

// Turns an object of base64 texts into named byte arrays; null means there are none. The first bad
// entry throws, and nothing decoded before it is returned.
BinaryArguments decodeBinarySection(const json& binary) {
  BinaryArguments out;
  if (binary.is_null()) return out;
  if (!binary.is_object()) throw ArgumentError("invalid bridge message: \"binary\" must be an object");
  if (binary.size() > BridgeLimits::binaryEntries)
    throw ArgumentError("invalid bridge message: more than " + std::to_string(BridgeLimits::binaryEntries) +
                        " byte arrays");
  for (const auto& [key, value] : binary.items()) {
    // The length is checked before anything is decoded; a number is the length of a text
    // the backend did not copy.
    const std::size_t length = value.is_string()            ? value.get_ref<const std::string&>().size()
                               : value.is_number_unsigned() ? value.get<std::size_t>()
                                                            : 0;
    if (length > BridgeLimits::base64Length)
      throw ArgumentError("invalid bridge message: \"binary\"." + key + " is longer than " +
                          std::to_string(BridgeLimits::base64Length) + " characters");
    std::optional<std::vector<unsigned char>> bytes;
    if (value.is_string()) bytes = decodeBase64(value.get_ref<const std::string&>());
    // bytes is still unset for values that are not texts, so a number within the length limit, an
    // array or a null entry ends here too.
    if (!bytes) throw ArgumentError("invalid bridge message: \"binary\"." + key + " is not base64");
    out.emplace(key, std::move(*bytes));
  }
  return out;
}

Bridge::Bridge(ShellBackend& shell, const CommandRegistry& commands, const WindowPermissions& permissions,
               std::string pageOrigin)
    : shell_(shell), commands_(commands), permissions_(permissions), pageOrigin_(std::move(pageOrigin)) {}

std::string Bridge::notAllowedError(std::string_view operation, std::string_view label) {
  return "shell operation \"" + std::string(operation) + "\" not allowed for window \"" + std::string(label) +
         "\"";
}

std::string Bridge::unknownOperationError(std::string_view operation) {
  return "unknown shell operation \"" + std::string(operation) + "\"";
}

// The guard makes the script do nothing on a page without the bootstrap object. Invalid UTF-8 is
// replaced because a strict dump would throw and the message would not be sent.
std::string Bridge::deliveryScript(const json& message) {
  return "window.__velmoraShell&&window.__velmoraShell.deliver(" +
         message.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

// Defines the page object that deliveryScript calls. Messages that arrive before a receiver
// connects wait in queue, and the first connect empties it, so later receivers get only what comes
// after. A second run on the same page changes nothing. The label goes through a JSON dump to
// become a quoted JavaScript text.
std::string Bridge::pageBootstrapScript(const std::string& label) {
  return "(() => {\n"
         "  if (window.__velmoraShell) return;\n"
         "  const label = " + json(label).dump() + ";\n"
         "  const channel = window.webkit.messageHandlers." + std::string(kChannelName) + ";\n"
         "  const queue = [];\n"
         "  const receivers = [];\n"
         "  Object.defineProperty(window, '__velmoraShell', { value: Object.freeze({\n"
         "    label,\n"
         "    post(text, binary) { channel.postMessage(binary ? { text, binary } : text); },\n"
         "    deliver(message) {\n"
         "      if (receivers.length === 0) { queue.push(message); return; }\n"
         "      for (const r of receivers) r(message);\n"
         "    },\n"
         "    connect(fn) {\n"
         "      receivers.push(fn);\n"
         "      for (const m of queue.splice(0)) fn(m);\n"
         "    },\n"
         "  }) });\n"
         "})();\n";
}

// Gives the full address of an embedded page, or nullopt. An address that already starts with the
// origin and a slash is returned as it is; others must be relative and get that prefix, so
// "./a.html" and "/a.html" both become the origin followed by "/a.html". An empty address gives
// the origin's root.
std::optional<std::string> Bridge::resolvePageAddress(std::string_view address) const {
  const std::string prefix = pageOrigin_ + "/";
  if (address.starts_with(prefix)) return std::string(address);
  if (address.find('\\') != std::string_view::npos) return std::nullopt;
  // Must come before the single leading slash is removed: "//host/x" names another host and would
  // otherwise be taken for a path.
  if (address.starts_with("//")) return std::nullopt;
  // A scheme ("https:", "javascript:", "data:") before any "/", "?" or "#".
  const auto colon = address.find(':');
  // With none of the three characters present the search gives npos, so "data:x" is refused, while
  // "a/b:c" passes because its slash comes first.
  if (colon != std::string_view::npos && colon < address.find_first_of("/?#")) return std::nullopt;
  while (address.starts_with("./")) address.remove_prefix(2);
  if (address.starts_with("/")) address.remove_prefix(1);
  // Spaces, control characters and DEL are refused. c is unsigned so that bytes from 0x80 up pass
  // instead of comparing as negative.
  for (unsigned char c : address)
    if (c < 0x21 || c == 0x7F) return std::nullopt;
  return prefix + std::string(address);
}

// Holds bytes until an "invoke" from the same window names the token. The token itself is left out
// of the count, so sending it again replaces its bytes even when the window is at its limit; a new
// token beyond the limit stores nothing and returns false.
bool Bridge::storeUpload(const std::string& label, const std::string& token, std::vector<unsigned char> bytes) {
  const auto held = std::count_if(uploads_.begin(), uploads_.end(), [&](const auto& entry) {
    return entry.first.first == label && entry.first.second != token;
  });
  if (static_cast<std::size_t>(held) >= BridgeLimits::pendingUploads) return false;
  uploads_.insert_or_assign({label, token}, std::move(bytes));
  return true;
}

// Tokens that were already claimed or are unknown are skipped without an error, which lets
// handleMessage call this after a message that succeeded.
void Bridge::discardUploads(const std::string& label, const std::vector<std::string>& tokens) {
  for (const auto& token : tokens) uploads_.erase({label, token});
}

// The three stores go by label, so without this a new window taking over the label would inherit
// the old one's listeners, uploads and paths.
void Bridge::forgetWindow(const std::string& label) {
  events_.removeWindow(label);
  std::erase_if(uploads_, [&](const auto& entry) { return entry.first.first == label; });
  std::erase_if(chosenPaths_, [&](const auto& entry) { return entry.first.first == label; });
}

// Undoes the replacement made when a save dialog returned a path that is not UTF-8: the page knows
// only the readable form, but the command needs the real bytes. Only a text directly under "path"
// is looked up, and without an exact match args stays as it is.
void Bridge::restoreChosenPath(const std::string& label, json& args) const {
  if (!args.is_object()) return;
  const auto it = args.find("path");
  if (it == args.end() || !it->is_string()) return;
  const auto chosen = chosenPaths_.find({label, it->get_ref<const std::string&>()});
  if (chosen != chosenPaths_.end()) *it = chosen->second;
}

void Bridge::refuseOversizedMessage(const Caller& caller, std::string_view head) {
  // The head is cut off mid-message, so the outline stops with a syntax error; the id
  // counts when it came before the cut (the bridge files put it first).
  const MessageOutline o = MessageOutline::of(head.substr(0, BridgeLimits::oversizedHead));
  discardUploads(caller.label, o.uploadTokens);
  // Without an id only the uploads are dropped. The limit named is operationText when "op" was not
  // read before the cut.
  if (o.id)
    reply(caller.label, *o.id,
          CommandResult::failure("invalid bridge message: longer than " +
                                 std::to_string(o.op == "invoke" ? BridgeLimits::commandText
                                                                 : BridgeLimits::operationText) +
                                 " bytes"));
}

void Bridge::reply(const std::string& label, const json& id, const CommandResult& result) {
  json message = {{"kind", "reply"}, {"id", id}, {"ok", result.ok}};
  if (result.ok) {
    message["value"] = result.value;
  } else {
    message["error"] = result.error;
  }
  shell_.runScript(label, deliveryScript(message));
}

// The order of the checks decides which error a page sees: first the shape, then a missing "op",
// then the page the message comes from, and only then the command or operation itself.
void Bridge::handleMessage(const Caller& caller, std::string_view text, const json& attached) {
  // The shape is checked on the text first: deep nesting would overflow the stack in
  // the recursive copies and dumps of a JSON tree, and long texts and arrays cost memory.
  const MessageOutline outline = MessageOutline::of(text);
  // Uploads a message names go with it, whether it claims them or fails.
  struct Discard {
    Bridge& bridge;
    const std::string& label;
    const std::vector<std::string>& tokens;
    // Runs on each return below, the early ones included. Claimed tokens have left uploads_ by
    // then, so only unclaimed ones are erased. outline is declared earlier and therefore outlives
    // the reference held here.
    ~Discard() { bridge.discardUploads(label, tokens); }
  } discard{*this, caller.label, outline.uploadTokens};
  if (!outline.wellFormed || !outline.id) return;  // not ours: nothing to answer
  if (auto refusal = outlineRefusal(outline, text.size())) {
    reply(caller.label, *outline.id, CommandResult::failure(std::move(*refusal)));
    return;
  }

  json message = json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  const json* idp = member(message, "id");
  if (!idp || !idp->is_number_integer()) return;
  const json id = *idp;
  const json* opp = member(message, "op");
  if (!opp || !opp->is_string()) {
    reply(caller.label, id, CommandResult::failure("invalid bridge message: missing \"op\""));
    return;
  }
  const std::string op = opp->get<std::string>();
  const json* argsp = member(message, "args");
  static const json emptyObject = json::object();
  // A reference into message, not a copy: restoreChosenPath changes the same element further down,
  // so the command sees the restored path.
  const json& args = argsp ? *argsp : emptyObject;

  // Stands before the branch on op, so it applies to commands and shell operations alike.
  if (!caller.onEmbeddedPage) {
    reply(caller.label, id, CommandResult::failure(notAllowedError(op, caller.label)));
    return;
  }

  if (op == "invoke") {
    const json* cmd = member(message, "cmd");
    if (!cmd || !cmd->is_string()) {
      reply(caller.label, id, CommandResult::failure("invalid bridge message: missing \"cmd\""));
      return;
    }
    const std::string name = cmd->get<std::string>();
    // invoke would give the same error, but only after the byte arrays had been decoded and the
    // uploads claimed.
    if (!commands_.contains(name)) {
      reply(caller.label, id, CommandResult::failure(unknownCommandError(name)));
      return;
    }
    if (auto it = message.find("args"); it != message.end()) restoreChosenPath(caller.label, *it);
    BinaryArguments binary;
    try {
      if (const json* b = member(message, "binary")) binary = decodeBinarySection(*b);
      // Later sources win under the same key: attached byte arrays replace those in the text, and
      // uploads replace both.
      for (auto& [key, bytes] : decodeBinarySection(attached)) binary.insert_or_assign(key, std::move(bytes));
      if (const json* u = member(message, "uploads")) {
        if (!u->is_object()) throw ArgumentError("invalid bridge message: \"uploads\" must be an object");
        for (const auto& [key, token] : u->items()) {
          // The search includes the caller's label, so a window can claim only its own uploads. A
          // token that is not a text ends like an unknown one.
          const auto it = token.is_string() ? uploads_.find({caller.label, token.get<std::string>()}) : uploads_.end();
          if (it == uploads_.end()) throw ArgumentError("invalid bridge message: no upload for \"" + key + "\"");
          // The bytes are moved out and the entry is erased, so one upload serves one argument;
          // naming the token under a second key fails.
          binary.insert_or_assign(key, std::move(it->second));
          uploads_.erase(it);
        }
      }
    } catch (const ArgumentError& e) {
      reply(caller.label, id, CommandResult::failure(e.what()));
      return;
    }
    reply(caller.label, id, commands_.invoke(name, args, std::move(binary)));
    return;
  }

  // Separates a name that is no operation at all from a known one the window was not granted,
  // which the next check reports.
  if (!isShellOperation(op)) {
    reply(caller.label, id, CommandResult::failure(unknownOperationError(op)));
    return;
  }
  if (!permissions_.allows(caller.label, op)) {
    reply(caller.label, id, CommandResult::failure(notAllowedError(op, caller.label)));
    return;
  }
  CommandResult result;
  try {
    result = runOperation(caller, op, args, id);
  } catch (const ArgumentError& e) {
    result = CommandResult::failure(e.what());
  }
  // For these two a success only means the dialog was requested, and the callback in runOperation
  // sends the reply. A failure, such as a mistyped argument, is still answered now.
  if ((op == "dialog.save" || op == "window.print") && result.ok) return;  // answered when the dialog closes
  reply(caller.label, id, result);
}

// The arguments are checked before the first delivery, so a bad one reaches no window. Each
// receiving window gets one script with all its matching listener ids, and the sender is among
// them if it listens itself.
CommandResult Bridge::emit(const Caller& caller, const json& args, bool addressed) {
  const Arguments a = operationArgs(addressed ? "event.emitTo" : "event.emit", args);
  std::optional<std::string> target;
  if (addressed) {
    target = a.text("target");
    if (!isValidWindowLabel(*target)) a.fail("\"target\" is not a window label");
  }
  const std::string event = a.text("event");
  if (!isValidEventName(event)) a.fail("\"event\" is not a valid event name");
  // A missing payload is delivered as null.
  const json& payload = a.value("payload");
  for (const auto& [window, ids] : events_.recipients(event, target)) {
    json message = {{"kind", "event"},   {"event", event},  {"payload", payload},
                    {"listeners", ids},  {"source", caller.label}};
    if (target) message["target"] = *target;
    shell_.runScript(window, deliveryScript(message));
  }
  return CommandResult::success();
}

// Runs an operation that handleMessage has already found to be known and permitted. Bad arguments
// leave as ArgumentError and become a failed reply there. Only the save dialog and printing use
// id, because they answer later.
CommandResult Bridge::runOperation(const Caller& caller, std::string_view op, const json& args, const json& id) {
  const Arguments a = operationArgs(op, args);
  if (op == "event.listen") {
    const std::string event = a.text("event");
    if (!isValidEventName(event)) a.fail("\"event\" is not a valid event name");
    auto target = a.optionalText("target");
    if (target && !isValidWindowLabel(*target)) a.fail("\"target\" is not a window label");
    return CommandResult::success(events_.listen(caller.label, event, std::move(target)));
  }
  if (op == "event.unlisten") {
    const json& v = a.value("id");
    if (!v.is_number_unsigned()) a.fail("\"id\" must be a listener id");
    // An id that is unknown or belongs to another window removes nothing, and the operation still
    // succeeds.
    events_.unlisten(caller.label, v.get<EventHub::ListenerId>());
    return CommandResult::success();
  }
  if (op == "event.emit") return emit(caller, args, false);
  if (op == "event.emitTo") return emit(caller, args, true);

  if (op == "window.create") {
    WindowOptions options;
    options.label = a.text("label");
    if (!isValidWindowLabel(options.label))
      a.fail("\"label\" must be letters, digits, \"-\", \"/\", \":\" or \"_\"");
    const std::string url = a.text("url");
    options.title = a.optionalText("title").value_or(std::string(product::name));
    options.width = a.positiveNumber("width", 800);
    options.height = a.positiveNumber("height", 600);
    // At most the screen the calling window is on (any size when it reports none, up
    // to what a window system takes).
    double maxWidth = kMaxWindowSide, maxHeight = kMaxWindowSide;
    if (const auto monitor = shell_.monitorOf(caller.label);
        monitor && monitor->physicalWidth > 0 && monitor->physicalHeight > 0) {
      // The monitor reports physical pixels while the limit is logical: 2560 × 1440 at scale 2
      // allows 1280 × 720, so a width of 1600 becomes 1280. A scale of 0 or less counts as 1.
      const double scale = monitor->scaleFactor > 0 ? monitor->scaleFactor : 1;
      maxWidth = std::min(maxWidth, monitor->physicalWidth / scale);
      maxHeight = std::min(maxHeight, monitor->physicalHeight / scale);
    }
    options.width = std::min(options.width, maxWidth);
    options.height = std::min(options.height, maxHeight);
    options.resizable = a.flag("resizable", true);
    options.center = a.flag("center", false);
    const auto resolved = resolvePageAddress(url);
    if (!resolved) return CommandResult::failure("window address \"" + url + "\" is not an embedded page");
    options.url = *resolved;
    // Scripts, listeners and uploads are addressed by label, so two windows must not share one.
    const auto labels = shell_.windowLabels();
    if (std::find(labels.begin(), labels.end(), options.label) != labels.end())
      return CommandResult::failure("a window with the label \"" + options.label + "\" already exists");
    if (auto error = shell_.createWindow(options)) return CommandResult::failure(*error);
    return CommandResult::success();
  }
  if (op == "window.setTitle") {
    const std::string title = a.text("title");
    if (!shell_.setTitle(caller.label, title)) return CommandResult::failure("the window is gone");
    return CommandResult::success();
  }
  if (op == "dialog.save") {
    SaveDialogOptions options;
    options.defaultPath = a.optionalText("defaultPath").value_or("");
    options.title = a.optionalText("title").value_or("");
    const json& filters = a.value("filters");
    // A missing "filters" reads as null too, and both mean no filters.
    if (!filters.is_null()) {
      if (!filters.is_array()) a.fail("\"filters\" must be an array");
      for (const auto& f : filters) {
        const Arguments fa = a.nested(f);
        SaveDialogFilter filter;
        filter.name = fa.text("name");
        const json& exts = fa.value("extensions");
        if (!exts.is_array()) a.fail("a filter's \"extensions\" must be an array of texts");
        for (const auto& e : exts) {
          if (!e.is_string()) a.fail("a filter's \"extensions\" must be an array of texts");
          filter.extensions.push_back(e.get<std::string>());
        }
        options.filters.push_back(std::move(filter));
      }
    }
    // Copied because the callback may run after caller is gone. The callback also holds this, so
    // the bridge has to outlive an open dialog.
    const std::string label = caller.label;
    shell_.showSaveDialog(label, options, [this, label, id](std::optional<std::string> path) {
      // JSON text has to be UTF-8, so the page gets a readable form of such a path, and the real
      // bytes are stored under it for restoreChosenPath. Without a path the reply is null.
      if (path && !isUtf8(*path)) {
        std::string shown = text::encode(text::decode(*path));
        chosenPaths_.insert_or_assign({label, shown}, *path);
        path = std::move(shown);
      }
      reply(label, id, CommandResult::success(path ? json(*path) : json(nullptr)));
    });
    return CommandResult::success();
  }
  if (op == "window.print") {
    const std::string label = caller.label;
    shell_.printWindow(label, [this, label, id](const PrintOutcome& outcome) {
      // Only a failed print is an error; a cancelled one is a success with its own text.
      if (outcome.kind == PrintOutcome::Kind::failed) reply(label, id, CommandResult::failure(outcome.error));
      else reply(label, id, CommandResult::success(outcome.kind == PrintOutcome::Kind::printed ? "printed" : "cancelled"));
    });
    return CommandResult::success();
  }
  if (op == "app.info") {
    return CommandResult::success({{"name", product::name},
                                   {"version", product::version},
                                   {"identifier", product::identifier}});
  }
  if (op == "window.list") return CommandResult::success(shell_.windowLabels());
  if (op == "window.title" || op == "window.innerSize" || op == "window.scaleFactor") {
    const auto info = shell_.windowInfo(caller.label);
    if (!info) return CommandResult::failure("the window is gone");
    if (op == "window.title") return CommandResult::success(info->title);
    if (op == "window.scaleFactor") return CommandResult::success(info->scaleFactor);
    return CommandResult::success({{"width", info->innerWidth}, {"height", info->innerHeight}});
  }
  if (op == "window.currentMonitor") {
    const auto monitor = shell_.monitorOf(caller.label);
    // Having no monitor is a valid answer, null, and not an error.
    if (!monitor) return CommandResult::success(nullptr);
    return CommandResult::success({{"width", monitor->physicalWidth},
                                   {"height", monitor->physicalHeight},
                                   {"scaleFactor", monitor->scaleFactor}});
  }
  // Known operations outside the grant never get here.
  return CommandResult::failure(notAllowedError(op, caller.label));
}

}  // namespace velmora::host
