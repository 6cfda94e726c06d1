#include "gtk_shell.hpp"

namespace velmora::gtk {

void GtkShell::installDropCapture(Window&) {}

void GtkShell::deliverDroppedFiles(const std::string&, const std::vector<std::string>&, double, double) {}

}  // namespace velmora::gtk
