// The benchmark's device list: 10,000 rows of the eight standard columns, the same
// content the peers write and read (see make_input.py).
#pragma once

#include <string>

namespace bench_devices {

inline const char* kHeadings[] = {"设备类型", "设备名称", "机柜名称", "开始U位", "结束U位", "型号", "序列号", "设备说明"};
inline const char* kTypes[] = {"服务器", "存储设备", "网络设备", "安全设备", "小型机", "台式机", "其他设备"};
constexpr int kRows = 10000;

inline std::string name(int i) { return "device-" + std::to_string(i); }
inline std::string rack(int i) { return "R" + std::to_string(i / 20 + 1); }
inline int start(int i) { return (i % 20) * 2 + 1; }
inline int end(int i) { return (i % 20) * 2 + 2; }
inline std::string model(int i) { return "Model " + std::to_string(i % 37); }
inline std::string serial(int i) { return "SN" + std::to_string(100000 + i); }
inline std::string description(int i) { return "Description of device " + std::to_string(i) + " in the rack"; }

}  // namespace bench_devices
