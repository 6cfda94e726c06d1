// The GTK 3 + WebKitGTK 4.1 backend of the shell: one GtkApplicationWindow with one
// WebKitWebView per window label. It forwards what the views report (requests on the
// "app" scheme, page messages through the user content manager, navigation decisions,
// loads, drops) to the platform-neutral page host and runs its replies through
// evaluate_javascript.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "velmora/host/page_host.hpp"
#include "velmora/host/shell.hpp"

namespace velmora::gtk {

// A local file as the platform reads it, dropped or named on the command line
// (gtk_open.cpp): a folder, a device or an unreadable file carries the system's reason;
// a file over the import limit is measured, not read.
host::LocalFile readLocalFile(const std::string& path);

// What a test build may watch; the shipped program installs none.
class ShellObserver {
 public:
  virtual ~ShellObserver() = default;
  virtual void configure(WebKitSettings* settings) = 0;  // before any view exists
  // Script run at the start of every page, after the bridge's own.
  virtual std::string pageScript() const = 0;
  virtual void windowCreated(const std::string& label, WebKitWebView* view) = 0;
  virtual void loadFinished(const std::string& label, const std::string& uri) = 0;
  virtual void windowClosed(const std::string& label) = 0;
};

class GtkShell : public host::ShellBackend {
 public:
  GtkShell(GtkApplication* app, host::EmbeddedFileTable files, ShellObserver* observer);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Registers the "app" scheme on the default web context; once, before any view.
  void registerPageScheme();
  // Compiles the filter that keeps every page off the network (http, https, ws, wss and
  // file loads are blocked; the pages load only from the "app" scheme); once, before any
  // view. The error text when it cannot be compiled.
  std::optional<std::string> compileNetworkFilter();

  // ShellBackend
  std::optional<std::string> createWindow(const host::WindowOptions& options) override;
  std::vector<std::string> windowLabels() const override;
  std::optional<host::WindowInfo> windowInfo(const std::string& label) const override;
  bool setTitle(const std::string& label, const std::string& title) override;
  std::optional<host::Monitor> monitorOf(const std::string& label) const override;
  bool setInnerSize(const std::string& label, double width, double height) override;
  bool centerOnMonitor(const std::string& label) override;
  void showSaveDialog(const std::string& label, const host::SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) override;
  void printWindow(const std::string& label, std::function<void(host::PrintOutcome)> done) override;
  void runScript(const std::string& label, const std::string& script) override;
  host::LocalFile readLocalFile(const std::string& path) const override { return gtk::readLocalFile(path); }
  void watchChild(long pid) override;

  // Test builds only: the next print operations write a PDF to this path through GTK's
  // "Print to File" printer instead of showing the print dialog, on the paper named as GTK
  // names it (GTK_PAPER_NAME_A4 "iso_a4", GTK_PAPER_NAME_LETTER "na_letter") with its
  // default margins.
  void printWithoutDialogTo(std::string path, std::string paper) {
    printToFileForTests_ = std::move(path);
    printPaperForTests_ = std::move(paper);
  }

  WebKitWebView* view(const std::string& label) const;
  // Whether the next window will be made from a spare view whose process has started.
  bool hasSpareView() const { return spareView_ && !webkit_web_view_is_loading(spareView_); }
  GtkWindow* window(const std::string& label) const;
  host::PageHost& pageHost() { return host_; }
  WebKitSettings* settings() const { return settings_; }

  // Hands files the user dropped on a window to the page under the pointer (see
  // gtk_drop.cpp and PageHost::filesDropped). Only the dropped paths are read.
  void deliverDroppedFiles(const std::string& label, const std::vector<std::string>& paths, double x, double y);

  // Hands the file at `path` to the page of the window `label` once its embedded page has
  // loaded, as the file the program was started with (see PageHost::openWhenLoaded).
  void openWhenLoaded(const std::string& label, const std::string& path) { host_.openWhenLoaded(label, path); }

 private:
  struct Window {
    GtkShell* shell = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* contentManager = nullptr;
    // The page area asked for (the web view's size, without the menu bar), and what the
    // window adds around the view, known from the view's first allocation.
    int requestedWidth = 0;
    int requestedHeight = 0;
    int chromeWidth = -1;
    int chromeHeight = -1;
    bool centred = false;  // centred on its monitor by the program: again once it grows
    bool fitPending = true;  // the page area has not yet reached the requested size
    int fitAttempts = 0;
  };
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer window);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer window);
  static void onDestroy(GtkWidget*, gpointer window);
  static void onViewAllocated(GtkWidget*, GdkRectangle* allocation, gpointer window);
  void installDropCapture(Window& w);
  // A web view made and left unparented ahead of the next window, so that window does not
  // wait for a new web process to start (a third of a second or more). It has loaded only
  // an empty document of the pages' origin, and has no page channel and no script until
  // createWindow takes it: nothing in it can reach the host. One at a time, made a moment
  // after a page has loaded or a window has closed, when the program is likely idle.
  WebKitWebView* newView(WebKitUserContentManager* manager);
  void prepareSpareViewSoon();
  static gboolean onSpareViewDue(gpointer self);
  static gboolean onDragDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer window);
  static void onDragDataReceived(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint time,
                                 gpointer window);

  GtkApplication* app_;
  ShellObserver* observer_;
  std::string printToFileForTests_;
  std::string printPaperForTests_;
  // What the user chose in the last print dialog, offered again the next time.
  GtkPrintSettings* lastPrintSettings_ = nullptr;
  GtkPageSetup* lastPageSetup_ = nullptr;
  host::PageHost host_;
  WebKitSettings* settings_ = nullptr;
  WebKitUserContentFilter* networkFilter_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows_;
  WebKitWebView* spareView_ = nullptr;  // owned (sunk) until a window takes it
  guint spareViewTimer_ = 0;
};

}  // namespace velmora::gtk
