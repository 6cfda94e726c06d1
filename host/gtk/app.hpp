// Start-up of the desktop program on GTK.
#pragma once

#include "gtk_shell.hpp"

namespace velmora::gtk {

// Runs the program until its last window closes; the process exit status. A start-up
// failure is reported on standard error as "无法启动Velmora: <diagnostic>" with status 101.
// With `openFile`, the main window's page is handed that file once it has loaded.
int runDesktop(ShellObserver* observer = nullptr, std::function<void(GtkShell&)> started = {},
               const std::string& openFile = {});

}  // namespace velmora::gtk
