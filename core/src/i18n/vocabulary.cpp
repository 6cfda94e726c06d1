/*
 * Translates column headers, equipment types and sheet names between Simplified Chinese,
 * Traditional Chinese and English. The Simplified Chinese spelling is the canonical form: a lookup
 * table takes a normalized spelling to it, and a search through the vocabulary rows then yields
 * the text in the wanted language. The two lookup tables are built from the constant arrays on
 * first use and shared by later calls. Headers and types that match nothing are passed through
 * instead of being rejected, so a sheet may carry columns of its own.
 */
#include <algorithm>

#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

const std::array<VocabularyEntry, 9> columnVocabulary = {{
    {"设备类型", "設備類型", "Device Type"},
    {"设备名称", "設備名稱", "Device Name"},
    {"机柜名称", "機櫃名稱", "Rack Name"},
    {"开始U位", "起始U位置", "Start U"},
    {"结束U位", "結束U位置", "End U"},
    {"设备说明", "設備說明", "Description"},
    {"型号", "型號", "Model"},
    {"序列号", "序號", "Serial No."},
    {"原表行号", "原表列號", "Source Row"},
}};

// The second value must repeat a canonical spelling of columnVocabulary exactly. localizeHeader
// searches the rows for it by plain comparison, so a differing character would leave the header
// untranslated.
const std::array<VocabularyAlias, 12> columnAliases = {{
    {"Equipment Type", "设备类型"},
    {"Equipment Name", "设备名称"},
    {"Serial Number", "序列号"},
    {"Serial No", "序列号"},
    {"開始U位", "开始U位"},
    {"結束U位", "结束U位"},
    {"Rack", "机柜名称"},
    {"Start U Position", "开始U位"},
    {"End U Position", "结束U位"},
    {"序列號", "序列号"},
    {"設備描述", "设备说明"},
    {"Device Description", "设备说明"},
}};

const std::array<VocabularyEntry, 7> typeVocabulary = {{
    {"服务器", "伺服器", "Server"},
    {"存储设备", "儲存設備", "Storage"},
    {"网络设备", "網路設備", "Network Equipment"},
    {"安全设备", "安全設備", "Security Equipment"},
    {"小型机", "小型機", "Minicomputer"},
    {"台式机", "桌上型電腦", "Desktop"},
    {"其他设备", "其他設備", "Other Equipment"},
}};

const std::array<VocabularyAlias, 10> typeAliases = {{
    {"服務器", "服务器"},
    {"存儲設備", "存储设备"},
    {"網絡設備", "网络设备"},
    {"台式機", "台式机"},
    {"Servers", "服务器"},
    {"Storage Equipment", "存储设备"},
    {"Network", "网络设备"},
    {"Security", "安全设备"},
    {"Desktop PC", "台式机"},
    {"Other", "其他设备"},
}};

namespace {

// Row order must follow the numeric values of SheetKey, because sheetName uses the key directly as
// the index.
constexpr std::array<VocabularyEntry, 3> kSheetNames = {{
    {"设备列表", "設備清單", "Device List"},
    {"机柜图", "機櫃圖", "Rack Diagram"},
    {"设备明细", "設備明細", "Equipment Details"},
}};

template <std::size_t N, std::size_t M>
std::unordered_map<std::string, std::string_view> buildIndex(
    const std::array<VocabularyEntry, N>& rows, const std::array<VocabularyAlias, M>& aliases) {
  // The values are views of the vocabulary's own text, so the arrays must outlive the map; only
  // the keys are owned.
  std::unordered_map<std::string, std::string_view> index;
  for (const auto& row : rows) {
    index[normalizeKey(row.canonical)] = row.canonical;
    index[normalizeKey(row.zhTW)] = row.canonical;
    index[normalizeKey(row.en)] = row.canonical;
  }
  // Aliases go in last, so an alias whose normalized key equals one from the rows replaces that
  // entry.
  for (const auto& alias : aliases) index[normalizeKey(alias.alias)] = alias.canonical;
  return index;
}

template <std::size_t N>
const VocabularyEntry* findCanonical(const std::array<VocabularyEntry, N>& rows,
                                     std::string_view canonical) {
  for (const auto& row : rows)
    if (row.canonical == canonical) return &row;
  return nullptr;
}

}  // namespace

const std::array<std::string_view, 6> deviceSheetNames = {
    "设备列表", "設備清單", "Device List", "設備列表", "Equipment List", "Devices"};

// Returns the element of supportedLanguages, not the argument, so the result does not depend on
// the caller's buffer. The match is exact, case included; an empty or unknown code gives the first
// supported language.
std::string_view normalizeLanguage(std::string_view language) {
  for (auto code : supportedLanguages)
    if (language == code) return code;
  return supportedLanguages[0];
}

std::string_view VocabularyEntry::in(std::string_view language) const {
  const auto code = normalizeLanguage(language);
  if (code == "zh-TW") return zhTW;
  if (code == "en") return en;
  return canonical;
}

std::string_view sheetName(SheetKey key, std::string_view language) {
  return kSheetNames[static_cast<std::size_t>(key)].in(language);
}

std::optional<SheetKey> sheetKeyFromName(std::string_view key) {
  if (key == "equipment") return SheetKey::equipment;
  if (key == "diagram") return SheetKey::diagram;
  if (key == "details") return SheetKey::details;
  return std::nullopt;
}

// Makes spellings comparable: "Serial_No" and "serial no" both become "serialno". Other
// punctuation stays, so "Serial No." keeps its period and the form without one needs its own
// alias.
std::string normalizeKey(std::string_view text) {
  std::string compact = text::removeSpaces(text);
  std::erase_if(compact, [](char c) { return c == '_' || c == '-'; });
  return text::toLower(compact);
}

const std::unordered_map<std::string, std::string_view>& headerIndex() {
  // Built on the first call and kept for the life of the program; the language makes this
  // initialization run once even with concurrent callers.
  static const auto index = buildIndex(columnVocabulary, columnAliases);
  return index;
}

const std::unordered_map<std::string, std::string_view>& typeIndex() {
  static const auto index = buildIndex(typeVocabulary, typeAliases);
  return index;
}

std::string canonicalHeader(std::string_view header) {
  const auto& index = headerIndex();
  if (auto it = index.find(normalizeKey(header)); it != index.end()) return std::string(it->second);
  // An unknown header loses its spaces but keeps its case, underscores and hyphens, unlike the
  // normalized key used for the search.
  return text::removeSpaces(header);
}

std::string localizeHeader(std::string_view header, std::string_view language) {
  const std::string canonical = canonicalHeader(header);
  if (const auto* row = findCanonical(columnVocabulary, canonical)) return std::string(row->in(language));
  // Falls back to the header as given, not to the space-stripped form in canonical.
  return std::string(header);
}

std::string canonicalType(std::string_view type) {
  const auto& index = typeIndex();
  if (auto it = index.find(normalizeKey(type)); it != index.end()) return std::string(it->second);
  return std::string(type);
}

// Accepts only the exact canonical spelling: "服务器" passes, while "Server" does not until
// canonicalType has converted it.
bool isCanonicalType(std::string_view type) { return findCanonical(typeVocabulary, type) != nullptr; }

std::string localizeType(std::string_view type, std::string_view language) {
  const std::string canonical = canonicalType(type);
  if (const auto* row = findCanonical(typeVocabulary, canonical)) return std::string(row->in(language));
  return std::string(type);
}

bool isDeviceSheetName(std::string_view name) {
  const std::string key = normalizeKey(name);
  // Both sides are normalized, so a tab called "device_list" is accepted through "Device List".
  return std::any_of(deviceSheetNames.begin(), deviceSheetNames.end(),
                     [&](std::string_view accepted) { return normalizeKey(accepted) == key; });
}

// The first accepted name in tab order wins, and the result counts from zero. An empty span or no
// match gives nullopt.
std::optional<std::size_t> findDeviceSheetIndex(std::span<const std::string> sheetNamesInTabOrder) {
  for (std::size_t i = 0; i < sheetNamesInTabOrder.size(); ++i)
    if (isDeviceSheetName(sheetNamesInTabOrder[i])) return i;
  return std::nullopt;
}

}  // namespace velmora
