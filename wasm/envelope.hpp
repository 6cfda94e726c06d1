// The answer of every binding that can refuse input, as the facade (velmora.js) reads it:
// {ok: true, value}, {ok: false, issues: [...]} for input the user can correct, or
// {ok: false, error: "..."} for any other failure. The facade turns failures into thrown
// errors. Built here and nowhere else, as an object or, for answers that cross as JSON
// text, as that text.
#pragma once

#include <emscripten/val.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/diagram.hpp"
#include "velmora/json.hpp"

namespace velmora::wasm {

// The start of a success answer in JSON text, for writers of large values that append
// the rest themselves (diagram_crossing.hpp): {"ok":true, then their own members.
inline constexpr std::string_view okTextStart = R"({"ok":true,)";

namespace envelope_detail {

inline emscripten::val failure(const char* key, emscripten::val detail) {
  emscripten::val result = emscripten::val::object();
  result.set("ok", false);
  result.set(key, detail);
  return result;
}

inline std::string failureText(const char* key, const Json& detail) {
  return Json{{"ok", false}, {key, detail}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace envelope_detail

// Runs produce() and answers {ok: true, value: <its result>}, or the failure it threw.
template <typename Produce>
emscripten::val envelope(Produce&& produce) {
  using emscripten::val;
  try {
    val result = val::object();
    result.set("ok", true);
    result.set("value", val(produce()));
    return result;
  } catch (const InputError& e) {
    val issues = val::array();
    for (const std::string& issue : e.issues()) issues.call<void>("push", val(issue));
    return envelope_detail::failure("issues", issues);
  } catch (const std::exception& e) {
    return envelope_detail::failure("error", val(std::string(e.what())));
  }
}

// The same as JSON text: produce() returns the whole text of its success answer (starting
// with okTextStart); a failure becomes {"ok":false,"issues":[...]} or {"ok":false,"error":"..."}.
template <typename Produce>
std::string envelopeText(Produce&& produce) {
  try {
    return produce();
  } catch (const InputError& e) {
    return envelope_detail::failureText("issues", Json(e.issues()));
  } catch (const std::exception& e) {
    return envelope_detail::failureText("error", Json(e.what()));
  }
}

}  // namespace velmora::wasm
