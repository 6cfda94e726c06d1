#include <cmath>

#include "velmora/devicelist.hpp"
#include "velmora/i18n.hpp"

namespace velmora {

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
  const ooxml::Workbook workbook = loadDeviceWorkbook(bytes, lang);
  return parseDeviceSheet(findDeviceSheet(workbook), settingNumber(settings.maxU), lang);
}

}  // namespace velmora
