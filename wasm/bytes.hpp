// Moving bytes across the WebAssembly boundary: a Uint8Array in, a Uint8Array out.
// Bytes are copied with one typed-array set() call (never element by element, never
// through std::string parameters); a view into the heap is used only for that call,
// since it dies when memory grows.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <vector>

namespace velmora::wasm {

inline std::vector<std::uint8_t> copyBytes(const emscripten::val& array) {
  const auto n = array["length"].as<std::size_t>();
  std::vector<std::uint8_t> out(n);
  if (n) emscripten::val(emscripten::typed_memory_view(n, out.data())).call<void>("set", array);
  return out;
}

inline emscripten::val toUint8Array(const std::vector<std::uint8_t>& bytes) {
  emscripten::val out = emscripten::val::global("Uint8Array").new_(bytes.size());
  if (!bytes.empty()) out.call<void>("set", emscripten::val(emscripten::typed_memory_view(bytes.size(), bytes.data())));
  return out;
}

}  // namespace velmora::wasm
