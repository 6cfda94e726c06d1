// Languages, the fixed vocabulary of columns, sheets and device types, and translation.
//
// Everything internal is keyed by the Simplified Chinese form: a column by its zh-CN
// heading, a standard device type by its zh-CN name, an interface text or message by its
// zh-CN wording. Reading maps what the user wrote onto these keys; writing maps them
// back to the chosen language. All functions here are pure.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// The three language codes, in their fixed order (also the order of the name columns).
inline constexpr std::array<std::string_view, 3> supportedLanguages = {"zh-CN", "zh-TW", "en"};

// The language itself when it is exactly one of the three codes; "zh-CN" otherwise
// (an absent language is passed as the empty text).
std::string_view normalizeLanguage(std::string_view language);

// One vocabulary row: the canonical (zh-CN) name and its zh-TW and en names.
struct VocabularyEntry {
  std::string_view canonical;
  std::string_view zhTW;
  std::string_view en;
  // The name in a language (normalized first).
  std::string_view in(std::string_view language) const;
};

// An alternative name accepted on reading.
struct VocabularyAlias {
  std::string_view alias;
  std::string_view canonical;
};

extern const std::array<VocabularyEntry, 9> columnVocabulary;
extern const std::array<VocabularyAlias, 12> columnAliases;
extern const std::array<VocabularyEntry, 7> typeVocabulary;
extern const std::array<VocabularyAlias, 10> typeAliases;
// The six accepted names of the device sheet, in order.
extern const std::array<std::string_view, 6> deviceSheetNames;

// The standard sheets of a workbook.
enum class SheetKey { equipment, diagram, details };
// Standard sheet name of a key in the (normalized) language.
std::string_view sheetName(SheetKey key, std::string_view language);
// The key named by its text ("equipment", "diagram", "details"), if any.
std::optional<SheetKey> sheetKeyFromName(std::string_view key);

// Matching key: white space, "_" and "-" removed, then lower-cased (locale-independent).
std::string normalizeKey(std::string_view text);

// Matching key → canonical name. 39 keys for headings, 31 for types.
const std::unordered_map<std::string, std::string_view>& headerIndex();
const std::unordered_map<std::string, std::string_view>& typeIndex();

// Canonical column name of a heading; an unrecognised heading loses its white space only.
std::string canonicalHeader(std::string_view header);
// Standard heading of a recognised column in the language; any other text unchanged.
std::string localizeHeader(std::string_view header, std::string_view language);
// Canonical type of a recognised type; any other text unchanged.
std::string canonicalType(std::string_view type);
// True when the text is one of the seven canonical types exactly.
bool isCanonicalType(std::string_view type);
// Name of a recognised type in the language; any other text unchanged.
std::string localizeType(std::string_view type, std::string_view language);

// Index of the device sheet among sheet names in tab order: the first whose matching key
// equals that of an accepted device sheet name.
std::optional<std::size_t> findDeviceSheetIndex(std::span<const std::string> sheetNamesInTabOrder);
bool isDeviceSheetName(std::string_view name);

// A named value for a placeholder; numbers are written as JavaScript writes them.
struct MessageParam {
  MessageParam(std::string_view name, std::string_view value) : name(name), value(value) {}
  MessageParam(std::string_view name, const char* value) : name(name), value(value) {}
  MessageParam(std::string_view name, const std::string& value) : name(name), value(value) {}
  template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
  MessageParam(std::string_view name, T number) : name(name), value(std::to_string(number)) {}
  MessageParam(std::string_view name, double number);
  std::string name;
  std::string value;
};
using MessageParams = std::vector<MessageParam>;

// Translates an interface text or message (its zh-CN form) into the language and fills
// its placeholders in one left-to-right pass; unknown placeholders stay, inserted values
// are not scanned again. A text with no catalogue entry keeps its zh-CN form. When a
// name occurs twice among the parameters, the later one counts.
std::string translate(std::string_view text, std::string_view language = "zh-CN",
                      const MessageParams& params = {});

// One entry of the message catalogue: the zh-CN key and its zh-TW and en forms.
struct CatalogueEntry {
  std::string_view key;
  std::string_view zhTW;
  std::string_view en;
};
// Every entry, in catalogue order.
std::span<const CatalogueEntry> messageCatalogue();
// The label entry: the word appended to the name of an edited device list.
inline constexpr std::string_view editedFileSuffixKey = "已编辑文件后缀";

// The placeholder names of a text, in order of appearance (repeats kept).
std::vector<std::string> placeholderNames(std::string_view text);

}  // namespace velmora
