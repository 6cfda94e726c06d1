/*
 * Turns a source text into the requested language and fills its {name} placeholders. The source
 * text itself is the catalogue key, so a text without an entry comes out untranslated instead of
 * failing. The catalogue is indexed once, on first use; after that a call picks the language's
 * text and copies it from left to right, replacing the names found among the parameters.
 */
#include <unordered_map>

#include "velmora/i18n.hpp"
#include "velmora/text.hpp"

namespace velmora {

namespace {

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the placeholder name starting at text[i] (just after "{") when a closing
// "}" follows the name; 0 when text[i..] does not continue a placeholder.
std::size_t placeholderNameLength(std::string_view text, std::size_t i) {
  std::size_t j = i;
  while (j < text.size() && isNameChar(text[j])) ++j;
  if (j == i || j >= text.size() || text[j] != '}') return 0;
  return j - i;
}

const std::unordered_map<std::string_view, const CatalogueEntry*>& catalogueIndex() {
  // The map holds pointers into the catalogue, so its entries must stay in place for the program's
  // life.
  static const auto index = [] {
    std::unordered_map<std::string_view, const CatalogueEntry*> map;
    for (const auto& entry : messageCatalogue()) map.emplace(entry.key, &entry);
    return map;
  }();
  return index;
}

}  // namespace

MessageParam::MessageParam(std::string_view name, double number)
    : name(name), value(text::numberToText(number)) {}

std::vector<std::string> placeholderNames(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') continue;
    if (const auto n = placeholderNameLength(text, i + 1)) {
      names.emplace_back(text.substr(i + 1, n));
      // For "{n}" i moves by 2 to the closing brace, and ++i steps past it.
      i += n + 1;
    }
  }
  return names;
}

std::string translate(std::string_view source, std::string_view language, const MessageParams& params) {
  const std::string_view code = normalizeLanguage(language);
  std::string_view base = source;
  const auto& index = catalogueIndex();
  if (code == "zh-CN") {
    if (source == editedFileSuffixKey) base = "已编辑";
  } else if (auto it = index.find(source); it != index.end()) {
    base = code == "zh-TW" ? it->second->zhTW : it->second->en;
  }

  std::string out;
  out.reserve(base.size() + 16);
  std::size_t i = 0;
  while (i < base.size()) {
    const char c = base[i];
    if (c == '{') {
      if (const auto n = placeholderNameLength(base, i + 1)) {
        const std::string_view name = base.substr(i + 1, n);
        const MessageParam* found = nullptr;
        // There is no break, so among parameters of the same name the last wins.
        for (const auto& p : params)
          if (p.name == name) found = &p;
        if (found) {
          // The walk is over base alone, so braces inside a value are not expanded again.
          out += found->value;
        } else {
          out.append(base.substr(i, n + 2));
        }
        i += n + 2;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace velmora
