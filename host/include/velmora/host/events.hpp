// Listener bookkeeping of the event facility between windows.
//
// A listener belongs to one window and one event name, and either takes events for any
// target or only events addressed to one window label. An event sent to every window
// reaches every listener of its name; an event addressed to a label reaches the
// listeners of its name that take any target or exactly that label.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::host {

class EventHub {
 public:
  using ListenerId = std::uint64_t;

  ListenerId listen(const std::string& window, const std::string& event, std::optional<std::string> target);
  // Removes a listener of that window; false when it has no such listener.
  bool unlisten(const std::string& window, ListenerId id);
  // Forgets every listener of a window (closed, or its page reloaded).
  void removeWindow(const std::string& window);

  // Listener ids to notify, grouped by window; `target` is nullopt for an event sent to
  // every window.
  std::map<std::string, std::vector<ListenerId>> recipients(const std::string& event,
                                                            const std::optional<std::string>& target) const;

 private:
  struct Listener {
    std::string window;
    std::string event;
    std::optional<std::string> target;
  };
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_ = 1;
};

// Event names and window labels: non-empty, made of ASCII letters, digits, "-", "/",
// ":" and "_".
bool isValidEventName(std::string_view name);
bool isValidWindowLabel(std::string_view label);

}  // namespace velmora::host
