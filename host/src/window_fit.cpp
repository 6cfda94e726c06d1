/*
 * Sizes the main window to fit its monitor and centers it, doing nothing when the window or a
 * usable monitor size is missing.
 */
#include "velmora/host/window_fit.hpp"

#include <algorithm>

namespace velmora::host {

LogicalSize fitMainWindowSize(const Monitor& monitor) {
  const double scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const double availableWidth = monitor.physicalWidth / scale;
  const double availableHeight = monitor.physicalHeight / scale;
  // The minimum is applied before the preferred size caps the result. A 2560 x 1600 monitor at
  // scale 2 is 1280 x 800 logical, leaving 1200 x 700 to be limited.
  return {std::min(std::max(availableWidth - 80, kMainWindowMinimum.width), kMainWindowSize.width),
          std::min(std::max(availableHeight - 100, kMainWindowMinimum.height), kMainWindowSize.height)};
}

void fitMainWindow(ShellBackend& shell) {
  const std::string label = "main";
  const auto labels = shell.windowLabels();
  if (std::find(labels.begin(), labels.end(), label) == labels.end()) return;
  const auto monitor = shell.monitorOf(label);
  if (!monitor || monitor->physicalWidth <= 0 || monitor->physicalHeight <= 0) return;
  const LogicalSize size = fitMainWindowSize(*monitor);
  shell.setInnerSize(label, size.width, size.height);  // failures are ignored
  shell.centerOnMonitor(label);
}

}  // namespace velmora::host
