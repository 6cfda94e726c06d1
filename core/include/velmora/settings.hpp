// The settings record: rack capacity, racks per row, type colours, custom types,
// language, description placement and the rack-statistics switch.
//
// The record arrives from the pages as a loosely typed value (numbers typed as text,
// nulls, missing fields, values of the wrong kind), and stored records may be older or
// damaged. The fields are therefore held as JSON values exactly as given; the rules of
// validation and loading read them the way the pages' record would be read. A field that
// is absent is held as null: every rule treats an absent field and a null one alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "velmora/json.hpp"

namespace velmora {

struct CustomType {
  std::string name;
  std::string color;
};

// The three description modes, in order.
inline constexpr std::string_view descriptionModes[] = {"hidden", "inside", "comment"};

// The seven default type colours as a colour map (a fresh copy each call).
Json defaultColorMap();

struct Settings {
  Json maxU = 42;                     // whole number 1..60
  Json perRow = 5;                    // whole number 1..10
  Json colors = defaultColorMap();    // type key → colour text (values may be invalid)
  Json customTypes = Json::array();   // list of {name, color}
  Json language = "zh-CN";            // "zh-CN", "zh-TW" or "en"
  Json descriptionMode = "inside";    // "hidden", "inside" or "comment"
  Json showRackStats = true;          // boolean

  // Typed views for the layouts; meaningful once validateSettings reported nothing.
  int capacity() const;                     // maxU as a whole number
  int racksPerRow() const;                  // perRow as a whole number
  std::string_view languageCode() const;    // language, normalized
  // The colour stored under a key, when it is text (valid or not).
  std::optional<std::string> colorFor(std::string_view key) const;
  // Sets (or replaces) the colour stored under a key.
  void setColor(std::string_view key, std::string_view color);
  // The custom types whose name and colour are text, as stored.
  std::vector<CustomType> customTypeList() const;
  void addCustomType(const CustomType& type);
};

// A fresh record with the defaults (its colours a copy of the default type colours); the
// same as a default-constructed Settings.
Settings defaultSettings();

// The problems of a record, each a message in the record's (normalized) language, in the
// order the checks run; empty when the record is valid. The record itself is not changed.
std::vector<std::string> validateSettings(const Settings& settings);

// The description mode, "inside" when absent or null; any other stored value unchanged
// (a non-text value as its JSON text, which is never a valid mode).
std::string getDescriptionMode(const Settings& settings);
// False only when showRackStats is exactly the boolean false.
bool isRackStatsShown(const Settings& settings);

// A settings field taken as a number the way the pages' Number() does for numbers and
// texts: a number unchanged, a text converted (empty or blank text gives 0, hexadecimal,
// octal and binary literals and Infinity are understood), anything else no number (NaN).
double settingNumber(const Json& value);

// The record from a JSON value: the seven fields as given, missing ones null. A value
// that is not an object gives a record of nulls.
Settings settingsFromJson(const Json& value);
// The record from JSON text as the pages send it (JSON.stringify of their record); text
// that is not a JSON object gives a record of nulls, which validation then reports.
Settings settingsFromJsonText(std::string_view text);
// The record as a JSON object with the seven fields in their fixed order.
Json settingsToJson(const Settings& settings);

// The start-up record built from the text stored under "rack-settings" (absent when
// nothing is stored). Never fails: unreadable text gives the defaults.
Settings loadSettings(const std::optional<std::string_view>& storedText);
// The JSON text to store under "rack-settings".
std::string saveSettings(const Settings& settings);

// The storage key of the record.
inline constexpr std::string_view settingsStorageKey = "rack-settings";

}  // namespace velmora
