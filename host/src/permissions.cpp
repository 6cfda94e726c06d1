/*
 * Decides which shell operations a window may use, going by its label. windowPermissions holds one
 * grant, made of label patterns and the default and extra operations; WindowPermissions::allows
 * searches the grants and refuses what none of them names. isShellOperation also knows the refused
 * names, so a caller can tell a forbidden operation from one that does not exist.
 */
#include "velmora/host/permissions.hpp"

#include <algorithm>
#include <array>

namespace velmora::host {

// "rack-editor-*" matches "rack-editor-1" and also "rack-editor-", as a "*" may stand for no
// characters. A pattern without "*" must equal the label.
bool labelMatches(std::string_view pattern, std::string_view label) {
  // Iterative wildcard match with backtracking to the last "*".
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // A mismatch after a "*" lets that "*" take one more character and retries the rest of the
      // pattern from there.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool WindowPermissions::allows(std::string_view label, std::string_view operation) const {
  for (const auto& grant : grants_) {
    const bool windowMatches = std::any_of(grant.windowPatterns.begin(), grant.windowPatterns.end(),
                                           [&](const std::string& p) { return labelMatches(p, label); });
    if (windowMatches &&
        std::find(grant.operations.begin(), grant.operations.end(), operation) != grant.operations.end())
      return true;
  }
  return false;
}

namespace {

// Queries and inert utilities every granted window has.
constexpr std::array<std::string_view, 10> kDefaultOperations{
    "app.info",          "window.title",   "window.innerSize", "window.scaleFactor",
    "window.currentMonitor", "window.list", "event.emit",      "event.emitTo",
    "event.listen",      "event.unlisten",
};
// Granted beyond the defaults.
constexpr std::array<std::string_view, 4> kExtraOperations{
    "window.create", "window.setTitle", "dialog.save", "window.print",
};
// Known to the shell, granted to no window.
constexpr std::array<std::string_view, 16> kRefusedOperations{
    "dialog.open",    "dialog.message",   "dialog.ask",        "dialog.confirm",
    "window.close",   "window.setSize",   "window.setPosition", "window.hide",
    "window.show",    "window.setFocus",  "window.minimize",   "window.maximize",
    "fs.readFile",    "fs.writeFile",     "opener.openUrl",    "webview.navigate",
};

const std::vector<std::string_view>& allOperations() {
  // The views point at string literals and the vector is not changed after this first call, so
  // spans handed out by shellOperations stay valid.
  static const std::vector<std::string_view> all = [] {
    std::vector<std::string_view> v;
    v.insert(v.end(), kDefaultOperations.begin(), kDefaultOperations.end());
    v.insert(v.end(), kExtraOperations.begin(), kExtraOperations.end());
    v.insert(v.end(), kRefusedOperations.begin(), kRefusedOperations.end());
    return v;
  }();
  return all;
}

}  // namespace

std::span<const std::string_view> shellOperations() { return allOperations(); }

bool isShellOperation(std::string_view operation) {
  const auto& all = allOperations();
  return std::find(all.begin(), all.end(), operation) != all.end();
}

const WindowPermissions& windowPermissions() {
  static const WindowPermissions permissions{[] {
    Grant grant;
    // A label outside these patterns, such as "stray", is granted nothing, not even the defaults.
    grant.windowPatterns = {"main", "rack-editor-*", "rack-preview-*"};
    for (auto op : kDefaultOperations) grant.operations.emplace_back(op);
    for (auto op : kExtraOperations) grant.operations.emplace_back(op);
    return std::vector<Grant>{grant};
  }()};
  return permissions;
}

}  // namespace velmora::host
