/*
 * Converts devices and whole diagrams to JSON and back. On the way out each rack carries full
 * copies of its devices next to the complete device list. On the way in only the device list is
 * read, and makeDiagramData rebuilds racks and types from it, so edits to those parts of the JSON
 * have no effect. Fields that are missing or of the wrong kind become empty text or 0.
 */
#include <cmath>

#include "velmora/diagram.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

// Device texts from outside take the same control-character replacement as the reader's.
std::string textField(const Json& value, const char* name) {
  auto it = value.find(name);
  return it != value.end() && it->is_string() ? text::replaceControls(it->get<std::string>()) : std::string();
}

int numberField(const Json& value, const char* name) {
  auto it = value.find(name);
  if (it == value.end() || !it->is_number()) return 0;
  const double d = it->get<double>();
  // The range is tested before the cast because converting an out-of-range double to int is
  // undefined. 12.0 gives 12, while 12.5 and 3000000000 give 0.
  return std::isfinite(d) && std::floor(d) == d && std::abs(d) <= 2147483647.0 ? static_cast<int>(d) : 0;
}

}  // namespace

Json deviceToJson(const Device& d) {
  return Json{{"type", d.type},   {"name", d.name},   {"rack", d.rack},
              {"start", d.start}, {"end", d.end},     {"description", d.description},
              {"model", d.model}, {"serial", d.serial}, {"sourceRow", d.sourceRow}};
}

Device deviceFromJson(const Json& value) {
  Device d;
  // A non-object entry yields a default device instead of being skipped, so diagramDataFromJson
  // keeps the list's length and positions.
  if (!value.is_object()) return d;
  d.type = textField(value, "type");
  d.name = textField(value, "name");
  d.rack = textField(value, "rack");
  d.start = numberField(value, "start");
  d.end = numberField(value, "end");
  d.description = textField(value, "description");
  d.model = textField(value, "model");
  d.serial = textField(value, "serial");
  d.sourceRow = numberField(value, "sourceRow");
  return d;
}

Json diagramDataToJson(const DiagramData& data) {
  Json devices = Json::array();
  for (const auto& d : data.devices) devices.push_back(deviceToJson(d));
  Json racks = Json::array();
  for (const auto& rack : data.racks) {
    Json list = Json::array();
    for (const auto& d : data.devicesOf(rack)) list.push_back(deviceToJson(d));
    racks.push_back(Json{{"name", rack.name}, {"devices", std::move(list)}});
  }
  return Json{{"devices", std::move(devices)}, {"racks", std::move(racks)}, {"types", data.types}};
}

DiagramData diagramDataFromJson(const Json& value) {
  std::vector<Device> devices;
  if (value.is_object())
    if (auto it = value.find("devices"); it != value.end() && it->is_array())
      for (const auto& d : *it) devices.push_back(deviceFromJson(d));
  return makeDiagramData(std::move(devices));
}

}  // namespace velmora
