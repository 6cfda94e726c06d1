#include "app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "icon.hpp"
#include "velmora/host/window_fit.hpp"
#include "velmora/product.hpp"

namespace velmora::gtk {

namespace {

int startupFailure(const std::string& diagnostic) {
  std::fprintf(stderr, "无法启动%s: %s\n", std::string(product::name).c_str(), diagnostic.c_str());
  return 101;
}

// Whether this user can open a DRM render node, the device through which a graphics
// processor draws.
bool renderNodeUsable() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// WebKitGTK paints its layers with the graphics processor wherever OpenGL works; without
// one, that OpenGL is Mesa's software renderer, and the painting runs on each page's main
// thread, where a 250-rack diagram took 0.4–1.3 s to paint after a fit. Its own processor
// painting runs on worker threads and took 0.1–0.2 s there. So where no graphics
// processor can be reached (no render node this user may open, or Mesa told to draw in
// software), the pages are painted on the processor. A choice already in the environment
// stands. Before any web process starts: they read it once, at their start.
void choosePainting() {
  if (g_getenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING")) return;
  const char* software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  const bool softwareOpenGL = software && *software && std::string(software) != "0";
  if (renderNodeUsable() && !softwareOpenGL) return;
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

// The main window as the program configures it.
host::WindowOptions mainWindowOptions() {
  host::WindowOptions o;
  o.label = "main";
  o.url = std::string(host::kPageOrigin) + "/index.html";
  o.title = std::string(product::name);
  o.width = host::kMainWindowSize.width;
  o.height = host::kMainWindowSize.height;
  o.minWidth = host::kMainWindowMinimum.width;
  o.minHeight = host::kMainWindowMinimum.height;
  o.resizable = true;
  o.center = true;
  return o;
}

WebKitWebView* activeView(GtkApplication* app) {
  GtkWindow* win = gtk_application_get_active_window(app);
  return win ? static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(win), "velmora-view")) : nullptr;
}

void editingAction(GSimpleAction* action, GVariant*, gpointer app) {
  if (WebKitWebView* view = activeView(GTK_APPLICATION(app))) {
    const char* name = g_action_get_name(G_ACTION(action));
    const char* command = g_str_equal(name, "undo")        ? WEBKIT_EDITING_COMMAND_UNDO
                          : g_str_equal(name, "redo")      ? WEBKIT_EDITING_COMMAND_REDO
                          : g_str_equal(name, "cut")       ? WEBKIT_EDITING_COMMAND_CUT
                          : g_str_equal(name, "copy")      ? WEBKIT_EDITING_COMMAND_COPY
                          : g_str_equal(name, "paste")     ? WEBKIT_EDITING_COMMAND_PASTE
                                                           : WEBKIT_EDITING_COMMAND_SELECT_ALL;
    webkit_web_view_execute_editing_command(view, command);
  }
}

void windowAction(GSimpleAction* action, GVariant*, gpointer app) {
  GtkWindow* win = gtk_application_get_active_window(GTK_APPLICATION(app));
  const char* name = g_action_get_name(G_ACTION(action));
  if (g_str_equal(name, "quit")) {
    for (GList* l = gtk_application_get_windows(GTK_APPLICATION(app)); l;) {
      GList* next = l->next;
      gtk_window_close(GTK_WINDOW(l->data));
      l = next;
    }
    return;
  }
  if (!win) return;
  if (g_str_equal(name, "about")) {
    gtk_show_about_dialog(win, "program-name", std::string(product::name).c_str(), "version",
                          std::string(product::version).c_str(), "logo-icon-name", nullptr, nullptr);
  } else if (g_str_equal(name, "close")) {
    gtk_window_close(win);
  } else if (g_str_equal(name, "minimize")) {
    gtk_window_iconify(win);
  } else if (g_str_equal(name, "maximize")) {
    if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win); else gtk_window_maximize(win);
  } else if (g_str_equal(name, "fullscreen")) {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(win));
    if (gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_unfullscreen(win);
    else gtk_window_fullscreen(win);
  }
}

// The shell's standard application menu; the program adds no menu of its own.
void installStandardMenu(GtkApplication* app) {
  static const GActionEntry editing[] = {
      {"undo", editingAction, nullptr, nullptr, nullptr, {}}, {"redo", editingAction, nullptr, nullptr, nullptr, {}},
      {"cut", editingAction, nullptr, nullptr, nullptr, {}},  {"copy", editingAction, nullptr, nullptr, nullptr, {}},
      {"paste", editingAction, nullptr, nullptr, nullptr, {}},
      {"select-all", editingAction, nullptr, nullptr, nullptr, {}},
  };
  static const GActionEntry windows[] = {
      {"about", windowAction, nullptr, nullptr, nullptr, {}},    {"quit", windowAction, nullptr, nullptr, nullptr, {}},
      {"close", windowAction, nullptr, nullptr, nullptr, {}},    {"minimize", windowAction, nullptr, nullptr, nullptr, {}},
      {"maximize", windowAction, nullptr, nullptr, nullptr, {}},
      {"fullscreen", windowAction, nullptr, nullptr, nullptr, {}},
  };
  g_action_map_add_action_entries(G_ACTION_MAP(app), editing, G_N_ELEMENTS(editing), app);
  g_action_map_add_action_entries(G_ACTION_MAP(app), windows, G_N_ELEMENTS(windows), app);
  const char* const quit[] = {"<Primary>q", nullptr};
  const char* const close[] = {"<Primary>w", nullptr};
  const char* const fullscreen[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quit);
  gtk_application_set_accels_for_action(app, "app.close", close);
  gtk_application_set_accels_for_action(app, "app.fullscreen", fullscreen);

  GMenu* bar = g_menu_new();
  auto section = [](std::initializer_list<std::pair<const char*, const char*>> items) {
    GMenu* menu = g_menu_new();
    for (const auto& [label, action] : items) g_menu_append(menu, label, action);
    return menu;
  };
  auto submenu = [&](const char* title, GMenu* menu) {
    g_menu_append_submenu(bar, title, G_MENU_MODEL(menu));
    g_object_unref(menu);
  };
  const std::string about = "About " + std::string(product::name);
  submenu(std::string(product::name).c_str(), section({{about.c_str(), "app.about"}, {"Quit", "app.quit"}}));
  submenu("Edit", section({{"Undo", "app.undo"}, {"Redo", "app.redo"}, {"Cut", "app.cut"}, {"Copy", "app.copy"},
                           {"Paste", "app.paste"}, {"Select All", "app.select-all"}}));
  submenu("View", section({{"Toggle Full Screen", "app.fullscreen"}}));
  submenu("Window", section({{"Minimize", "app.minimize"}, {"Maximize", "app.maximize"},
                             {"Close Window", "app.close"}}));
  gtk_application_set_menubar(app, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

// The default window icon, 512 × 512 RGBA, drawn once at start.
GdkPixbuf* makeDefaultIcon() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
  cairo_t* cr = cairo_create(surface);
  drawIcon(cr, kIconSize);
  cairo_destroy(cr);
  GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, kIconSize, kIconSize);
  cairo_surface_destroy(surface);
  return icon;
}

struct Run {
  GtkShell* shell;
  std::function<void(GtkShell&)> started;
  std::string openFile;
  int status = 0;
};

}  // namespace

int runDesktop(ShellObserver* observer, std::function<void(GtkShell&)> started, const std::string& openFile) {
  // Before GTK starts: Web Storage and settings are kept under the identifier.
  g_set_prgname(std::string(product::identifier).c_str());
  g_set_application_name(std::string(product::name).c_str());

  // Configuration: the embedded front end must hold a readable main page.
  const host::PageService pages(host::embeddedFiles);
  const host::EmbeddedFile* index = pages.find("/index.html");
  if (!index || !host::decompress(*index)) return startupFailure("the embedded front end has no readable index.html");

  choosePainting();
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return startupFailure(std::string("cannot open display: ") + (display ? display : "(DISPLAY not set)"));
  }
  // The windows' class is the identifier too (GTK's start would capitalise it), as the
  // desktop entry's StartupWMClass names it.
  gdk_set_program_class(std::string(product::identifier).c_str());

  if (GdkPixbuf* icon = makeDefaultIcon()) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  GtkApplication* app = gtk_application_new(std::string(product::identifier).c_str(), G_APPLICATION_NON_UNIQUE);
  GtkShell shell(app, host::embeddedFiles, observer);
  shell.registerPageScheme();  // once, on the default context, before any view
  if (auto error = shell.compileNetworkFilter()) return startupFailure(*error);
  Run run{&shell, std::move(started), openFile};

  g_signal_connect(app, "startup", G_CALLBACK(+[](GApplication* a, gpointer) { installStandardMenu(GTK_APPLICATION(a)); }),
                   nullptr);
  g_signal_connect(app, "activate", G_CALLBACK(+[](GApplication* a, gpointer data) {
                     auto* r = static_cast<Run*>(data);
                     if (!r->shell->windowLabels().empty()) return;  // activated again
                     if (auto error = r->shell->createWindow(mainWindowOptions())) {
                       std::fprintf(stderr, "velmora-desktop: the main window could not be created: %s\n",
                                    error->c_str());
                       r->status = 1;
                       g_application_quit(a);
                       return;
                     }
                     if (!r->openFile.empty()) r->shell->openWhenLoaded("main", r->openFile);
                     host::fitMainWindow(*r->shell);
                     if (r->started) r->started(*r->shell);
                   }),
                   &run);
  const int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_object_unref(app);
  return run.status != 0 ? run.status : status;
}

}  // namespace velmora::gtk
