// How diagram data reaches the bindings that draw it (preview fragment, Word, PNG, Excel).
//
// The reader and the table writer keep the DiagramData they produce inside the module and
// hand the pages a handle with the list, packed (holdAndPack) or as JSON (diagramText); the
// pages pass the handle back for every drawing, so a 10,000-device list crosses the
// boundary once, not once per call.
// The facade holds a few handles at a time and releases the oldest itself (releaseDiagram).
//
// Data the pages made themselves, or whose handle has been released, crosses as JSON:
//   {"devices": [device...], "racks": [{"name", "devices": [index into devices | device]}],
//    "types": [text...]}
// with each device {type, name, rack, start, end, description, model, serial, sourceRow}.
// JSON escapes every character, so a device text may hold anything, U+0000 included;
// texts take the reader's control-character replacement (text::replaceControls).
#pragma once

#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "envelope.hpp"
#include "velmora/diagram.hpp"
#include "velmora/text.hpp"

namespace velmora::wasm {

class DiagramStore {
 public:
  int hold(DiagramData data) {
    const int handle = next_++;
    held_.emplace(handle, std::make_shared<const DiagramData>(std::move(data)));
    return handle;
  }
  bool release(int handle) { return held_.erase(handle) > 0; }
  std::shared_ptr<const DiagramData> find(int handle) const {
    auto it = held_.find(handle);
    return it == held_.end() ? nullptr : it->second;
  }
  std::size_t size() const { return held_.size(); }

 private:
  std::unordered_map<int, std::shared_ptr<const DiagramData>> held_;
  int next_ = 1;
};

inline DiagramStore& diagrams() {
  static DiagramStore store;
  return store;
}

inline DiagramData diagramFromJson(const Json& value) {
  if (!value.is_object()) throw std::invalid_argument("diagram data is malformed");
  DiagramData data;
  auto list = [&](const char* name) -> const Json* {
    auto it = value.find(name);
    return it != value.end() && it->is_array() ? &*it : nullptr;
  };
  if (const Json* devices = list("devices"))
    for (const Json& d : *devices) data.devices.push_back(deviceFromJson(d));
  if (const Json* racks = list("racks")) {
    // A rack's device given as an object (a copied list carries its devices so) stands for
    // the list's equal device, found by its row; one the list does not hold is kept apart
    // (rackOnlyDevices).
    std::vector<std::pair<int, std::size_t>> byRow;
    auto indexOf = [&](Device device) {
      if (byRow.empty() && !data.devices.empty()) {
        byRow.reserve(data.devices.size());
        for (std::size_t i = 0; i < data.devices.size(); ++i) byRow.emplace_back(data.devices[i].sourceRow, i);
        std::sort(byRow.begin(), byRow.end());
      }
      for (auto at = std::lower_bound(byRow.begin(), byRow.end(), std::pair<int, std::size_t>{device.sourceRow, 0});
           at != byRow.end() && at->first == device.sourceRow; ++at)
        if (data.devices[at->second] == device) return at->second;
      data.rackOnlyDevices.push_back(std::move(device));
      return data.devices.size() + data.rackOnlyDevices.size() - 1;
    };
    for (const Json& r : *racks) {
      Rack rack;
      if (r.is_object()) {
        if (auto name = r.find("name"); name != r.end() && name->is_string())
          rack.name = text::replaceControls(name->get<std::string>());
        if (auto devices = r.find("devices"); devices != r.end() && devices->is_array()) {
          for (const Json& d : *devices) {
            if (d.is_number_unsigned() && d.get<std::size_t>() < data.devices.size())
              rack.deviceIndexes.push_back(d.get<std::size_t>());
            else if (d.is_object())
              rack.deviceIndexes.push_back(indexOf(deviceFromJson(d)));
            else
              throw std::invalid_argument("diagram data is malformed");
          }
        }
      }
      data.racks.push_back(std::move(rack));
    }
  }
  if (const Json* types = list("types"))
    for (const Json& t : *types) data.types.push_back(t.is_string() ? text::replaceControls(t.get<std::string>()) : std::string());
  return data;
}

// The diagram named by a binding's argument: a handle (number) or JSON text.
inline std::shared_ptr<const DiagramData> diagramArgument(const emscripten::val& argument) {
  if (argument.isNumber()) {
    auto held = diagrams().find(argument.as<int>());
    if (!held) throw std::invalid_argument("diagram data is no longer held");
    return held;
  }
  if (!argument.isString()) throw std::invalid_argument("diagram data is malformed");
  const Json value = Json::parse(argument.as<std::string>(), nullptr, false);
  if (value.is_discarded()) throw std::invalid_argument("diagram data is malformed");
  return std::make_shared<const DiagramData>(diagramFromJson(value));
}

// A rack's index as an index into the list: a held list's racks hold only its devices.
inline std::size_t listIndex(const DiagramData& data, std::size_t index) {
  if (index >= data.devices.size()) throw std::out_of_range("a rack's device is not in the list");
  return index;
}

inline void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the characters not yet copied
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) continue;
    out.append(s.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static const char* hex = "0123456789abcdef";
        out += "\\u00";
        out += hex[(c >> 4) & 0xF];
        out += hex[c & 0xF];
      }
    }
  }
  out.append(s.substr(run));
  out += '"';
}

// {"ok":true,"handle":N,"value":{"devices":[...],"racks":[{"name":...,"devices":[indexes]}],"types":[...]}}:
// written directly (a list of 10,000 devices is a megabyte of text), with each rack
// naming its devices by their index in "devices"; the facade puts the objects in place.
inline std::string diagramText(const DiagramData& data, int handle) {
  std::string out;
  out.reserve(data.devices.size() * 160 + 256);
  out += okTextStart;
  out += R"("handle":)" + std::to_string(handle) + R"(,"value":{"devices":[)";
  for (std::size_t i = 0; i < data.devices.size(); ++i) {
    const Device& d = data.devices[i];
    if (i) out += ',';
    out += R"({"type":)";
    appendJsonString(out, d.type);
    out += R"(,"name":)";
    appendJsonString(out, d.name);
    out += R"(,"rack":)";
    appendJsonString(out, d.rack);
    out += R"(,"start":)" + std::to_string(d.start) + R"(,"end":)" + std::to_string(d.end) + R"(,"description":)";
    appendJsonString(out, d.description);
    out += R"(,"model":)";
    appendJsonString(out, d.model);
    out += R"(,"serial":)";
    appendJsonString(out, d.serial);
    out += R"(,"sourceRow":)" + std::to_string(d.sourceRow) + '}';
  }
  out += R"(],"racks":[)";
  for (std::size_t r = 0; r < data.racks.size(); ++r) {
    if (r) out += ',';
    out += R"({"name":)";
    appendJsonString(out, data.racks[r].name);
    out += R"(,"devices":[)";
    for (std::size_t k = 0; k < data.racks[r].deviceIndexes.size(); ++k) {
      if (k) out += ',';
      out += std::to_string(listIndex(data, data.racks[r].deviceIndexes[k]));
    }
    out += "]}";
  }
  out += R"(],"types":[)";
  for (std::size_t t = 0; t < data.types.size(); ++t) {
    if (t) out += ',';
    appendJsonString(out, data.types[t]);
  }
  out += "]}}";
  return out;
}

// Holds the data and returns its JSON with the handle.
inline std::string holdAndDescribe(DiagramData data) {
  const int handle = diagrams().hold(std::move(data));
  return diagramText(*diagrams().find(handle), handle);
}

// The compact form of a held list, for the pages (the facade's takePackedDiagram reads it):
// decoding a megabyte of JSON text and parsing it again cost more than reading the workbook.
//   texts:     distinct texts of ASCII characters only, each followed by a U+0000, the
//              empty text first; a text with others goes to
//   wideTexts: the same for the other texts, without the empty one;
//   numbers:   the counts of devices, racks and types; per device the references of its
//              type, name, rack, description, model and serial, then start, end and
//              sourceRow; per rack the reference of its name, the count of its devices,
//              then their indexes in the devices; per type the reference of its text. A
//              reference i ≥ 0 is the i-th of texts, −1 − i the i-th of wideTexts.
// A text repeated in the same field (types, racks, models) is mostly sent once, so the
// pages make half as many strings for a typical list. The facade decodes each buffer at
// once and splits it at the U+0000s, so a list with a text holding one crosses as JSON
// (diagramText). The ASCII texts decode into a string of one byte per character, which
// is decoded, split and kept at about half the cost of one string holding a single
// Chinese character among them. The buffers stay until the facade has read them
// (releasePackedDiagram).
struct PackedDiagram {
  std::string texts, wideTexts;
  std::vector<std::int32_t> numbers;

  void clear() {
    std::string().swap(texts);
    std::string().swap(wideTexts);
    std::vector<std::int32_t>().swap(numbers);
  }
};

inline PackedDiagram& packedDiagram() {
  static PackedDiagram packed;
  return packed;
}

namespace packing {

// The packed texts being written: the ASCII ones and the others, with their counts.
struct TextBuffers {
  PackedDiagram& out;
  std::int32_t count = 1, wideCount = 0;  // the empty text is the first ASCII one
  bool clean = true;                      // no text holds a U+0000

  // Appends s and answers its reference. Eight bytes are looked at together: whether one
  // is above 0x7F, and whether one is zero (the lowest flag of (w − ones) & ~w is exact).
  std::int32_t add(std::string_view s) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    std::uint64_t any = 0, zero = 0;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      any |= w;
      zero |= (w - ones) & ~w;
    }
    for (; i < s.size(); ++i) {
      const auto b = static_cast<unsigned char>(s[i]);
      any |= b;
      if (b == 0) zero |= highs;
    }
    if (zero & highs) clean = false;
    const bool ascii = (any & highs) == 0;
    std::string& to = ascii ? out.texts : out.wideTexts;
    to.append(s);
    to += '\0';
    return ascii ? count++ : -1 - wideCount++;
  }
};

// Remembers where recent texts of one field went: a small table by a cheap hash, so a text
// seen before in that field is found with one comparison and unique texts cost no more.
class RecentTexts {
 public:
  // The reference of s, appending it when it is not a recent one.
  std::int32_t referenceOf(const std::string& s, TextBuffers& buffers) {
    if (s.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    Entry& e = slots_[(s.size() * 31 + byte(0) * 7 + byte(s.size() / 2) * 3 + byte(s.size() - 1)) % slots_.size()];
    if (e.used && e.text == s) return e.reference;
    e = Entry{s, buffers.add(s), true};
    return e.reference;
  }

 private:
  struct Entry {
    std::string_view text;
    std::int32_t reference = 0;
    bool used = false;
  };
  std::array<Entry, 64> slots_{};
};

}  // namespace packing

// Packs data into out; false (out cleared) when a text holds a U+0000.
inline bool packDiagram(const DiagramData& data, PackedDiagram& out) {
  out.clear();
  std::size_t textBytes = 1;
  for (const Device& d : data.devices)
    textBytes += d.type.size() + d.name.size() + d.rack.size() + d.description.size() + d.model.size() + d.serial.size() + 6;
  out.texts.reserve(textBytes);
  out.numbers.reserve(3 + data.devices.size() * 10 + data.racks.size() * 2 + data.types.size());
  out.texts += '\0';  // the empty text, reference 0
  packing::TextBuffers buffers{out};
  std::array<packing::RecentTexts, 6> fields;  // type, name, rack, description, model, serial
  auto text = [&](std::size_t field, const std::string& s) {
    out.numbers.push_back(fields[field].referenceOf(s, buffers));
  };
  out.numbers.push_back(static_cast<std::int32_t>(data.devices.size()));
  out.numbers.push_back(static_cast<std::int32_t>(data.racks.size()));
  out.numbers.push_back(static_cast<std::int32_t>(data.types.size()));
  for (const Device& d : data.devices) {
    text(0, d.type);
    text(1, d.name);
    text(2, d.rack);
    text(3, d.description);
    text(4, d.model);
    text(5, d.serial);
    out.numbers.insert(out.numbers.end(), {d.start, d.end, d.sourceRow});
  }
  for (const Rack& rack : data.racks) {
    text(2, rack.name);
    out.numbers.push_back(static_cast<std::int32_t>(rack.deviceIndexes.size()));
    for (std::size_t i : rack.deviceIndexes) out.numbers.push_back(static_cast<std::int32_t>(listIndex(data, i)));
  }
  for (const std::string& type : data.types) text(0, type);
  if (!buffers.clean) out.clear();
  return buffers.clean;
}

// Holds the list read() returns and answers {handle, texts, textsLength, numbers,
// numbersLength}: where the packed buffers are in the module's memory (addresses, not
// views, since a view dies when memory grows), or JSON text: the failure envelope, or the
// whole answer when the list cannot be packed.
template <typename Read>
emscripten::val holdAndPack(Read&& read) {
  int handle = 0;
  std::string text = envelopeText([&] {
    handle = diagrams().hold(read());
    const auto held = diagrams().find(handle);
    return packDiagram(*held, packedDiagram()) ? std::string() : diagramText(*held, handle);
  });
  if (!text.empty()) return emscripten::val(text);
  const PackedDiagram& packed = packedDiagram();
  emscripten::val out = emscripten::val::object();
  out.set("handle", handle);
  out.set("texts", reinterpret_cast<std::uintptr_t>(packed.texts.data()));
  out.set("textsLength", packed.texts.size());
  out.set("wideTexts", reinterpret_cast<std::uintptr_t>(packed.wideTexts.data()));
  out.set("wideTextsLength", packed.wideTexts.size());
  out.set("numbers", reinterpret_cast<std::uintptr_t>(packed.numbers.data()));
  out.set("numbersLength", packed.numbers.size());
  return out;
}

}  // namespace velmora::wasm
