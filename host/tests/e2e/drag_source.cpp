// Test helper: drags files from outside onto a point of the screen, as a user dragging
// them from a file manager would. It shows a small window that offers the files as
// text/uri-list, then moves the real pointer with XTest: press on its own window, move to
// the target, release.
//
//   velmora_drag_source <target-x> <target-y> <file>...
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Drag {
  Display* display = nullptr;
  int targetX = 0, targetY = 0;
  int step = 0;
  std::vector<std::string> uris;
  GtkWidget* window = nullptr;
};

void motion(Drag& d, int x, int y) {
  XTestFakeMotionEvent(d.display, -1, x, y, CurrentTime);
  XFlush(d.display);
}

// Source window at (10,10), 80×80: press at its centre, travel, hover, release.
gboolean tick(gpointer data) {
  auto& d = *static_cast<Drag*>(data);
  const int sx = 50, sy = 50, steps = 30;
  const int s = d.step++;
  if (s == 0) {
    motion(d, sx, sy);
  } else if (s == 1) {
    XTestFakeButtonEvent(d.display, 1, True, CurrentTime);
    XFlush(d.display);
  } else if (s < 2 + steps) {
    const int k = s - 1;
    motion(d, sx + (d.targetX - sx) * k / steps, sy + (d.targetY - sy) * k / steps);
  } else if (s < 2 + steps + 10) {
    motion(d, d.targetX + (s % 2), d.targetY);  // hover so the target answers
  } else if (s == 2 + steps + 10) {
    XTestFakeButtonEvent(d.display, 1, False, CurrentTime);
    XFlush(d.display);
  } else if (s > 2 + steps + 40) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void onDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
  auto& d = *static_cast<Drag*>(data);
  std::vector<gchar*> uris;
  for (auto& u : d.uris) uris.push_back(u.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: velmora_drag_source <x> <y> <file>...\n");
    return 2;
  }
  Drag d;
  d.targetX = std::atoi(argv[1]);
  d.targetY = std::atoi(argv[2]);
  for (int i = 3; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    d.uris.emplace_back(uri);
    g_free(uri);
  }
  d.display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());

  d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(d.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(d.window), 80, 80);
  gtk_window_move(GTK_WINDOW(d.window), 10, 10);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(d.window, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(d.window, "drag-data-get", G_CALLBACK(onDragDataGet), &d);
  gtk_widget_show_all(d.window);
  g_timeout_add(500, [](gpointer data) -> gboolean {
    g_timeout_add(30, tick, data);
    return G_SOURCE_REMOVE;
  }, &d);
  gtk_main();
  return 0;
}
