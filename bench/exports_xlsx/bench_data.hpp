// The benchmark's device list: 10,000 devices in 250 racks of 42 U, 40 per rack (39 of
// 1 U and one of 3 U at the top), eight types. The C peer makes the same list.
#pragma once

#include <string>
#include <vector>

#include "velmora/diagram.hpp"

namespace velmora::bench {

inline const char* const kTypes[8] = {"服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备", "PDU"};

inline DiagramData benchDiagram() {
  std::vector<Device> devices;
  devices.reserve(10000);
  int row = 2;
  for (int r = 0; r < 250; ++r)
    for (int j = 0; j < 40; ++j) {
      Device d;
      d.type = kTypes[(r + j) % 8];
      d.name = "dev-" + std::to_string(r) + "-" + std::to_string(j);
      d.rack = "R" + std::to_string(r + 1);
      d.start = j + 1;
      d.end = j == 39 ? 42 : j + 1;
      d.model = "Model-" + std::to_string(j % 7);
      d.serial = "SN" + std::to_string(r * 40 + j);
      d.sourceRow = row++;
      devices.push_back(std::move(d));
    }
  return makeDiagramData(std::move(devices));
}

}  // namespace velmora::bench
