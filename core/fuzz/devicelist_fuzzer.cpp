// The device-list reader and the table form on arbitrary bytes (seed: the reader's and
// the device-list tests' workbooks). Run with an RSS limit, so that an input whose
// output explodes (a table thousands of columns wide, say) is a finding like a crash.
#include <cstddef>
#include <cstdint>
#include <span>

#include "velmora/device_table.hpp"
#include "velmora/devicelist.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::span<const std::uint8_t> bytes(data, size);
  static const Settings settings = defaultSettings();
  try {
    const DiagramData list = readDeviceList(bytes, settings);
    if (list.devices.size() > maxDeviceRows) __builtin_trap();
  } catch (const InputError&) {
  }
  try {
    const DeviceTable table = readDeviceTable(bytes, "en");
    if (table.headers.empty() || table.headers.size() > maxTableColumns || table.rows.size() > maxTableRows)
      __builtin_trap();
    for (const auto& row : table.rows)
      if (row.size() != table.headers.size()) __builtin_trap();
  } catch (const InputError&) {
  }
  return 0;
}
