// The three template workbooks: the device sheet with its sample devices and the notes
// sheet with the instructions, in Simplified Chinese, Traditional Chinese and English.
#include "velmora/templates.hpp"

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "velmora/i18n.hpp"
#include "velmora/product.hpp"
#include "exports/merged_cell.hpp"

namespace velmora {

using ooxml::Alignment;
using ooxml::BorderStyle;
using ooxml::CellRange;
using ooxml::CellStyle;
using ooxml::HorizontalAlignment;
using ooxml::VerticalAlignment;

using exports::mergedCell;

namespace {

// The values index each Texts array and supportedLanguages, so their order must stay the same as
// in those.
enum Lang { zhCN = 0, zhTW = 1, en = 2 };

// A normalised code other than "en" or "zh-TW" selects Simplified Chinese, so the result is always
// a valid index.
Lang langIndex(std::string_view language) {
  std::string_view l = normalizeLanguage(language);
  return l == "en" ? en : l == "zh-TW" ? zhTW : zhCN;
}

using Texts = std::array<std::string_view, 3>;

// A serial number is a number, a text or absent (0 = absent).
struct Serial {
  // A number other than 0 takes precedence over the text. With 0 and no text the serial cell stays
  // empty.
  double number = 0;
  std::string_view text;
};

// One row of the device sheet, with U positions inclusive at both ends. endZhTW replaces end in
// the Traditional Chinese workbook; it differs only in the first sample, where 1 becomes 2.
struct Sample {
  Texts type;
  int rack;
  int start;
  int end;
  int endZhTW;
  std::string_view model;
  Serial serial;
  Texts description;
};

// Name n is the row number minus one; rack k is the rack number.
const std::array<Sample, 14> samples = {{
    {{"服务器", "伺服器", "Server"}, 1, 1, 1, 2, "Dell R760", {123456, {}}, {"说明文字", "說明文字", "Sample description"}},
    {{"存储设备", "儲存設備", "Storage Device"}, 1, 3, 5, 5, "IBM FS5600", {765321, {}}, {"核心存储", "核心儲存", "Core storage"}},
    {{"存储设备", "儲存設備", "Storage Device"}, 1, 8, 11, 11, "IBM SAN-B24", {}, {"SAN交换机", "SAN交換器", "SAN switch"}},
    {{"小型机", "小型機", "Minicomputer"}, 1, 15, 19, 19, "IBM 9117-MMA", {0, "78H1234"}, {"交易主机", "交易主機", "Transaction host"}},
    {{"安全设备", "資安設備", "Security Device"}, 1, 20, 22, 22, "IPS", {0, "78H1235"}, {}},
    {{"台式机", "桌上型電腦", "Desktop PC"}, 1, 30, 35, 35, {}, {0, "78H1236"}, {}},
    {{"网络设备", "網路設備", "Network Device"}, 1, 40, 42, 42, {}, {0, "78H1237"}, {}},
    {{"服务器", "伺服器", "Server"}, 2, 1, 4, 4, {}, {0, "78H1238"}, {}},
    {{"服务器", "伺服器", "Server"}, 3, 7, 15, 15, {}, {0, "78H1239"}, {}},
    {{"网络设备", "網路設備", "Network Device"}, 4, 41, 42, 42, {}, {0, "78H1240"}, {}},
    {{"服务器", "伺服器", "Server"}, 5, 2, 6, 6, {}, {0, "78H1241"}, {}},
    {{"其他设备", "其他設備", "Other Device"}, 6, 9, 18, 18, {}, {0, "78H1242"}, {}},
    {{"服务器", "伺服器", "Server"}, 7, 10, 12, 12, {}, {0, "78H1243"}, {}},
    {{"语音设备", "語音設備", "Voice Device"}, 8, 1, 4, 4, "AWAYA", {0, "78H1244"}, {"语音设备", "語音設備", "Voice Device"}},
}};

// The number follows directly, so the English prefixes carry their own trailing space: "Device 1",
// but "设备1".
const Texts deviceNamePrefix = {"设备", "設備", "Device "};
const Texts rackNamePrefix = {"机柜", "機櫃", "Rack "};
const Texts notesSheetName = {"模板说明", "範本說明", "Template Notes"};

// The 5 racks per row and 42U named in these texts are the fallbacks of loadSettings; a change
// there needs a change in all three languages.
const std::array<std::string_view, 8> instructionsZhCN = {
    "模板使用说明：",
    "1. 请确保根据”设备列表“Sheet的列进行填写，每行填写一个设备的信息。",
    "2.”型号“，”序列号“，”设备说明“列可留空，其他列都需填写完整。",
    "3. 设备的用途等说明内容可填写在”设备说明“列，但考虑到美观，不宜填写过多内容。",
    "4. 设备的开始和结束U位不能重叠或冲突，不支持同一个U部署多个设备。若设备U位存在冲突，上传后会提示冲突设备。",
    "5.默认的设备类型包括”服务器“、”存储设备“、”网络设备“、”安全设备“、”小型机“，不属于这四种的会被归类为”其他“，不同设备类型会对应不同的颜色，可以在Velmora页面自定义颜色和增加更多分类。",
    "6.默认输出的布局图每排5个机柜，每个机柜42U，可在在Velmora页面自定义。",
    "7.模板”设备列表“Sheet中红色内容为样例，可以删除，但需要保留第一列表头，且表头名称不能修改。",
};

const std::array<std::string_view, 8> instructionsZhTW = {
    "範本使用說明：",
    "1. 請依照「設備清單」工作表的欄位填寫，每列填寫一台設備的資訊。",
    "2.「型號」、「序號」、「設備說明」欄可留空，其他欄位都需填寫完整。",
    "3. 設備的用途等說明內容可填寫在「設備說明」欄，但考量版面美觀，不宜填寫過多內容。",
    "4. 設備的起始與結束U位置不能重疊或衝突，不支援同一個U部署多台設備。若設備U位置有衝突，上傳後會提示衝突的設備。",
    "5. 預設的設備類型包括「伺服器」、「儲存設備」、「網路設備」、「安全設備」、「小型機」，不屬於這幾種的會歸類為「其他」，不同設備類型會對應不同的顏色，可在Velmora頁面自訂顏色及新增更多分類。",
    "6. 預設輸出的配置圖每排5個機櫃，每個機櫃42U，可在Velmora頁面自訂。",
    "7. 範本「設備清單」工作表中的紅色內容為範例，可以刪除，但需保留第一列表頭，且表頭名稱不能修改。",
};

// Ten lines against eight in the Chinese texts, because items 4 and 5 each continue on an indented
// second line.
const std::array<std::string_view, 10> instructionsEn = {
    "Template Instructions:",
    "1. Complete the “Device List” worksheet using its column headings. Enter one device per row.",
    "2.“Model”, “Serial No.”, and “Description” may be left blank; all other fields are required.",
    "3. Enter device purpose or notes in “Description”. Keep the text brief for a clear layout.",
    "4. Start and end U positions must not overlap or conflict. Only one device can occupy a U position.",
    "   Conflicting devices will be flagged after upload.",
    "5. Default device types include “Server”, “Storage Device”, “Network Device”, “Security Device”, “Minicomputer”. Devices outside these types are classified as “Other”. Each type has a different color.",
    "   Customize colors and add categories on the Velmora page.",
    "6. The default layout has 5 racks per row and 42U per rack. Customize these on the Velmora page.",
    "7. Red entries in the “Device List” worksheet are examples and may be deleted. Keep the first row of headers and do not rename them.",
};

// The array length is part of its type and differs by language, hence the template. The last line
// gets a break too, so the text ends with a newline.
template <std::size_t N>
std::string linesWithBreaks(const std::array<std::string_view, N>& lines) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

std::string instructions(Lang lang) {
  switch (lang) {
    case zhTW: return linesWithBreaks(instructionsZhTW);
    case en: return linesWithBreaks(instructionsEn);
    default: return linesWithBreaks(instructionsZhCN);
  }
}

constexpr std::string_view templateFont = "Microsoft YaHei";

// Colours are written as ARGB hex with the alpha first: "FFFF0000" is opaque red.
ooxml::Font font(double size, bool bold = false, std::string color = {}) {
  ooxml::Font f;
  f.name = std::string(templateFont);
  f.size = size;
  f.bold = bold;
  f.color = std::move(color);
  return f;
}

// The eight standard headings of a new device list, in order.
constexpr std::array<std::string_view, 8> headingOrder = {"设备类型", "设备名称", "机柜名称", "开始U位",
                                                          "结束U位",  "型号",     "序列号",   "设备说明"};

// Writes the headings in row 1 and one sample per row from row 2. Column numbers are fixed in the
// calls below, so they must follow the order of headingOrder.
void fillDeviceSheet(ooxml::Worksheet& sheet, Lang lang) {
  const std::string_view code = supportedLanguages[lang];

  CellStyle heading;
  heading.font = font(12, true);
  heading.fill.solidColor = "FFDDEBF7";
  heading.border = ooxml::Border::all(BorderStyle::Thin, "FFBFBFBF");
  heading.alignment.vertical = VerticalAlignment::Center;
  // Columns count from 1 and the array from 0, hence c - 1. The Chinese names serve as keys that
  // localizeHeader turns into the sheet's language.
  for (std::uint32_t c = 1; c <= headingOrder.size(); ++c)
    sheet.setCell(1, c, ooxml::textValue(localizeHeader(headingOrder[c - 1], code)), heading);

  CellStyle sample;
  sample.font = font(12, false, "FFFF0000");
  CellStyle sampleText = sample;
  // "@" is the spreadsheet format for text. It sets how a cell is treated, not what it holds: the
  // numeric serials are still written as numbers.
  sampleText.numberFormat = "@";

  std::uint32_t row = 2;
  for (const Sample& s : samples) {
    // Row 2 holds device 1, so the name number is the row less one.
    const std::string n = std::to_string(row - 1);
    // Empty text becomes a cell without a value, which still receives its style.
    auto text = [](std::string_view t) { return t.empty() ? ooxml::CellValue{} : ooxml::textValue(std::string(t)); };
    sheet.setCell(row, 1, text(s.type[lang]), sample);
    sheet.setCell(row, 2, ooxml::textValue(std::string(deviceNamePrefix[lang]) + n), sample);
    sheet.setCell(row, 3, ooxml::textValue(std::string(rackNamePrefix[lang]) + std::to_string(s.rack)), sample);
    sheet.setCell(row, 4, ooxml::numberValue(s.start), sample);
    // The only position that depends on the language; the start is shared.
    sheet.setCell(row, 5, ooxml::numberValue(lang == zhTW ? s.endZhTW : s.end), sample);
    sheet.setCell(row, 6, text(s.model), sampleText);
    sheet.setCell(row, 7,
                  s.serial.number != 0 ? ooxml::numberValue(s.serial.number) : text(s.serial.text), sampleText);
    sheet.setCell(row, 8, text(s.description[lang]), sampleText);
    ++row;
  }

  // Columns 4 and 5, the U positions, keep the default width.
  sheet.setColumnWidth(1, 14);
  sheet.setColumnWidth(2, 20);
  sheet.setColumnWidth(3, 16);
  sheet.setColumnWidth(6, 16.5);
  sheet.setColumnWidth(7, lang == zhTW ? 10.83 : 10.875);
  sheet.setColumnWidth(8, lang == zhTW ? 41.83 : 41.875);
  CellStyle textColumn;
  textColumn.numberFormat = "@";
  // Styles whole columns, so rows the user adds below the samples are text as well and a typed
  // serial such as "00123" keeps its leading zeros.
  for (std::uint32_t c = 6; c <= 8; ++c) sheet.setColumnStyle(c, textColumn);
}

// Stacks three blocks, each merged over columns 1 to 6: the product name in row 1, the link in row
// 2 and the instructions in rows 3 to 19.
void fillNotesSheet(ooxml::Worksheet& sheet, Lang lang) {
  const Alignment centred{HorizontalAlignment::Center, VerticalAlignment::Center, false};

  CellStyle title;
  title.font = font(20, true);
  title.alignment = centred;
  mergedCell(sheet, CellRange{1, 1, 1, 6}, ooxml::textValue(std::string(product::name)), title);
  sheet.setRowHeight(1, 40);

  CellStyle link;
  link.font = font(11, false, "FF0563C1");
  link.font.underline = ooxml::Underline::Single;
  link.alignment = centred;
  const std::string address(product::webHost);
  // The host serves as both values of the hyperlink, so a change of product::webHost updates them
  // together.
  mergedCell(sheet, CellRange{2, 1, 2, 6}, ooxml::CellValue{ooxml::Hyperlink{address, address}}, link);
  sheet.setRowHeight(2, 36);

  CellStyle body;
  body.font = font(12);
  body.alignment = Alignment{HorizontalAlignment::Left, VerticalAlignment::Top, true};
  // The instructions are a single cell value with line breaks inside, spread over 17 merged rows;
  // longer texts may need a larger range.
  mergedCell(sheet, CellRange{3, 1, 19, 6}, ooxml::textValue(instructions(lang)), body);

  // Column 6 belongs to all three merged blocks, so widening it alone widens each of them.
  sheet.setColumnWidth(6, 71.375);
}

}  // namespace

// The names are string literals in a static array, so the returned view stays valid after the
// call.
std::string_view templateFileName(std::string_view language) {
  static constexpr Texts names = {"example-zh-cn.xlsx", "example-zh-tw.xlsx", "example-en.xlsx"};
  return names[langIndex(language)];
}

// The device sheet is added before the notes, and both take their names from the same language
// index as their contents, which keeps one workbook in one language.
ooxml::Workbook buildTemplateWorkbook(std::string_view language) {
  const Lang lang = langIndex(language);
  ooxml::Workbook book;
  book.properties.creator = std::string(product::name);
  fillDeviceSheet(book.addWorksheet(std::string(sheetName(SheetKey::equipment, supportedLanguages[lang]))), lang);
  fillNotesSheet(book.addWorksheet(std::string(notesSheetName[lang])), lang);
  return book;
}

// Builds the workbook anew on each call; nothing is cached between calls.
std::vector<std::uint8_t> templateWorkbook(std::string_view language) {
  return ooxml::writeWorkbook(buildTemplateWorkbook(language));
}

}  // namespace velmora
