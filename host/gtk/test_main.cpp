// The test build of the desktop program: the shipped shell plus a control hook on
// standard input, so an end-to-end test can run script in a window's page and deliver
// drops. Never part of velmora-desktop.
//
// Commands, one JSON object per line on standard input:
//   {"id":1,"cmd":"eval","label":"main","script":"<body of an async function>"}
//   {"id":2,"cmd":"windows"}
//   {"id":5,"cmd":"geometry","label":"main"}
//   {"id":3,"cmd":"drop","label":"main","x":100,"y":200,"paths":["/tmp/a.xlsx"]}
//   {"id":6,"cmd":"printToFile","path":"/tmp/out.pdf","paper":"na_letter"}  (later prints
//       skip the dialog and write a PDF there, on the GTK paper named, "iso_a4" by default)
//   {"id":7,"cmd":"collect","label":"main"}  (a full garbage collection of the page's
//       JavaScript heap, by the test build's web process extension)
//   {"id":8,"cmd":"spare"}  (whether the next window will be made from a spare view)
//   {"id":4,"cmd":"quit"}
// Answers and notices, one per line on standard output, prefixed with "@@ ":
//   {"id":1,"ok":true,"value":<JSON>} / {"id":1,"ok":false,"error":"..."}
//   {"event":"window","label":"main"} {"event":"load","label":"main","uri":"..."}
//   {"event":"closed","label":"..."} {"event":"started","monotonic":<µs>}
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app.hpp"
#include "command_line.hpp"

namespace {

using nlohmann::json;
using velmora::gtk::GtkShell;

void say(const json& message) {
  std::cout << "@@ " << message.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
}

class Observer : public velmora::gtk::ShellObserver {
 public:
  void configure(WebKitSettings* settings) override {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // The test extension, loaded by every web process this program starts (none has yet).
    webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(), VELMORA_TEST_EXTENSION_DIR);
  }
  // Records every WebAssembly compilation a page makes, for the test to see that the
  // core module loads and instantiates, and keeps the instances' memories in
  // window.__wasmMemories, for the memory test to read their size.
  std::string pageScript() const override {
    // VELMORA_TEST_PROFILE=1: every page records its own spans from its start
    // (frontend/src/profile.js), the windows a benchmark cannot reach before they run.
    const char* profile = std::getenv("VELMORA_TEST_PROFILE");
    return std::string(profile && std::string(profile) == "1" ? "window.__velmoraProfile = true;\n" : "") + R"JS(
(() => {
  const log = (window.__wasmLog = []);
  for (const name of ['instantiate', 'instantiateStreaming', 'compile', 'compileStreaming']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      const result = original.apply(this, args);
      result.then((r) => {
        log.push({ name, ok: true });
        const exports = Object.values((r && r.instance ? r.instance : r)?.exports ?? {});
        for (const value of exports)
          if (value instanceof WebAssembly.Memory) (window.__wasmMemories ??= []).push(value);
      }, (e) => log.push({ name, ok: false, error: String(e) }));
      return result;
    };
  }
})();
)JS";
  }
  void windowCreated(const std::string& label, WebKitWebView*) override { say({{"event", "window"}, {"label", label}}); }
  void loadFinished(const std::string& label, const std::string& uri) override {
    say({{"event", "load"}, {"label", label}, {"uri", uri}});
  }
  void windowClosed(const std::string& label) override { say({{"event", "closed"}, {"label", label}}); }
};

GtkShell* shell = nullptr;

struct Pending {
  json id;
};

void evalDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    say({{"id", pending->id}, {"ok", false}, {"error", error ? error->message : "no value"}});
    if (error) g_error_free(error);
  } else {
    char* text = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    say({{"id", pending->id}, {"ok", true}, {"value", text ? json::parse(text, nullptr, false) : json(nullptr)}});
    g_free(text);
    g_object_unref(value);
  }
  delete pending;
}

void collectDone(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (reply) {
    say({{"id", pending->id}, {"ok", true}, {"value", nullptr}});
    g_object_unref(reply);
  } else {
    say({{"id", pending->id}, {"ok", false}, {"error", error ? error->message : "no reply"}});
  }
  if (error) g_error_free(error);
  delete pending;
}

void handle(const json& command) {
  const json id = command.value("id", json(nullptr));
  const std::string cmd = command.value("cmd", "");
  if (cmd == "eval") {
    WebKitWebView* view = shell->view(command.value("label", ""));
    if (!view) {
      say({{"id", id}, {"ok", false}, {"error", "no such window"}});
      return;
    }
    const std::string body = command.value("script", "");
    webkit_web_view_call_async_javascript_function(view, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                   nullptr, nullptr, nullptr, evalDone, new Pending{id});
  } else if (cmd == "geometry") {
    // Where a window's page starts on the screen, and the window's own size.
    GtkWindow* win = shell->window(command.value("label", ""));
    WebKitWebView* view = shell->view(command.value("label", ""));
    if (!win || !view || !gtk_widget_get_window(GTK_WIDGET(view))) {
      say({{"id", id}, {"ok", false}, {"error", "no such window"}});
      return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(view), &a);
    gtk_window_get_size(win, &width, &height);
    say({{"id", id}, {"ok", true}, {"value", {{"pageX", x + (gtk_widget_get_has_window(GTK_WIDGET(view)) ? 0 : a.x)},
                                             {"pageY", y + (gtk_widget_get_has_window(GTK_WIDGET(view)) ? 0 : a.y)},
                                             {"width", width}, {"height", height},
                                             {"title", gtk_window_get_title(win)}}}});
  } else if (cmd == "collect") {
    // A full garbage collection of the window's page, by the test extension.
    WebKitWebView* view = shell->view(command.value("label", ""));
    if (!view) {
      say({{"id", id}, {"ok", false}, {"error", "no such window"}});
      return;
    }
    webkit_web_view_send_message_to_page(view, webkit_user_message_new("velmora-test.collect", nullptr), nullptr,
                                         collectDone, new Pending{id});
  } else if (cmd == "windows") {
    say({{"id", id}, {"ok", true}, {"value", shell->windowLabels()}});
  } else if (cmd == "spare") {
    say({{"id", id}, {"ok", true}, {"value", shell->hasSpareView()}});
  } else if (cmd == "drop") {
    shell->deliverDroppedFiles(command.value("label", ""), command.value("paths", std::vector<std::string>{}),
                               command.value("x", 0.0), command.value("y", 0.0));
    say({{"id", id}, {"ok", true}, {"value", nullptr}});
  } else if (cmd == "printToFile") {
    shell->printWithoutDialogTo(command.value("path", ""), command.value("paper", "iso_a4"));
    say({{"id", id}, {"ok", true}, {"value", nullptr}});
  } else if (cmd == "quit") {
    say({{"id", id}, {"ok", true}, {"value", nullptr}});
    g_application_quit(g_application_get_default());
  } else {
    say({{"id", id}, {"ok", false}, {"error", "unknown command"}});
  }
}

gboolean onInput(GIOChannel* channel, GIOCondition condition, gpointer) {
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    g_application_quit(g_application_get_default());
    return G_SOURCE_REMOVE;
  }
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF) {
    g_application_quit(g_application_get_default());
    return G_SOURCE_REMOVE;
  }
  if (line) {
    const json command = json::parse(line, nullptr, false);
    g_free(line);
    if (command.is_object()) handle(command);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // The shipped program's command line (a file to import at start, --help, --version).
  const velmora::gtk::CommandLine line = velmora::gtk::parseCommandLine(argc, argv);
  if (line.exitStatus) return *line.exitStatus;
  Observer observer;
  return velmora::gtk::runDesktop(&observer, [](GtkShell& s) {
    shell = &s;
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
    say({{"event", "started"}, {"monotonic", g_get_monotonic_time()}});
  }, line.file);
}
