#include "velmora/diagram.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <string_view>

namespace velmora {

InputError::InputError(std::vector<std::string> issues)
    : issues_(std::move(issues)), message_(issues_.empty() ? "导入文件有误" : issues_.front()) {}

const char* InputError::what() const noexcept { return message_.c_str(); }

DiagramData makeDiagramData(std::vector<Device> devices) {
  DiagramData data;
  std::unordered_map<std::string_view, std::size_t> rackIndex;
  std::unordered_set<std::string_view> seenTypes;
  std::vector<std::size_t> rackOf(devices.size());  // each device's rack
  std::vector<std::size_t> counts;                  // each rack's devices
  // A list mostly runs through one rack after another, and neighbours often share a type.
  const std::string* lastRack = nullptr;
  const std::string* lastType = nullptr;
  std::size_t last = 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    if (!lastRack || *lastRack != d.rack) {
      auto [it, fresh] = rackIndex.try_emplace(d.rack, counts.size());
      if (fresh) {
        counts.push_back(0);
        data.racks.push_back(Rack{d.rack, {}});
      }
      lastRack = &d.rack;
      last = it->second;
    }
    rackOf[i] = last;
    ++counts[last];
    if (!lastType || *lastType != d.type) {
      if (seenTypes.insert(d.type).second) data.types.push_back(d.type);
      lastType = &d.type;
    }
  }
  // Each rack's devices from the top down (stable for equal ends), each list allocated once.
  for (std::size_t r = 0; r < data.racks.size(); ++r) data.racks[r].deviceIndexes.reserve(counts[r]);
  for (std::size_t i = 0; i < devices.size(); ++i) data.racks[rackOf[i]].deviceIndexes.push_back(i);
  for (Rack& rack : data.racks)
    std::stable_sort(rack.deviceIndexes.begin(), rack.deviceIndexes.end(),
                     [&devices](std::size_t a, std::size_t b) { return devices[a].end > devices[b].end; });
  data.devices = std::move(devices);
  return data;
}

}  // namespace velmora
