// The validated device list and the error that carries user-facing issue lists.
#pragma once

#include <exception>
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

struct Rack {
  std::string name;
  std::vector<Device> devices;  // by end U, high to low

  bool operator==(const Rack&) const = default;
};

struct DiagramData {
  std::vector<Device> devices;     // sheet row order
  std::vector<Rack> racks;         // order of first appearance
  std::vector<std::string> types;  // distinct type texts, order of first appearance

  bool operator==(const DiagramData&) const = default;
};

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
