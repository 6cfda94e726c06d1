// The platform-neutral side of every window's page: the embedded files served on the page
// origin, the bytes pages send ahead of a command, which addresses a page may show, the
// messages pages post (their envelope read without copying more than the bounds allow),
// and the files handed to a page (dropped, or the one the program was started with).
// A backend forwards what its web view reports to the calls below and draws the windows
// (ShellBackend); everything that decides something is here. Wire protocol:
// host/BRIDGE.md; what a backend owes: host/README.md.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/host/bridge.hpp"
#include "velmora/host/commands.hpp"
#include "velmora/host/embedded_files.hpp"
#include "velmora/host/host_commands.hpp"
#include "velmora/host/page_service.hpp"
#include "velmora/host/shell.hpp"

namespace velmora::host {

// Where the embedded pages are served: a scheme of the program's own on one host.
inline constexpr const char* kPageScheme = "app";
inline constexpr const char* kPageOrigin = "app://localhost";

// One request a page made on the page scheme.
struct PageRequest {
  std::string method;  // "GET", "POST", ...
  std::string uri;     // the whole address, as the web view reports it
  // The window whose page made the request ("" when the backend cannot tell) and the
  // address that window shows.
  std::string windowLabel;
  std::string pageUri;
  // Reads the request body, keeping at most `limit` bytes and reading on to its end;
  // nullopt when reading fails, so a body cut short is never taken for the whole. Only
  // called for an accepted upload. Absent: an empty body.
  std::function<std::optional<std::vector<unsigned char>>(std::size_t limit)> readBody;
};

// The answer to a page request. Status 404 is the not-found failure of the web view's
// scheme handler; every other status is sent as it is, with the content type as an HTTP
// header when there is a body.
struct PageResponse {
  int status = 200;
  std::string reason;       // "OK", "No Content", "Forbidden", ...
  std::string contentType;  // with status 200
  std::vector<unsigned char> body;
};

// One value a page posted on the message channel, as the engine holds it (a JavaScript
// string or object). Read lazily, so an over-long text is measured, never copied whole.
class PostedValue {
 public:
  virtual ~PostedValue() = default;
  virtual bool isText() const = 0;
  virtual bool isObject() const = 0;
  // A text's length in the engine's units (UTF-16 code units in every engine here); its
  // UTF-8 copy is at least as long.
  virtual std::size_t textLength() const = 0;
  // A copy of the text as UTF-8: the whole text, or its first `units` units.
  virtual std::string text(std::size_t units = std::string::npos) const = 0;
  // An object's own property names, and one property (nullptr when absent).
  virtual std::vector<std::string> propertyNames() const = 0;
  virtual std::unique_ptr<PostedValue> property(const std::string& name) const = 0;
};

class PageHost {
 public:
  // `opener` opens the release archive addresses (nullptr: the system's opener program,
  // whose processes the backend reaps through ShellBackend::watchChild).
  PageHost(ShellBackend& backend, EmbeddedFileTable files, Opener* opener = nullptr);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // True for an address of the embedded pages.
  static bool isEmbeddedPage(std::string_view uri);
  // Whether a window may go to `uri`: the embedded pages, and blank frames. Pages never
  // open windows themselves (only window.create does), so every page-opened window is
  // refused.
  static bool allowsNavigation(std::string_view uri);
  static constexpr bool allowsPageOpenedWindows = false;

  // A request on the page scheme: an embedded file, or bytes sent ahead of a command
  // (POST /__shell/bytes/<token>): 204 kept, 403 not from an embedded page of a known
  // window, 429 the window holds its limit of unclaimed uploads, 500 the body could not
  // be read (nothing kept).
  PageResponse request(const PageRequest& request);

  // A message a window's page posted: its JSON text, or { text, binary } with byte
  // arrays as base64 texts. `pageUri` is the address the window shows.
  void message(const std::string& label, std::string_view pageUri, const PostedValue& posted);

  // The script the backend injects at the start of every page of the window, in its top
  // frame only, before the page's own scripts.
  static std::string bootstrapScript(const std::string& label) { return Bridge::pageBootstrapScript(label); }

  // The window's page lifecycle, as the backend sees it.
  void pageCommitted(const std::string& label);  // a new page replaces the old one
  void pageLoaded(const std::string& label, std::string_view uri);
  void windowClosed(const std::string& label);

  // Files the user dropped from another program at (x, y) of the window: the first one
  // is read and handed to an embedded page as a "drop" message; a folder or an
  // unreadable file is not handed over.
  void filesDropped(const std::string& label, std::string_view pageUri, const std::vector<std::string>& paths,
                    double x, double y);
  // Hands the file at `path` to the window's page as an "open" message once an embedded
  // page has loaded in it (the file the program was started with); a file that cannot be
  // read goes with the reason.
  void openWhenLoaded(const std::string& label, const std::string& path);

  Bridge& bridge() { return bridge_; }
  const PageService& pages() const { return pages_; }

 private:
  ShellBackend& backend_;
  PageService pages_;
  std::unique_ptr<Opener> ownOpener_;
  CommandRegistry commands_;
  Bridge bridge_;
  std::map<std::string, std::string> pendingOpen_;  // window label → file to hand over
};

}  // namespace velmora::host
