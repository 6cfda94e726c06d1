// Files dragged onto a window from outside.
//
// WebKitGTK hands a page's drop handler no File objects for files dragged in from other
// programs (the page sees the drop, with an empty file list). So the shell takes file
// drops itself: when a drag that carries text/uri-list is dropped on a web view, the
// shell asks for the URI list, reads exactly the dropped local files and hands them to
// the page host (PageHost::filesDropped), which hands the first one to the page; the page
// dispatches a drop event with real File objects at the drop point (see
// frontend/src/shell/core.js). A page never names a path; it only receives the contents
// and base names of the files the user dropped.
#include "gtk_shell.hpp"

namespace velmora::gtk {

namespace {

constexpr const char* kPendingDropKey = "velmora-pending-drop";

struct PendingDrop {
  double x = 0, y = 0;
};

GdkAtom uriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offersUriList(GdkDragContext* context) {
  for (GList* l = gdk_drag_context_list_targets(context); l; l = l->next)
    if (GDK_POINTER_TO_ATOM(l->data) == uriListAtom()) return true;
  return false;
}

}  // namespace

gboolean GtkShell::onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  // Only drags from other programs: a drag that starts inside this one (a page element
  // whose drag data names file:// addresses) stays with WebKit, which hands the page
  // nothing but those texts.
  if (gtk_drag_get_source_widget(context) != nullptr) return FALSE;
  if (!offersUriList(context)) return FALSE;
  g_object_set_data_full(G_OBJECT(context), kPendingDropKey,
                         new PendingDrop{static_cast<double>(x), static_cast<double>(y)},
                         [](gpointer p) { delete static_cast<PendingDrop*>(p); });
  gtk_drag_get_data(widget, context, uriListAtom(), time);
  return TRUE;
}

void GtkShell::onDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                                  guint, guint time, gpointer user) {
  auto* pending = static_cast<PendingDrop*>(g_object_get_data(G_OBJECT(context), kPendingDropKey));
  if (!pending) return;  // WebKit's own request while the drag moves
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto* win = static_cast<Window*>(user);
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    // The page takes the first file only, so only the first address is looked at.
    if (*uris) {
      if (gchar* path = g_filename_from_uri(*uris, nullptr, nullptr)) {  // local files only
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  const double x = pending->x, y = pending->y;
  g_object_set_data(G_OBJECT(context), kPendingDropKey, nullptr);
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (!paths.empty()) win->shell->deliverDroppedFiles(win->label, paths, x, y);
}

void GtkShell::installDropCapture(Window& w) {
  // Connected before WebKit's own handlers run (they are RUN_LAST class closures);
  // returning TRUE from drag-drop ends the emission, so WebKit never sees a file drop.
  g_signal_connect(w.view, "drag-drop", G_CALLBACK(&GtkShell::onDragDrop), &w);
  g_signal_connect(w.view, "drag-data-received", G_CALLBACK(&GtkShell::onDragDataReceived), &w);
}

void GtkShell::deliverDroppedFiles(const std::string& label, const std::vector<std::string>& paths, double x,
                                   double y) {
  WebKitWebView* v = view(label);
  const char* uri = v ? webkit_web_view_get_uri(v) : nullptr;
  if (uri) host_.filesDropped(label, uri, paths, x, y);
}

}  // namespace velmora::gtk
