// Which shell operations a window's page may call, granted by window label pattern.
//
// Shell operations are named "<area>.<operation>" (see host/BRIDGE.md). The program's
// own commands (save_export, open_download) are not shell operations: any window that
// shows an embedded page may call them.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace velmora::host {

// True when the label matches the pattern, where "*" stands for any run of characters
// (also none) and every other character stands for itself.
bool labelMatches(std::string_view pattern, std::string_view label);

struct Grant {
  std::vector<std::string> windowPatterns;
  std::vector<std::string> operations;
};

class WindowPermissions {
 public:
  explicit WindowPermissions(std::vector<Grant> grants) : grants_(std::move(grants)) {}
  // True when some grant whose pattern matches the label names the operation.
  bool allows(std::string_view label, std::string_view operation) const;

 private:
  std::vector<Grant> grants_;
};

// Every operation the shell knows, granted or not; anything else is not a shell
// operation at all.
std::span<const std::string_view> shellOperations();
bool isShellOperation(std::string_view operation);

// The program's grant: "main", "rack-editor-*" and "rack-preview-*" get the shell's
// default queries and events plus creating windows, setting their own title and the
// save dialog. Everything else (other dialogs, closing/moving/resizing windows, files,
// opening addresses) is refused for every window.
const WindowPermissions& windowPermissions();

}  // namespace velmora::host
