/*
 * Checks which shell operations a window may call, decided by matching its label against patterns.
 * The matcher is tested alone first, then the built-in permissions through allows, and last the
 * test that tells shell operations from other command names.
 */
#include <gtest/gtest.h>

#include "velmora/host/permissions.hpp"

namespace {

using velmora::host::labelMatches;
using velmora::host::windowPermissions;

// A star stands for zero or more characters, and the rest must match the whole label with the same
// case. In "a-x-b-x-c" the first star of "*-x-*" can take "a" and the last "b-x-c".
TEST(LabelMatches, Wildcards) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  } cases[] = {
      {"main", "main", true},         {"main", "main2", false},
      {"main", "Main", false},        {"rack-editor-*", "rack-editor-", true},
      {"rack-editor-*", "rack-editor-0b3c9a", true},
      {"rack-editor-*", "rack-editor", false},
      {"rack-editor-*", "xrack-editor-1", false},
      {"*-x-*", "a-x-b-x-c", true},   {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},        {"*", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(labelMatches(c.pattern, c.label), c.match) << c.pattern << " / " << c.label;
}

TEST(WindowPermissions, GrantByLabelPattern) {
  const auto& p = windowPermissions();
  // "rack-preview-" has nothing after its hyphen and is still granted, as a star may match
  // nothing.
  for (const char* label : {"main", "rack-editor-1f0e", "rack-preview-", "rack-preview-abc"}) {
    SCOPED_TRACE(label);
    for (const char* op : {"window.create", "window.setTitle", "dialog.save", "window.print", "event.emit", "event.emitTo",
                           "event.listen", "event.unlisten", "app.info", "window.innerSize"})
      EXPECT_TRUE(p.allows(label, op)) << op;
    // Refused even to the labels that hold the grants above.
    for (const char* op : {"dialog.message", "dialog.confirm", "dialog.ask", "dialog.open", "window.close",
                           "window.setSize", "window.setPosition", "window.hide", "window.setFocus",
                           "fs.readFile", "fs.writeFile", "opener.openUrl"})
      EXPECT_FALSE(p.allows(label, op)) << op;
  }
  // Near misses: "mainwindow" only begins with a granted label, and "rack-editor" lacks the final
  // hyphen.
  for (const char* label : {"other", "rack-settings", "mainwindow", "rack-editor"}) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(p.allows(label, "window.create"));
    EXPECT_FALSE(p.allows(label, "window.setTitle"));
    EXPECT_FALSE(p.allows(label, "event.listen"));
  }
}

TEST(WindowPermissions, CommandsAreNotShellOperations) {
  EXPECT_FALSE(velmora::host::isShellOperation("save_export"));
  EXPECT_FALSE(velmora::host::isShellOperation("open_download"));
  // Being a known operation is separate from being granted: the windows tested above are refused
  // this one.
  EXPECT_TRUE(velmora::host::isShellOperation("dialog.message"));
}

}  // namespace
