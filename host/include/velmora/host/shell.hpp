// What a platform backend provides to the platform-neutral shell: windows with web
// views, running script in a window's page, the native save dialog and monitor queries.
// One backend per platform (host/gtk/ for GTK 3 + WebKitGTK); the page host, the bridge,
// the commands, the permissions and window fitting are written against this interface
// only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::host {

struct WindowOptions {
  std::string label;
  std::string url;  // absolute address of an embedded page (app://localhost/...)
  std::string title;
  double width = 800;   // inner size, logical pixels
  double height = 600;
  double minWidth = 0;  // 0: none
  double minHeight = 0;
  bool resizable = true;
  bool center = false;
};

struct Monitor {
  double physicalWidth = 0;
  double physicalHeight = 0;
  double scaleFactor = 1;
};

struct SaveDialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct SaveDialogOptions {
  std::string title;
  std::string defaultPath;  // a bare file name or a full path
  std::vector<SaveDialogFilter> filters;
};

// How a print operation ended: sent to the printer or written to a file, cancelled in the
// print dialog, or failed with a message.
struct PrintOutcome {
  enum class Kind { printed, cancelled, failed } kind = Kind::printed;
  std::string error;
};

// A local file the user handed to the program (dropped on a window, or named when the
// program started), as the platform reads it.
struct LocalFile {
  std::string name;                  // the base name, as shown to the user
  std::optional<std::string> error;  // the system's reason when it is no regular file or cannot be read
  std::string type;                  // media type; "" when unknown
  std::int64_t size = 0;             // bytes
  std::int64_t lastModified = 0;     // milliseconds since 1970
  // The contents; nullopt for a file over the import limit, which is not read.
  std::optional<std::vector<unsigned char>> bytes;
};

struct WindowInfo {
  std::string title;
  double innerWidth = 0;
  double innerHeight = 0;
  double scaleFactor = 1;
};

class ShellBackend {
 public:
  virtual ~ShellBackend() = default;

  // Creates a window showing a web view; returns an error text on failure.
  virtual std::optional<std::string> createWindow(const WindowOptions& options) = 0;
  virtual std::vector<std::string> windowLabels() const = 0;
  virtual std::optional<WindowInfo> windowInfo(const std::string& label) const = 0;
  virtual bool setTitle(const std::string& label, const std::string& title) = 0;
  // The monitor the window is on; nullopt when there is none or the query fails.
  virtual std::optional<Monitor> monitorOf(const std::string& label) const = 0;
  virtual bool setInnerSize(const std::string& label, double width, double height) = 0;
  virtual bool centerOnMonitor(const std::string& label) = 0;
  // Shows the save dialog attached to the window; `done` gets the chosen path or
  // nothing when the user cancels.
  virtual void showSaveDialog(const std::string& label, const SaveDialogOptions& options,
                              std::function<void(std::optional<std::string>)> done) = 0;
  // Prints the window's page through the platform's print dialog (paper and orientation
  // chosen there); `done` gets the outcome once the job is handed over or abandoned.
  virtual void printWindow(const std::string& label, std::function<void(PrintOutcome)> done) {
    (void)label;
    done({PrintOutcome::Kind::failed, "printing is not available"});
  }
  // Runs script in the window's page (fire and forget).
  virtual void runScript(const std::string& label, const std::string& script) = 0;
  // Reads a file the user handed over, with the platform's file names and media types;
  // a file over 20 MiB (the import limit) is measured, not read.
  virtual LocalFile readLocalFile(const std::string& path) const = 0;
  // A process the shell started on its own (the opener): reaped when it ends, never
  // waited for.
  virtual void watchChild(long pid) = 0;
};

}  // namespace velmora::host
