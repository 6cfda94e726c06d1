/*
 * Checks the size chosen for the main window from the monitor's physical size and scale, then that
 * it is applied to the window labelled "main" through a fake shell.
 */
#include <gtest/gtest.h>

#include "fake_shell.hpp"
#include "velmora/host/window_fit.hpp"

namespace {

using velmora::host::LogicalSize;
using velmora::host::Monitor;

// The expected sizes follow from dividing by the scale, taking off 80 and 100, and clamping to
// 320–980 by 280–680. So 2560x1440 at 2 is 1280x720, giving 1200x620 and then 980x620; 360x300
// falls to the minimum in both directions.
TEST(FitMainWindowSize, Table) {
  struct Case {
    Monitor monitor;
    LogicalSize size;
  } cases[] = {
      {{1024, 768, 1}, {944, 668}},
      {{1280, 800, 1}, {980, 680}},
      {{2560, 1440, 2}, {980, 620}},
      {{360, 300, 1}, {320, 280}},
      {{1920, 1080, 1.5}, {980, 620}},
      {{3840, 2160, 2}, {980, 680}},
  };
  for (const auto& c : cases) {
    const auto got = velmora::host::fitMainWindowSize(c.monitor);
    EXPECT_EQ(got, c.size) << c.monitor.physicalWidth << "x" << c.monitor.physicalHeight << "@"
                           << c.monitor.scaleFactor << " gave " << got.width << "x" << got.height;
  }
}

TEST(FitMainWindow, SizesAndCentresMain) {
  FakeShell shell;
  shell.addWindow("main");
  shell.monitor = Monitor{1024, 768, 1};
  velmora::host::fitMainWindow(shell);
  EXPECT_EQ(shell.windows["main"].width, 944);
  EXPECT_EQ(shell.windows["main"].height, 668);
  EXPECT_TRUE(shell.windows["main"].centered);
}

// A monitor of 1024x768 would give a width of 944, so 980 shows that the window was left alone.
TEST(FitMainWindow, NoMonitorOrNoMainLeavesConfiguredSize) {
  FakeShell shell;
  shell.addWindow("main");
  shell.monitor.reset();
  velmora::host::fitMainWindow(shell);
  EXPECT_EQ(shell.windows["main"].width, 980);
  EXPECT_FALSE(shell.windows["main"].centered);

  FakeShell other;
  other.addWindow("rack-editor-1");
  other.monitor = Monitor{1024, 768, 1};
  velmora::host::fitMainWindow(other);
  EXPECT_EQ(other.windows["rack-editor-1"].width, 980);
}

}  // namespace
