// The diagram data as it crosses from the pages into the core: packDiagram in the facade
// (wasm/velmora.js) packs a DiagramData into one text, unpackDiagram reads it back. Shared
// by the bindings of every export that takes a DiagramData.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"

namespace velmora::wasm {

// A DiagramData packed by the facade into one text: its fields separated by NUL (device
// texts come from cells, which cannot hold NUL). Layout: the device count, then nine
// fields per device (type, name, rack, start, end, description, model, serial,
// sourceRow); the rack count, then per rack its name, its device count and its devices'
// nine fields each; the type count and the types. One text crosses the
// boundary far faster than property reads or JSON parsing in WebAssembly.
class PackedFields {
 public:
  explicit PackedFields(std::string_view text) : text_(text) {}
  std::string_view next() {
    if (pos_ > text_.size()) throw std::invalid_argument("diagram data is cut short");
    const std::size_t end = std::min(text_.find('\0', pos_), text_.size());
    std::string_view field = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return field;
  }
  std::size_t count() {
    const std::string_view field = next();
    std::size_t value = 0;
    const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A count can never exceed the fields left in the text.
    if (ec != std::errc() || ptr != field.data() + field.size() || value > text_.size() - std::min(pos_, text_.size()))
      throw std::invalid_argument("diagram data is malformed");
    return value;
  }
  int number() {
    const std::string_view field = next();
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

inline void unpackDevices(PackedFields& fields, std::vector<velmora::Device>& devices) {
  devices.resize(fields.count());
  for (velmora::Device& d : devices) {
    d.type = fields.next();
    d.name = fields.next();
    d.rack = fields.next();
    d.start = fields.number();
    d.end = fields.number();
    d.description = fields.next();
    d.model = fields.next();
    d.serial = fields.next();
    d.sourceRow = fields.number();
  }
}

inline velmora::DiagramData unpackDiagram(const std::string& packed) {
  PackedFields fields(packed);
  velmora::DiagramData data;
  unpackDevices(fields, data.devices);
  data.racks.resize(fields.count());
  for (velmora::Rack& rack : data.racks) {
    rack.name = fields.next();
    unpackDevices(fields, rack.devices);
  }
  data.types.resize(fields.count());
  for (std::string& type : data.types) type = fields.next();
  return data;
}

}  // namespace velmora::wasm
