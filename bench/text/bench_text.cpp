// Number-to-text and white-space helpers over a device list's worth of values.
#include <string>
#include <vector>

#include "median.hpp"
#include "velmora/text.hpp"

int main() {
  std::vector<double> values;
  // Mixes whole numbers with long fractions: 3 stays 3, while 4 becomes 0.5714...
  for (int i = 0; i < 20000; ++i) values.push_back(i % 3 == 0 ? i : i / 7.0);
  std::vector<std::string> texts;
  // The three bytes are U+3000, the ideographic space, in UTF-8. The literal is split after them
  // because the D of Device would otherwise be read as another hex digit.
  for (int i = 0; i < 20000; ++i) texts.push_back("  \xE3\x80\x80" "Device Name " + std::to_string(i) + " \t");
  std::size_t sink = 0;
  velmora::bench::report("numberToText x20000", velmora::bench::medianMs(15, [&] {
    for (double v : values) sink += velmora::text::numberToText(v).size();
  }));
  velmora::bench::report("trim x20000", velmora::bench::medianMs(15, [&] {
    for (const auto& s : texts) sink += velmora::text::trim(s).size();
  }));
  velmora::bench::report("toLower(removeSpaces) x20000", velmora::bench::medianMs(15, [&] {
    for (const auto& s : texts) sink += velmora::text::toLower(velmora::text::removeSpaces(s)).size();
  }));
  // Returning a value that depends on sink keeps the results in use; the status is 0 when any text
  // was produced.
  return sink == 0;
}
