// The benchmark device list, as the pages hold it; the same list as fixture.hpp builds.
export function benchDiagram(racks) {
  const types = ['服务器', '网络设备', '存储设备', 'Voice Device', '安全设备'];
  const devices = [];
  let row = 2;
  for (let r = 0; r < racks; r++) {
    let u = 1;
    for (let i = 0; i < 12; i++) {
      const size = 1 + ((i + r) % 4);
      if (u + size - 1 > 42) break;
      devices.push({
        type: types[(i + r) % 5], name: `R${r + 1}-host-${i + 1}`, rack: `Rack ${r + 1}`,
        start: u, end: u + size - 1,
        description: i % 4 === 0 ? 'production database node' : '',
        model: i % 2 ? 'PowerEdge R760' : '', serial: i % 3 ? `SN${100000 + r * 12 + i}` : '',
        sourceRow: row++,
      });
      u += size + 1;
    }
  }
  const rackList = [];
  const typeList = [];
  for (const d of devices) {
    let rack = rackList.find((x) => x.name === d.rack);
    if (!rack) rackList.push((rack = { name: d.rack, devices: [] }));
    rack.devices.push(d);
    if (!typeList.includes(d.type)) typeList.push(d.type);
  }
  for (const rack of rackList) rack.devices.sort((a, b) => b.end - a.end);
  return { devices, racks: rackList, types: typeList };
}

export const defaultSettings = {
  maxU: 42, perRow: 5, colors: {}, customTypes: [], language: 'zh-CN', descriptionMode: 'inside', showRackStats: true,
};
