// The bridge between pages and the shell: decodes a page's message, checks it against
// the window permissions, runs the shell operation or command and sends the reply back
// into the calling page. The wire protocol is described in host/BRIDGE.md.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "velmora/host/commands.hpp"
#include "velmora/host/events.hpp"
#include "velmora/host/host_commands.hpp"
#include "velmora/host/permissions.hpp"
#include "velmora/host/shell.hpp"

namespace velmora::host {

// What one page may send. Every bound is checked on the message text before a JSON tree
// is built or anything of it is copied; a message beyond one is refused like any other
// bad call (an error reply when its id can be read, nothing otherwise).
struct BridgeLimits {
  // Nesting of arrays and objects in one message (its own object is level 1).
  static constexpr std::size_t depth = 64;
  // The text of a command message: room for the largest export as a JSON array of
  // numbers, up to four characters a byte ("255,").
  static constexpr std::size_t commandText = 4 * kMaxExportSize + (1u << 20);
  // The text of any other message (events carry a device table or a preview fragment).
  static constexpr std::size_t operationText = 64u << 20;
  // Elements of one JSON array: one over the largest export, so the size check of
  // save_export still answers.
  static constexpr std::size_t arrayLength = kMaxExportSize + 1;
  // One base64 byte array: the encoding of one byte over the largest export.
  static constexpr std::size_t base64Length = (kMaxExportSize + 1 + 2) / 3 * 4;
  // Byte arrays in one message's binary section.
  static constexpr std::size_t binaryEntries = 16;
  // Unclaimed request-body uploads a window may hold.
  static constexpr std::size_t pendingUploads = 4;
  // How much of an oversized message text is read for its id.
  static constexpr std::size_t oversizedHead = 4096;
};

struct Caller {
  std::string label;
  // Whether the calling page is one of the embedded pages; other pages may call nothing.
  bool onEmbeddedPage = false;
};

class Bridge {
 public:
  // `pageOrigin` is the origin the backend serves the embedded pages under, e.g.
  // "app://localhost"; window addresses are resolved against it.
  Bridge(ShellBackend& shell, const CommandRegistry& commands, const WindowPermissions& permissions,
         std::string pageOrigin);

  // One message from a page: the JSON text it posted, and the byte arrays its transport
  // carried beside the text (an object of base64 texts keyed by argument name, like the
  // message's own "binary" section).
  //
  // `attached` holds texts; a backend that did not copy an over-long base64 text passes
  // its length (a number) instead, which is refused as too long.
  void handleMessage(const Caller& caller, std::string_view message, const nlohmann::json& attached = nullptr);

  // A message whose text is longer than any the bridge takes (the backend copied only its
  // first BridgeLimits::oversizedHead characters, `head`): refused, answered when the id
  // stands in the head.
  void refuseOversizedMessage(const Caller& caller, std::string_view head);

  // The window's page was replaced or reloaded, or the window closed: its listeners and
  // unclaimed uploads go.
  void pageReset(const std::string& label) { forgetWindow(label); }
  void windowClosed(const std::string& label) { forgetWindow(label); }

  // Bytes a page sent ahead of a command (see host/BRIDGE.md, "uploads"), kept for that
  // window under the page's token until a command message claims them.
  // False, and nothing kept, when the window already holds BridgeLimits::pendingUploads.
  bool storeUpload(const std::string& label, const std::string& token, std::vector<unsigned char> bytes);
  static constexpr const char* kUploadPath = "/__shell/bytes/";

  // The absolute address of an embedded page for a relative address such as
  // "preview.html?token=…" or "/editor.html"; nullopt for anything that leaves the
  // embedded pages (another scheme, another host, "//", "\").
  std::optional<std::string> resolvePageAddress(std::string_view address) const;

  // The script that hands one host message to a page.
  static std::string deliveryScript(const nlohmann::json& message);

  // The script the backend runs at the start of every embedded page, before the page's
  // own scripts: it sets up window.__velmoraShell (the window's label, the channel to the
  // host and the queue of host messages) for the bridge files.
  static std::string pageBootstrapScript(const std::string& label);

  // The name of the page-to-host message channel (window.webkit.messageHandlers.<name>
  // in WebKit).
  static constexpr const char* kChannelName = "velmora";

  // The shell's own error texts.
  static std::string notAllowedError(std::string_view operation, std::string_view label);
  static std::string unknownOperationError(std::string_view operation);

 private:
  void reply(const std::string& label, const nlohmann::json& id, const CommandResult& result);
  CommandResult runOperation(const Caller& caller, std::string_view op, const nlohmann::json& args,
                             const nlohmann::json& id);
  CommandResult emit(const Caller& caller, const nlohmann::json& args, bool addressed);

  void forgetWindow(const std::string& label);
  void discardUploads(const std::string& label, const std::vector<std::string>& tokens);
  // A path the save dialog chose whose bytes are not UTF-8 reaches the page as text with
  // U+FFFD in their place; a command argument "path" equal to that text is given back the
  // chosen bytes.
  void restoreChosenPath(const std::string& label, nlohmann::json& args) const;

  ShellBackend& shell_;
  const CommandRegistry& commands_;
  const WindowPermissions& permissions_;
  std::string pageOrigin_;
  EventHub events_;
  std::map<std::pair<std::string, std::string>, std::vector<unsigned char>> uploads_;  // (label, token)
  std::map<std::pair<std::string, std::string>, std::string> chosenPaths_;  // (label, text) → bytes
};

// The page address of a window label ("app://localhost/index.html" for "main" etc.)
// is the backend's; this decodes the binary section of a message (base64 texts).
BinaryArguments decodeBinarySection(const nlohmann::json& binary);

// Standard base64 with padding, as byte arrays travel to pages.
std::string encodeBase64(std::span<const unsigned char> bytes);

}  // namespace velmora::host
