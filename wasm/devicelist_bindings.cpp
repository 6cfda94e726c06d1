// The device list core for the pages: languages and messages, settings, the device list
// reader, colours and labels. Records cross the boundary as JSON text (the facade in
// velmora.js stringifies and parses), so loosely typed settings arrive exactly as the
// page holds them. The import's checks of a chosen file are here too. Operations that can refuse input answer with the envelope of
// envelope.hpp.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>

#include "bytes.hpp"
#include "diagram_crossing.hpp"
#include "envelope.hpp"
#include "velmora/colors.hpp"
#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"
#include "velmora/settings.hpp"

namespace {

using namespace velmora;

// Writes compact JSON and leaves non-ASCII text as UTF-8. Invalid UTF-8 is replaced with U+FFFD,
// where the library's default would throw.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

Settings settingsFromText(const std::string& text) { return settingsFromJsonText(text); }

// Gathers the core's tables and limits into one JSON object, so the pages can use the same words,
// colours and bounds as the reader. The key names are what the pages look up, so renaming one here
// breaks them.
std::string vocabularyJson() {
  auto rows = [](const auto& table) {
    Json out = Json::array();
    // A braced list of pairs that each begin with a string becomes a JSON object, not an array.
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
    // The optional is dereferenced unchecked, so each literal in the loop above must be a name
    // that sheetKeyFromName knows.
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

// Only string parameters are passed on: {"name": "A", "n": 3} yields just name. If the text does
// not parse to an object, the message is translated without parameters.
std::string translateText(const std::string& text, const std::string& language, const std::string& paramsJson) {
  MessageParams params;
  const Json values = parseRecordText(paramsJson);
  if (values.is_object())
    for (const auto& [name, value] : values.items())
      if (value.is_string()) params.emplace_back(name, value.get<std::string>());
  return translate(text, language, params);
}

// An unknown key gives an empty string, so the page gets a string in either case.
std::string sheetNameOf(const std::string& key, const std::string& language) {
  const auto k = sheetKeyFromName(key);
  return k ? std::string(sheetName(*k, language)) : std::string();
}

std::string defaultSettingsJson() { return saveSettings(defaultSettings()); }

// Takes a raw JavaScript value because the page may have nothing stored. Null, undefined and other
// non-strings are loaded as absent settings. The result goes through saveSettings, so the page
// receives the same form as it would store.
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
  // The answer is JSON text, so the default arrives as a quoted string. A value that is not null
  // is passed on as it stands, whatever its type.
  return s.descriptionMode.is_null() ? dump(Json("inside")) : dump(s.descriptionMode);
}

bool rackStatsShown(const std::string& settingsJson) { return isRackStatsShown(settingsFromText(settingsJson)); }

// The bytes are copied and the settings parsed before the callback runs, so the envelope covers
// only the reading and the holding of the list.
std::string readDeviceListJson(const emscripten::val& bytes, const std::string& settingsJson) {
  const auto data = wasm::copyBytes(bytes);
  const Settings settings = settingsFromText(settingsJson);
  return wasm::envelopeText([&] { return wasm::holdAndDescribe(readDeviceList(data, settings)); });
}

// The same, answered in the packed form (diagram_crossing.hpp); failures as JSON text.
emscripten::val readDeviceListPacked(const emscripten::val& bytes, const std::string& settingsJson) {
  const auto data = wasm::copyBytes(bytes);
  const Settings settings = settingsFromText(settingsJson);
  return wasm::holdAndPack([&] { return readDeviceList(data, settings); });
}

// Empties only the packed form and needs no handle. Lists held in diagrams() are let go one by one
// through releaseDiagram.
void releasePackedDiagram() { wasm::packedDiagram().clear(); }

// The import's checks of a chosen file before its bytes are read, by its name and its size
// as File.size gives it: {ok: true, value: true}, or the one issue in the language.
emscripten::val checkImportFileOf(const std::string& name, double size, const std::string& language) {
  // Any size past the limit is refused alike, so larger ones need not survive the conversion.
  const double limit = static_cast<double>(maxImportBytes);
  // Converting a double that does not fit the integer type is undefined, so the range is settled
  // first. A size of 1e30 becomes maxImportBytes + 1, 12.9 becomes 12, and negative numbers and
  // NaN fail both comparisons and become 0.
  const std::uint64_t bytes = size > limit ? maxImportBytes + 1 : size > 0 ? static_cast<std::uint64_t>(size) : 0;
  return wasm::envelope([&] {
    // Its result is not used, so a refusal has to arrive as an exception, which skips the return
    // of true.
    checkImportFile(name, bytes, language);
    return true;
  });
}

std::string resolveTypeColorOf(const std::string& type, const std::string& colorsJson) {
  return resolveTypeColor(type, parseRecordText(colorsJson));
}

// Both records are parsed anew on each call and the lines go back as JSON; nothing is kept between
// calls.
std::string deviceLabelLinesJson(const std::string& deviceJson, const std::string& settingsJson) {
  return dump(Json(deviceLabelLines(deviceFromJson(parseRecordText(deviceJson)), settingsFromText(settingsJson))));
}

// Thin wrappers with plain std::string signatures, which embind can convert. Their own names avoid
// a clash with the core functions that the using directive makes visible, so taking their address
// is unambiguous.
std::string normalizeKeyOf(const std::string& t) { return normalizeKey(t); }
std::string canonicalHeaderOf(const std::string& t) { return canonicalHeader(t); }
std::string localizeHeaderOf(const std::string& t, const std::string& l) { return localizeHeader(t, l); }
std::string canonicalTypeOf(const std::string& t) { return canonicalType(t); }
std::string localizeTypeOf(const std::string& t, const std::string& l) { return localizeType(t, l); }

// A JavaScript number is a double, which holds whole numbers exactly up to 2^53.
double typeNameHashOf(const std::string& text) { return typeNameHash(text); }
bool isHexColorOf(const std::string& text) { return isHexColor(text); }

// The pages release the lists they no longer need (see diagram_crossing.hpp).
bool releaseDiagram(int handle) { return wasm::diagrams().release(handle); }
// The number of lists still held, which lets a caller notice ones that were not released.
double heldDiagramCount() { return static_cast<double>(wasm::diagrams().size()); }
std::string normalizeLanguageOf(const std::string& language) { return std::string(normalizeLanguage(language)); }

}  // namespace

// The quoted names are what JavaScript calls, and several differ from the C++ name beside them:
// rackStatsShown is exported as isRackStatsShown. A C++ function can be renamed freely, an
// exported name only together with its callers.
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
  function("checkImportFile", &checkImportFileOf);
  function("readDeviceListJson", &readDeviceListJson);
  function("readDeviceListPacked", &readDeviceListPacked);
  function("releasePackedDiagram", &releasePackedDiagram);
  function("resolveTypeColor", &resolveTypeColorOf);
  function("deviceLabelLinesJson", &deviceLabelLinesJson);
  function("typeNameHash", &typeNameHashOf);
  function("isHexColor", &isHexColorOf);
  function("releaseDiagram", &releaseDiagram);
  function("heldDiagramCount", &heldDiagramCount);
}
