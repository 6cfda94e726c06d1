// The benchmark device list: `racks` racks of 42 U, each with twelve devices of five
// types (1 U to 4 U, one to three label lines), the same list as fixture.mjs builds.
#pragma once

#include <string>
#include <vector>

#include "velmora/diagram.hpp"

namespace velmora::bench {

inline DiagramData benchDiagram(int racks) {
  static const char* types[] = {"服务器", "网络设备", "存储设备", "Voice Device", "安全设备"};
  std::vector<Device> devices;
  int row = 2;
  for (int r = 0; r < racks; ++r) {
    int u = 1;
    for (int i = 0; i < 12; ++i) {
      const int size = 1 + (i + r) % 4;
      if (u + size - 1 > 42) break;
      Device d;
      d.type = types[(i + r) % 5];
      d.name = "R" + std::to_string(r + 1) + "-host-" + std::to_string(i + 1);
      d.rack = "Rack " + std::to_string(r + 1);
      d.start = u;
      d.end = u + size - 1;
      d.model = i % 2 ? "PowerEdge R760" : "";
      d.serial = i % 3 ? "SN" + std::to_string(100000 + r * 12 + i) : "";
      d.description = i % 4 == 0 ? "production database node" : "";
      d.sourceRow = row++;
      devices.push_back(d);
      u += size + 1;
    }
  }
  return makeDiagramData(std::move(devices));
}

}  // namespace velmora::bench
