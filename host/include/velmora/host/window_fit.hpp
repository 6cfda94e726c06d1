// Fitting the main window to the monitor it opens on.
#pragma once

#include "velmora/host/shell.hpp"

namespace velmora::host {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// The main window's configured size and bounds.
inline constexpr LogicalSize kMainWindowSize{980, 680};
inline constexpr LogicalSize kMainWindowMinimum{320, 280};

// min(max(available − 80, 320), 980) × min(max(available − 100, 280), 680), the
// available size being the monitor's whole area in logical pixels.
LogicalSize fitMainWindowSize(const Monitor& monitor);

// The start-up hook: sizes the window labelled "main" for its monitor and centres it.
// Does nothing without such a window or monitor; failures of the requests are ignored.
void fitMainWindow(ShellBackend& shell);

}  // namespace velmora::host
