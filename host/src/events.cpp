/*
 * Keeps which window listens to which event and works out who receives an emitted one. listen
 * gives out the ids that unlisten takes and recipients returns, grouped by window. Event names and
 * window labels follow the same rule of characters and length.
 */
#include "velmora/host/events.hpp"

#include <string_view>

namespace velmora::host {

namespace {
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}
bool isName(std::string_view s) {
  if (s.empty() || s.size() > 256) return false;
  for (char c : s)
    if (!isNameChar(c)) return false;
  return true;
}
}  // namespace

bool isValidEventName(std::string_view name) { return isName(name); }
bool isValidWindowLabel(std::string_view label) { return isName(label); }

EventHub::ListenerId EventHub::listen(const std::string& window, const std::string& event,
                                      std::optional<std::string> target) {
  const ListenerId id = next_++;
  listeners_.emplace(id, Listener{window, event, std::move(target)});
  return id;
}

bool EventHub::unlisten(const std::string& window, ListenerId id) {
  const auto it = listeners_.find(id);
  // Another window's id is treated as unknown, so a window can remove only its own listeners.
  if (it == listeners_.end() || it->second.window != window) return false;
  listeners_.erase(it);
  return true;
}

void EventHub::removeWindow(const std::string& window) {
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.window == window; });
}

std::map<std::string, std::vector<EventHub::ListenerId>> EventHub::recipients(
    const std::string& event, const std::optional<std::string>& target) const {
  std::map<std::string, std::vector<ListenerId>> out;
  for (const auto& [id, l] : listeners_) {
    if (l.event != event) continue;
    // Skipped only if both sides name a target and they differ: an event for "main" reaches
    // listeners for "main" and those without a target.
    if (target && l.target && *l.target != *target) continue;
    out[l.window].push_back(id);
  }
  return out;
}

}  // namespace velmora::host
