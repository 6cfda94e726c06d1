// Writes the sample workbook and document to a folder, for the check with real
// consumers (LibreOffice, openpyxl, python-docx). Usage: ooxml_samples <folder>
#include <cstdio>
#include <fstream>
#include <string>

#include "ooxml_samples.hpp"

namespace {

bool save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  bool ok = save(dir + "/sample.xlsx", velmora::ooxml::writeWorkbook(ooxml_test::sampleWorkbook())) &&
            save(dir + "/sample.docx", velmora::ooxml::docx::writeDocument(ooxml_test::sampleDocument()));
  return ok ? 0 : 1;
}
