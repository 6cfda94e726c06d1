// The table form, the Excel drawing workbook and the template workbooks for the pages.
//
// Records cross as JSON text (the facade stringifies and parses); bytes cross as
// Uint8Array. Results come in the envelope of envelope.hpp, which the facade turns into
// values or thrown errors.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "velmora/device_table.hpp"
#include "velmora/exports/excel.hpp"
#include "velmora/templates.hpp"
#include "bytes.hpp"
#include "diagram_crossing.hpp"
#include "envelope.hpp"

using emscripten::val;


namespace {

// One pass: parsed without exceptions, refused when it does not read as JSON.
velmora::Json parseJson(const std::string& text) {
  const velmora::Json value = velmora::parseRecordText(text);
  if (value.is_discarded()) throw std::invalid_argument("invalid JSON");
  return value;
}

velmora::Settings settingsFrom(const std::string& json) { return velmora::settingsFromJson(parseJson(json)); }

std::string jsonText(const velmora::Json& j) { return j.dump(-1, ' ', false, velmora::Json::error_handler_t::replace); }

// The diagram as a handle of a held list, or as JSON whose devices are laid out again.
val generateExcelDiagram(const val& diagram, const std::string& settingsJson) {
  return velmora::wasm::envelope([&] {
    if (diagram.isNumber()) {
      const auto held = velmora::wasm::diagramArgument(diagram);
      return velmora::wasm::toUint8Array(velmora::exports::generateExcelDiagram(*held, settingsFrom(settingsJson)));
    }
    const velmora::DiagramData data = velmora::diagramDataFromJson(parseJson(diagram.as<std::string>()));
    return velmora::wasm::toUint8Array(velmora::exports::generateExcelDiagram(data, settingsFrom(settingsJson)));
  });
}

val templateWorkbook(const std::string& language) {
  return velmora::wasm::envelope([&] { return velmora::wasm::toUint8Array(velmora::templateWorkbook(language)); });
}

std::string templateFileName(const std::string& language) {
  return std::string(velmora::templateFileName(language));
}

std::string newDeviceTable(const std::string& language) {
  return jsonText(velmora::deviceTableToJson(velmora::newDeviceTable(language)));
}

// The editor's view of each heading of a table: [{"uColumn", "required"}], in order.
std::string tableColumnsJson(const std::string& headersJson) {
  velmora::Json out = velmora::Json::array();
  const velmora::Json headers = velmora::parseRecordText(headersJson);
  if (headers.is_array())
    for (const velmora::Json& heading : headers) {
      const auto role = velmora::tableColumnRole(heading.is_string() ? heading.get<std::string>() : std::string());
      out.push_back({{"uColumn", role.uColumn}, {"required", role.required}});
    }
  return jsonText(out);
}

val readDeviceTable(const val& bytes, const std::string& language) {
  std::vector<std::uint8_t> data = velmora::wasm::copyBytes(bytes);
  return velmora::wasm::envelope([&] { return val(jsonText(velmora::deviceTableToJson(velmora::readDeviceTable(data, language)))); });
}

val writeDeviceTable(const std::string& tableJson, const std::string& settingsJson) {
  return velmora::wasm::envelope([&] {
    velmora::WrittenDeviceTable written = velmora::writeDeviceTable(parseJson(tableJson), settingsFrom(settingsJson));
    val out = val::object();
    out.set("bytes", velmora::wasm::toUint8Array(written.bytes));
    // The written list stays held like a read one, and crosses packed (diagram_crossing.hpp).
    out.set("data", velmora::wasm::holdAndPack([&] { return std::move(written.data); }));
    return out;
  });
}

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_exports_xlsx) {
  emscripten::function("generateExcelDiagram", &generateExcelDiagram);
  emscripten::function("templateWorkbook", &templateWorkbook);
  emscripten::function("templateFileName", &templateFileName);
  emscripten::function("newDeviceTable", &newDeviceTable);
  emscripten::function("readDeviceTable", &readDeviceTable);
  emscripten::function("tableColumnsJson", &tableColumnsJson);
  emscripten::function("writeDeviceTable", &writeDeviceTable);
}
