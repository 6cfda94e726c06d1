#include "gtk_shell.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "velmora/product.hpp"

namespace velmora::gtk {

namespace {

// "*.[xX][lL][sS][xX]": GTK's patterns are case-sensitive, extensions are not.
std::string caseInsensitivePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower != upper) {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '*' || c == '?') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

}  // namespace

GtkShell::GtkShell(GtkApplication* app, host::EmbeddedFileTable files, ShellObserver* observer)
    : app_(app), observer_(observer), host_(*this, files) {
  settings_ = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings_, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings_, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_, FALSE);
  if (observer_) observer_->configure(settings_);
}

GtkShell::~GtkShell() {
  for (auto& [label, w] : windows_) {
    g_signal_handlers_disconnect_by_data(w->window, w.get());
    g_signal_handlers_disconnect_by_data(w->view, w.get());
    g_signal_handlers_disconnect_by_data(w->contentManager, w.get());
  }
  if (spareViewTimer_) g_source_remove(spareViewTimer_);
  g_clear_object(&spareView_);
  g_clear_object(&settings_);
  if (networkFilter_) webkit_user_content_filter_unref(networkFilter_);
  g_clear_object(&lastPrintSettings_);
  g_clear_object(&lastPageSetup_);
}

std::optional<std::string> GtkShell::compileNetworkFilter() {
  // Content-blocker rules (WebKit's regular expressions have no alternation).
  static constexpr const char* kRules =
      R"([{"trigger":{"url-filter":"^https?:"},"action":{"type":"block"}},)"
      R"({"trigger":{"url-filter":"^wss?:"},"action":{"type":"block"}},)"
      R"({"trigger":{"url-filter":"^file:"},"action":{"type":"block"}}])";
  gchar* folder = g_build_filename(g_get_user_cache_dir(), std::string(product::identifier).c_str(),
                                   "content-filters", nullptr);
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
  g_free(folder);
  struct Compiled {
    bool done = false;
    WebKitUserContentFilter* filter = nullptr;
    std::string error;
  } compiled;
  GBytes* rules = g_bytes_new_static(kRules, std::strlen(kRules));
  webkit_user_content_filter_store_save(
      store, "velmora-no-network", rules, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* c = static_cast<Compiled*>(data);
        GError* error = nullptr;
        c->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result,
                                                                  &error);
        if (error) {
          c->error = error->message;
          g_error_free(error);
        }
        c->done = true;
      },
      &compiled);
  // Compiled before the first window exists, so no page ever runs without it.
  while (!compiled.done) g_main_context_iteration(nullptr, TRUE);
  g_bytes_unref(rules);
  g_object_unref(store);
  if (!compiled.filter) return "the network filter could not be compiled: " + compiled.error;
  networkFilter_ = compiled.filter;
  return std::nullopt;
}

void GtkShell::registerPageScheme() {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, host::kPageScheme, &GtkShell::onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure context (WebAssembly streaming, crypto.getRandomValues, Web Storage) that
  // may fetch its own files with CORS, like an https origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, host::kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, host::kPageScheme);
}

namespace {

// Reads a request body, keeping at most `limit` bytes; nullopt when reading fails, so a
// body cut short is never taken for the whole.
std::optional<std::vector<unsigned char>> readBody(GInputStream* body, std::size_t limit) {
  std::vector<unsigned char> bytes;
  if (!body) return bytes;
  unsigned char buffer[64 * 1024];
  for (;;) {
    const gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(n), limit - std::min(limit, bytes.size()));
    bytes.insert(bytes.end(), buffer, buffer + keep);
  }
  return bytes;
}

}  // namespace

void GtkShell::onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  host::PageRequest pageRequest;
  pageRequest.uri = uri ? uri : "";
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  pageRequest.method = method ? method : "GET";
  for (const auto& [label, w] : self->windows_)
    if (w->view == view) pageRequest.windowLabel = label;
  if (const char* page = view ? webkit_web_view_get_uri(view) : nullptr) pageRequest.pageUri = page;
  pageRequest.readBody = [request](std::size_t limit) {
    // The stream is ours (it holds the whole body: not releasing it kept every upload).
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    auto body = readBody(stream, limit);
    if (stream) g_object_unref(stream);
    return body;
  };
  host::PageResponse answer = self->host_.request(pageRequest);

  if (answer.status == 404) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::vector<unsigned char>(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::vector<unsigned char>*>(p); },
                                             body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, answer.status, answer.reason.c_str());
  if (!answer.contentType.empty()) {
    const std::string& type = answer.contentType;
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  }
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

namespace {

// A value a page posted, read through JavaScriptCore only as far as the page host asks.
class JscPostedValue : public host::PostedValue {
 public:
  explicit JscPostedValue(JSCValue* value) : value_(value) {}  // takes the reference
  ~JscPostedValue() override { g_object_unref(value_); }
  JscPostedValue(const JscPostedValue&) = delete;
  JscPostedValue& operator=(const JscPostedValue&) = delete;

  bool isText() const override { return jsc_value_is_string(value_); }
  bool isObject() const override { return jsc_value_is_object(value_); }
  // Read from the string's length property, without copying the text.
  std::size_t textLength() const override {
    JSCValue* length = jsc_value_object_get_property(value_, "length");
    const double n = length && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length) g_object_unref(length);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  std::string text(std::size_t units) const override {
    JSCValue* part = units == std::string::npos
                         ? JSC_VALUE(g_object_ref(value_))
                         : jsc_value_object_invoke_method(value_, "slice", G_TYPE_INT, 0, G_TYPE_INT,
                                                          static_cast<int>(units), G_TYPE_NONE);
    char* copy = part && jsc_value_is_string(part) ? jsc_value_to_string(part) : nullptr;
    std::string out = copy ? copy : "";
    g_free(copy);
    if (part) g_object_unref(part);
    return out;
  }
  std::vector<std::string> propertyNames() const override {
    std::vector<std::string> names;
    if (gchar** all = jsc_value_object_enumerate_properties(value_)) {
      for (gchar** n = all; *n; ++n) names.emplace_back(*n);
      g_strfreev(all);
    }
    return names;
  }
  std::unique_ptr<host::PostedValue> property(const std::string& name) const override {
    JSCValue* v = jsc_value_object_get_property(value_, name.c_str());
    return v ? std::make_unique<JscPostedValue>(v) : nullptr;
  }

 private:
  JSCValue* value_;
};

const char* uriOf(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

}  // namespace

void GtkShell::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* w = static_cast<Window*>(data);
  const JscPostedValue posted(JSC_VALUE(g_object_ref(webkit_javascript_result_get_js_value(result))));
  w->shell->host_.message(w->label, uriOf(w->view), posted);
}

gboolean GtkShell::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (host::PageHost::allowsNavigation(uri ? uri : "")) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Windows are made through the bridge only.
      static_assert(!host::PageHost::allowsPageOpenedWindows);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      return FALSE;
  }
}

void GtkShell::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) w->shell->host_.pageCommitted(w->label);
  if (event == WEBKIT_LOAD_FINISHED) {
    w->shell->host_.pageLoaded(w->label, uriOf(view));
    if (w->shell->observer_) w->shell->observer_->loadFinished(w->label, uriOf(view));
    w->shell->prepareSpareViewSoon();
  }
}

WebKitWebView* GtkShell::newView(WebKitUserContentManager* manager) {
  if (networkFilter_) webkit_user_content_manager_add_filter(manager, networkFilter_);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                            "user-content-manager", manager, "settings", settings_, nullptr));
  g_object_unref(manager);  // the view holds it
  g_object_ref_sink(view);
  return view;
}

void GtkShell::prepareSpareViewSoon() {
  if (spareView_) return;
  if (spareViewTimer_) g_source_remove(spareViewTimer_);
  spareViewTimer_ = g_timeout_add(1500, &GtkShell::onSpareViewDue, this);
}

gboolean GtkShell::onSpareViewDue(gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  self->spareViewTimer_ = 0;
  if (self->spareView_ || self->windows_.empty()) return G_SOURCE_REMOVE;
  self->spareView_ = self->newView(webkit_user_content_manager_new());
  // Same origin as the pages, so the page loaded later stays in this view's process.
  webkit_web_view_load_html(self->spareView_, "<!doctype html><title></title>",
                            (std::string(host::kPageOrigin) + "/").c_str());
  return G_SOURCE_REMOVE;
}

void GtkShell::onDestroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<Window*>(data);
  GtkShell* self = w->shell;
  const std::string label = w->label;
  g_signal_handlers_disconnect_by_data(w->view, w);
  g_signal_handlers_disconnect_by_data(w->contentManager, w);
  g_signal_handlers_disconnect_by_data(w->window, w);
  self->host_.windowClosed(label);
  self->windows_.erase(label);
  if (self->observer_) self->observer_->windowClosed(label);
  self->prepareSpareViewSoon();
}

std::optional<std::string> GtkShell::createWindow(const host::WindowOptions& options) {
  if (windows_.count(options.label)) return "a window with the label \"" + options.label + "\" already exists";
  auto w = std::make_unique<Window>();
  w->shell = this;
  w->label = options.label;

  // The spare view when it has loaded its empty document (replaced by the page below);
  // one still loading is let go, so nothing of that load reaches this window's handlers.
  if (spareView_ && webkit_web_view_is_loading(spareView_)) g_clear_object(&spareView_);
  w->view = spareView_ ? std::exchange(spareView_, nullptr) : newView(webkit_user_content_manager_new());
  w->contentManager = webkit_web_view_get_user_content_manager(w->view);
  const std::string signal = std::string("script-message-received::") + host::Bridge::kChannelName;
  g_signal_connect(w->contentManager, signal.c_str(), G_CALLBACK(&GtkShell::onScriptMessage), w.get());
  if (!webkit_user_content_manager_register_script_message_handler(w->contentManager, host::Bridge::kChannelName)) {
    g_signal_handlers_disconnect_by_data(w->contentManager, w.get());
    g_object_unref(w->view);
    return std::string("the page channel could not be registered");
  }
  std::string bootstrap = host::PageHost::bootstrapScript(options.label);
  if (observer_) bootstrap += observer_->pageScript();
  WebKitUserScript* script =
      webkit_user_script_new(bootstrap.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(w->contentManager, script);
  webkit_user_script_unref(script);

  g_signal_connect(w->view, "decide-policy", G_CALLBACK(&GtkShell::onDecidePolicy), w.get());
  g_signal_connect(w->view, "load-changed", G_CALLBACK(&GtkShell::onLoadChanged), w.get());
  installDropCapture(*w);

  w->window = gtk_application_window_new(app_);
  GtkWindow* win = GTK_WINDOW(w->window);
  gtk_window_set_title(win, options.title.c_str());
  // The sizes are the page's (the web view's), not the window's: the application menu
  // bar sits inside the window above the view. The window starts at the page size and
  // grows by the menu bar once the view's first allocation shows how tall it is; the
  // minimum is the view's own, so the menu bar comes on top of it as well.
  w->requestedWidth = static_cast<int>(std::lround(options.width));
  w->requestedHeight = static_cast<int>(std::lround(options.height));
  gtk_window_set_default_size(win, w->requestedWidth, w->requestedHeight);
  gtk_window_set_resizable(win, options.resizable);
  if (options.minWidth > 0 || options.minHeight > 0)
    gtk_widget_set_size_request(GTK_WIDGET(w->view), static_cast<int>(std::lround(options.minWidth)),
                                static_cast<int>(std::lround(options.minHeight)));
  g_signal_connect(w->view, "size-allocate", G_CALLBACK(&GtkShell::onViewAllocated), w.get());
  if (options.center) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
  g_object_set_data(G_OBJECT(w->window), "velmora-view", w->view);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_object_unref(w->view);  // the window holds it
  g_signal_connect(w->window, "destroy", G_CALLBACK(&GtkShell::onDestroy), w.get());

  webkit_web_view_load_uri(w->view, options.url.c_str());
  gtk_widget_show_all(w->window);
  gtk_window_present(win);

  WebKitWebView* view = w->view;
  windows_.emplace(options.label, std::move(w));
  if (observer_) observer_->windowCreated(options.label, view);
  return std::nullopt;
}

void GtkShell::onViewAllocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (allocation->width <= 1 || allocation->height <= 1) return;  // not laid out yet
  GtkAllocation outer;
  gtk_widget_get_allocation(w->window, &outer);
  w->chromeWidth = std::max(0, outer.width - allocation->width);
  w->chromeHeight = std::max(0, outer.height - allocation->height);
  if (!w->fitPending) return;
  // Grow the window until the page has the size asked for; a user's later resizes are
  // left alone, and a window manager that refuses cannot keep this going.
  if ((allocation->width == w->requestedWidth && allocation->height == w->requestedHeight) || ++w->fitAttempts > 4) {
    w->fitPending = false;
    return;
  }
  gtk_window_resize(GTK_WINDOW(w->window), w->requestedWidth + w->chromeWidth, w->requestedHeight + w->chromeHeight);
  if (w->centred) w->shell->centerOnMonitor(w->label);
}

std::vector<std::string> GtkShell::windowLabels() const {
  std::vector<std::string> labels;
  for (const auto& [label, w] : windows_) labels.push_back(label);
  return labels;
}

WebKitWebView* GtkShell::view(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second->view;
}

GtkWindow* GtkShell::window(const std::string& label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
}

std::optional<host::WindowInfo> GtkShell::windowInfo(const std::string& label) const {
  GtkWindow* win = window(label);
  if (!win) return std::nullopt;
  int width = 0, height = 0;
  gtk_window_get_size(win, &width, &height);
  // The inner size is the page's: the web view's, without the menu bar.
  if (WebKitWebView* v = view(label); v && gtk_widget_get_realized(GTK_WIDGET(v))) {
    width = gtk_widget_get_allocated_width(GTK_WIDGET(v));
    height = gtk_widget_get_allocated_height(GTK_WIDGET(v));
  }
  const char* title = gtk_window_get_title(win);
  return host::WindowInfo{title ? title : "", static_cast<double>(width), static_cast<double>(height),
                          static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(win)))};
}

bool GtkShell::setTitle(const std::string& label, const std::string& title) {
  GtkWindow* win = window(label);
  if (!win) return false;
  gtk_window_set_title(win, title.c_str());
  return true;
}

std::optional<host::Monitor> GtkShell::monitorOf(const std::string& label) const {
  GtkWindow* win = window(label);
  if (!win) return std::nullopt;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(win));
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(win));
  GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow)
                                  : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);  // in logical pixels
  const int scale = gdk_monitor_get_scale_factor(monitor);
  return host::Monitor{static_cast<double>(geometry.width) * scale, static_cast<double>(geometry.height) * scale,
                       static_cast<double>(scale)};
}

bool GtkShell::setInnerSize(const std::string& label, double width, double height) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  Window& w = *it->second;
  w.requestedWidth = static_cast<int>(std::lround(width));
  w.requestedHeight = static_cast<int>(std::lround(height));
  // Before the first allocation the menu bar is added there.
  w.fitPending = true;
  w.fitAttempts = 0;
  gtk_window_resize(GTK_WINDOW(w.window), w.requestedWidth + std::max(0, w.chromeWidth),
                    w.requestedHeight + std::max(0, w.chromeHeight));
  return true;
}

bool GtkShell::centerOnMonitor(const std::string& label) {
  const auto it = windows_.find(label);
  if (it == windows_.end()) return false;
  Window& w = *it->second;
  GtkWindow* win = GTK_WINDOW(w.window);
  GdkWindow* gdkWindow = gtk_widget_get_window(w.window);
  GdkDisplay* display = gtk_widget_get_display(w.window);
  GdkMonitor* monitor = gdkWindow ? gdk_display_get_monitor_at_window(display, gdkWindow) : nullptr;
  if (!monitor) return false;
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  int width = 0, height = 0;
  gtk_window_get_size(win, &width, &height);
  // The window's size is the page's plus the menu bar (once known).
  if (w.requestedWidth > 0) width = w.requestedWidth + std::max(0, w.chromeWidth);
  if (w.requestedHeight > 0) height = w.requestedHeight + std::max(0, w.chromeHeight);
  gtk_window_move(win, geometry.x + std::max(0, (geometry.width - width) / 2),
                  geometry.y + std::max(0, (geometry.height - height) / 2));
  w.centred = true;
  return true;
}

void GtkShell::showSaveDialog(const std::string& label, const host::SaveDialogOptions& options,
                              std::function<void(std::optional<std::string>)> done) {
  const std::string title = options.title.empty() ? std::string(product::name) : options.title;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), window(label),
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!options.defaultPath.empty()) {
    const std::string& path = options.defaultPath;
    if (const auto slash = path.rfind('/'); slash != std::string::npos) {
      const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
      if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
      gtk_file_chooser_set_current_name(chooser, path.substr(slash + 1).c_str());
    } else {
      gtk_file_chooser_set_current_name(chooser, path.c_str());
    }
  }
  for (const auto& f : options.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, caseInsensitivePattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     auto* cb = static_cast<std::function<void(std::optional<std::string>)>*>(data);
                     std::optional<std::string> path;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                         path = name;
                         g_free(name);
                       }
                     }
                     (*cb)(path);
                     delete cb;
                     g_object_unref(d);
                   }),
                   callback);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::printWindow(const std::string& label, std::function<void(host::PrintOutcome)> done) {
  using Kind = host::PrintOutcome::Kind;
  WebKitWebView* v = view(label);
  if (!v) {
    done({Kind::failed, "the window is gone"});
    return;
  }
  struct Job {
    std::function<void(host::PrintOutcome)> done;
    std::optional<std::string> error;
  };
  WebKitPrintOperation* operation = webkit_print_operation_new(v);
  auto* job = new Job{std::move(done), std::nullopt};
  // "failed" comes before "finished"; the outcome is told once, at "finished".
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     static_cast<Job*>(data)->error = error ? error->message : "printing failed";
                   }),
                   job);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                     auto* finished = static_cast<Job*>(data);
                     if (finished->error) finished->done({Kind::failed, *finished->error});
                     else finished->done({Kind::printed, ""});
                     delete finished;
                     g_object_unref(op);
                   }),
                   job);
  if (!printToFileForTests_.empty()) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(printToFileForTests_.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* paper = gtk_paper_size_new(printPaperForTests_.c_str());
    gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
    gtk_paper_size_free(paper);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(settings);
    g_object_unref(setup);
    webkit_print_operation_print(operation);
    return;
  }
  if (lastPrintSettings_) webkit_print_operation_set_print_settings(operation, lastPrintSettings_);
  if (lastPageSetup_) webkit_print_operation_set_page_setup(operation, lastPageSetup_);
  // Returns when the dialog closes; printing then goes on until "finished" (which may
  // come early, so the operation is held until its choices are kept).
  g_object_ref(operation);
  if (webkit_print_operation_run_dialog(operation, window(label)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    g_signal_handlers_disconnect_by_data(operation, job);
    job->done({Kind::cancelled, ""});
    delete job;
    g_object_unref(operation);
    g_object_unref(operation);
    return;
  }
  g_clear_object(&lastPrintSettings_);
  g_clear_object(&lastPageSetup_);
  if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation))
    lastPrintSettings_ = GTK_PRINT_SETTINGS(g_object_ref(chosen));
  if (GtkPageSetup* chosen = webkit_print_operation_get_page_setup(operation))
    lastPageSetup_ = GTK_PAGE_SETUP(g_object_ref(chosen));
  g_object_unref(operation);
}

void GtkShell::watchChild(long pid) {
  // The opener runs on its own; its end is only reaped, never waited for.
  g_child_watch_add(static_cast<GPid>(pid), [](GPid p, gint, gpointer) { g_spawn_close_pid(p); }, nullptr);
}

void GtkShell::runScript(const std::string& label, const std::string& script) {
  WebKitWebView* v = view(label);
  if (!v) return;  // the window closed meanwhile
  webkit_web_view_evaluate_javascript(v, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace velmora::gtk
