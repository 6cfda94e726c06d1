// The validated device list and the error that carries user-facing issue lists.
#pragma once

#include <cstddef>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include "velmora/json.hpp"

namespace velmora {

// The failure of an operation that refused user input. `issues` holds every problem
// found, each already translated, in the order found.
class InputError : public std::exception {
 public:
  explicit InputError(std::vector<std::string> issues);
  // The first issue, or "导入文件有误" when there is none.
  const char* what() const noexcept override;
  const std::vector<std::string>& issues() const noexcept { return issues_; }

 private:
  std::vector<std::string> issues_;
  std::string message_;
};

// One validated device row.
struct Device {
  std::string type;         // as written (trimmed), not canonicalized
  std::string name;         // trimmed
  std::string rack;         // trimmed; identifies the rack by exact text
  int start = 0;            // lowest occupied U, 1 ≤ start ≤ end
  int end = 0;              // highest occupied U, end ≤ maxU
  std::string description;  // may be empty
  std::string model;        // may be empty
  std::string serial;       // may be empty
  int sourceRow = 0;        // row number in the sheet (the heading row is 1)

  bool operator==(const Device&) const = default;
};

// One rack: its name and where its devices are in the list (see DiagramData::devicesOf),
// so a list holds each device once however it is reached.
struct Rack {
  std::string name;
  std::vector<std::size_t> deviceIndexes;  // by end U, high to low

  bool operator==(const Rack&) const = default;
};

class RackDevices;

struct DiagramData {
  std::vector<Device> devices;     // sheet row order
  std::vector<Rack> racks;         // order of first appearance
  std::vector<std::string> types;  // distinct type texts, order of first appearance
  // Devices a rack holds that `devices` does not: only data put together outside the core
  // (the pages' own lists) can have them. A rack's index devices.size() + i names the i-th.
  std::vector<Device> rackOnlyDevices;

  // The device at a rack's index.
  const Device& device(std::size_t index) const {
    return index < devices.size() ? devices[index] : rackOnlyDevices[index - devices.size()];
  }
  // A rack's devices, by end U, high to low.
  RackDevices devicesOf(const Rack& rack) const;

  bool operator==(const DiagramData&) const = default;
};

// A rack's devices as the list's own records: iterating yields `const Device&`. Valid
// while the data and the rack it was made from are.
class RackDevices {
 public:
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::forward_iterator_tag;
    using value_type = Device;
    using difference_type = std::ptrdiff_t;
    using pointer = const Device*;
    using reference = const Device&;

    iterator() = default;
    iterator(const DiagramData* data, const std::size_t* at) : data_(data), at_(at) {}
    const Device& operator*() const { return data_->device(*at_); }
    const Device* operator->() const { return &**this; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const DiagramData* data_ = nullptr;
    const std::size_t* at_ = nullptr;
  };

  RackDevices(const DiagramData& data, const Rack& rack) : data_(&data), indexes_(&rack.deviceIndexes) {}
  iterator begin() const { return {data_, indexes_->data()}; }
  iterator end() const { return {data_, indexes_->data() + indexes_->size()}; }
  std::size_t size() const { return indexes_->size(); }
  bool empty() const { return indexes_->empty(); }
  const Device& operator[](std::size_t i) const { return data_->device((*indexes_)[i]); }

 private:
  const DiagramData* data_;
  const std::vector<std::size_t>* indexes_;
};

inline RackDevices DiagramData::devicesOf(const Rack& rack) const { return {*this, rack}; }

// Builds racks and types from devices in sheet order.
DiagramData makeDiagramData(std::vector<Device> devices);

// A device as a JSON object with its nine fields in order (type, name, rack, start, end,
// description, model, serial, sourceRow), and back. Reading is lenient: a missing or
// mistyped text field reads as empty text, a missing or non-integer number as 0.
Json deviceToJson(const Device& device);
Device deviceFromJson(const Json& value);
// {"devices": [...], "racks": [{"name", "devices"}], "types": [...]}, and back (racks and
// types are derived again from the devices).
Json diagramDataToJson(const DiagramData& data);
DiagramData diagramDataFromJson(const Json& value);

}  // namespace velmora
