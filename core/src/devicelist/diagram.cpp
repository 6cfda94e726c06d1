#include "velmora/diagram.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

InputError::InputError(std::vector<std::string> issues)
    : issues_(std::move(issues)), message_(issues_.empty() ? "导入文件有误" : issues_.front()) {}

const char* InputError::what() const noexcept { return message_.c_str(); }

DiagramData makeDiagramData(std::vector<Device> devices) {
  DiagramData data;
  std::unordered_map<std::string, std::size_t> rackIndex;
  std::unordered_set<std::string> seenTypes;
  for (const auto& d : devices) {
    auto [it, fresh] = rackIndex.try_emplace(d.rack, data.racks.size());
    if (fresh) data.racks.push_back(Rack{d.rack, {}});
    data.racks[it->second].devices.push_back(d);
    if (seenTypes.insert(d.type).second) data.types.push_back(d.type);
  }
  for (auto& rack : data.racks)
    std::stable_sort(rack.devices.begin(), rack.devices.end(),
                     [](const Device& a, const Device& b) { return a.end > b.end; });
  data.devices = std::move(devices);
  return data;
}

}  // namespace velmora
