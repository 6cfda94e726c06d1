// The device list core for the pages: languages and messages, settings, the device list
// reader, colours and labels. Records cross the boundary as JSON text (the facade in
// velmora.js stringifies and parses), so loosely typed settings arrive exactly as the
// page holds them. Operations that can refuse input answer {"ok": true, "value": ...},
// {"ok": false, "issues": [...]} or {"ok": false, "error": "..."}.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <unordered_map>

#include "bytes.hpp"
#include "velmora/colors.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/settings.hpp"

namespace {

using namespace velmora;

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Settings settingsFromText(const std::string& text) { return settingsFromJsonText(text); }

std::string vocabularyJson() {
  auto rows = [](const auto& table) {
    Json out = Json::array();
    for (const auto& r : table) out.push_back(Json{{"canonical", r.canonical}, {"zh-TW", r.zhTW}, {"en", r.en}});
    return out;
  };
  auto aliases = [](const auto& table) {
    Json out = Json::array();
    for (const auto& a : table) out.push_back(Json{{"alias", a.alias}, {"canonical", a.canonical}});
    return out;
  };
  Json sheets = Json::object();
  for (const char* key : {"equipment", "diagram", "details"}) {
    Json names = Json::object();
    for (auto lang : supportedLanguages) names[std::string(lang)] = sheetName(*sheetKeyFromName(key), lang);
    sheets[key] = names;
  }
  Json colors = Json::object();
  for (const auto& [type, color] : defaultTypeColors) colors[std::string(type)] = color;
  return dump(Json{{"supportedLanguages", supportedLanguages},
                   {"columnVocabulary", rows(columnVocabulary)},
                   {"columnAliases", aliases(columnAliases)},
                   {"typeVocabulary", rows(typeVocabulary)},
                   {"typeAliases", aliases(typeAliases)},
                   {"sheetNames", sheets},
                   {"deviceSheetNames", deviceSheetNames},
                   {"requiredColumns", requiredColumns},
                   {"optionalColumns", optionalColumns},
                   {"maxDeviceRows", maxDeviceRows},
                   {"maxIssues", maxIssues},
                   {"descriptionModes", descriptionModes},
                   {"defaultTypeColors", colors},
                   {"fallbackColors", fallbackColors}});
}

std::string translateText(const std::string& text, const std::string& language, const std::string& paramsJson) {
  MessageParams params;
  const Json values = parseRecordText(paramsJson);
  if (values.is_object())
    for (const auto& [name, value] : values.items())
      if (value.is_string()) params.emplace_back(name, value.get<std::string>());
  return translate(text, language, params);
}

std::string sheetNameOf(const std::string& key, const std::string& language) {
  const auto k = sheetKeyFromName(key);
  return k ? std::string(sheetName(*k, language)) : std::string();
}

std::string defaultSettingsJson() { return saveSettings(defaultSettings()); }

std::string loadSettingsJson(const emscripten::val& stored) {
  if (!stored.isString()) return saveSettings(loadSettings(std::nullopt));
  return saveSettings(loadSettings(stored.as<std::string>()));
}

std::string saveSettingsText(const std::string& settingsJson) { return saveSettings(settingsFromText(settingsJson)); }

std::string validateSettingsJson(const std::string& settingsJson) {
  return dump(Json(validateSettings(settingsFromText(settingsJson))));
}

std::string descriptionModeJson(const std::string& settingsJson) {
  const Settings s = settingsFromText(settingsJson);
  return s.descriptionMode.is_null() ? dump(Json("inside")) : dump(s.descriptionMode);
}

bool rackStatsShown(const std::string& settingsJson) { return isRackStatsShown(settingsFromText(settingsJson)); }

void appendJsonString(std::string& out, std::string_view s) {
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

// {"ok":true,"value":{"devices":[...],"racks":[{"name":...,"devices":[indexes]}],"types":[...]}}:
// written directly (a list of 10,000 devices is a megabyte of text), with each rack
// naming its devices by their index in "devices"; the facade puts the objects in place.
std::string diagramText(const DiagramData& data) {
  std::string out;
  out.reserve(data.devices.size() * 160 + 256);
  out += R"({"ok":true,"value":{"devices":[)";
  std::unordered_map<int, std::size_t> indexOfRow;
  indexOfRow.reserve(data.devices.size());
  for (std::size_t i = 0; i < data.devices.size(); ++i) {
    const Device& d = data.devices[i];
    indexOfRow.emplace(d.sourceRow, i);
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
    for (std::size_t k = 0; k < data.racks[r].devices.size(); ++k) {
      if (k) out += ',';
      out += std::to_string(indexOfRow.at(data.racks[r].devices[k].sourceRow));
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

std::string readDeviceListJson(const emscripten::val& bytes, const std::string& settingsJson) {
  const auto data = wasm::copyBytes(bytes);
  const Settings settings = settingsFromText(settingsJson);
  try {
    return diagramText(readDeviceList(data, settings));
  } catch (const InputError& e) {
    return dump(Json{{"ok", false}, {"issues", e.issues()}});
  } catch (const std::exception& e) {
    return dump(Json{{"ok", false}, {"error", e.what()}});
  }
}

std::string resolveTypeColorOf(const std::string& type, const std::string& colorsJson) {
  return resolveTypeColor(type, parseRecordText(colorsJson));
}

std::string deviceLabelLinesJson(const std::string& deviceJson, const std::string& settingsJson) {
  return dump(Json(deviceLabelLines(deviceFromJson(parseRecordText(deviceJson)), settingsFromText(settingsJson))));
}

std::string normalizeKeyOf(const std::string& t) { return normalizeKey(t); }
std::string canonicalHeaderOf(const std::string& t) { return canonicalHeader(t); }
std::string localizeHeaderOf(const std::string& t, const std::string& l) { return localizeHeader(t, l); }
std::string canonicalTypeOf(const std::string& t) { return canonicalType(t); }
std::string localizeTypeOf(const std::string& t, const std::string& l) { return localizeType(t, l); }

double typeNameHashOf(const std::string& text) { return typeNameHash(text); }
bool isHexColorOf(const std::string& text) { return isHexColor(text); }
std::string normalizeLanguageOf(const std::string& language) { return std::string(normalizeLanguage(language)); }

}  // namespace

EMSCRIPTEN_BINDINGS(velmora_devicelist) {
  using emscripten::function;
  function("vocabularyJson", &vocabularyJson);
  function("normalizeLanguage", &normalizeLanguageOf);
  function("normalizeKey", &normalizeKeyOf);
  function("canonicalHeader", &canonicalHeaderOf);
  function("localizeHeader", &localizeHeaderOf);
  function("canonicalType", &canonicalTypeOf);
  function("localizeType", &localizeTypeOf);
  function("sheetName", &sheetNameOf);
  function("translateText", &translateText);
  function("defaultSettingsJson", &defaultSettingsJson);
  function("loadSettingsJson", &loadSettingsJson);
  function("saveSettingsText", &saveSettingsText);
  function("validateSettingsJson", &validateSettingsJson);
  function("descriptionModeJson", &descriptionModeJson);
  function("isRackStatsShown", &rackStatsShown);
  function("readDeviceListJson", &readDeviceListJson);
  function("resolveTypeColor", &resolveTypeColorOf);
  function("deviceLabelLinesJson", &deviceLabelLinesJson);
  function("typeNameHash", &typeNameHashOf);
  function("isHexColor", &isHexColorOf);
}
