#include <cmath>

#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"

namespace velmora {

namespace {

// ASCII case folding is enough: no other character lower-cases to the letters of "xlsx",
// so this agrees with a page's toLowerCase().endsWith(".xlsx").
bool hasWorkbookExtension(std::string_view name) {
  constexpr std::string_view extension = ".xlsx";
  if (name.size() < extension.size()) return false;
  const std::string_view tail = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < extension.size(); ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != extension[i]) return false;
  }
  return true;
}

}  // namespace

void checkImportFile(std::string_view fileName, std::optional<std::uint64_t> size, std::string_view language) {
  if (!hasWorkbookExtension(fileName)) throw InputError({translate("请选择 .xlsx 格式的 Excel 文件。", language)});
  if (size) checkImportSize(*size, language);
}

void checkImportSize(std::uint64_t size, std::string_view language) {
  if (size > maxImportBytes) throw InputError({translate("文件超过 20 MB，请拆分设备清单后重试。", language)});
  if (size == 0) throw InputError({translate("文件为空，请重新选择。", language)});
}

ooxml::Workbook loadDeviceWorkbook(std::span<const std::uint8_t> bytes, std::string_view language) {
  try {
    return ooxml::readWorkbook(bytes);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // Whatever the reader refuses (not a package, damaged, encrypted, oversized) is one
    // message for the user.
    throw InputError({translate("无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。", language)});
  }
}

DiagramData readDeviceList(std::span<const std::uint8_t> bytes, const Settings& settings) {
  auto problems = validateSettings(settings);
  if (!problems.empty()) throw InputError(std::move(problems));
  const std::string_view lang = settings.languageCode();
  return parseDeviceWorkbook(loadDeviceWorkbook(bytes, lang), settingNumber(settings.maxU), lang);
}

}  // namespace velmora
