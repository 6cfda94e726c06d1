/*
 * Holds the help text as one table of literals and assembles the printed pages from it.
 * programHelp lists the name and summary of each entry between fixed paragraphs, while
 * commandHelpText wraps a single entry, found by findCommandHelp, in a usage line and an example.
 * The synopsis in that usage line is not stored here: the caller passes it in, and main.cpp keeps
 * it beside the command's function. The table is constant, so the functions share no changing
 * state and can be called in any order.
 */
#include "help.hpp"

#include <algorithm>
#include <iterator>

namespace velmora::cli {

// Every command's last exit status (joined to the literals before it).
#define WRONG_COMMAND_LINE "  2  wrong command line (unknown command or option, missing or extra argument)\n"

const CommandHelp commandHelps[] = {
    {"check", "validate a device list; print its issues or its racks",
     "Reads and validates a device list exactly as the desktop program does when a list is\n"
     "imported: the file checks (an .xlsx name, at most 20 MB, not empty), the settings, then\n"
     "the device sheet's headings and every row. Prints the numbered issues, or the number of\n"
     "devices per rack, in the chosen language.\n"
     "\n"
     "Options:\n"
     "  --lang L              language of the messages: zh-CN (default), zh-TW or en\n"
     "  --settings FILE.json  a stored settings record; missing fields take their defaults\n"
     "  --max-u N             rack capacity in U, 1 to 60 (default 42)\n"
     "  --per-row N           racks per row, 1 to 10 (default 5)\n"
     "  --json                print one JSON value: {\"ok\": true, \"devices\", \"racks\", \"types\"}\n"
     "                        or {\"ok\": false, \"issues\"}\n"
     "  -h, --help            print this help and exit\n"
     "\n"
     "Exit status:\n"
     "  0  the list is valid\n"
     "  1  the list has issues, or the file cannot be read\n"
     WRONG_COMMAND_LINE,
     "velmora check racks.xlsx --lang en --max-u 48"},
    {"export", "write the rack diagram as an Excel workbook, a Word document, a PNG or SVG image or a PDF",
     "Reads and validates a device list and writes its rack diagram to exactly OUT: an Excel\n"
     "drawing workbook (xlsx: a diagram sheet and a details sheet), a Word document with one\n"
     "rack per A4 page (docx), a PNG image (png), an SVG image of any size (svg), or a PDF\n"
     "with one rack per page for printing (pdf). The list gets the file checks of an import\n"
     "(an .xlsx name, at most 20 MB, not empty). An invalid list prints its issues and\n"
     "writes nothing.\n"
     "\n"
     "Options:\n"
     "  --format F            the file's format: xlsx, docx, png, svg or pdf\n"
     "  -o, --output OUT      the file to write (created, or replaced when it exists)\n"
     "  --lang L              language of titles, headings and messages: zh-CN, zh-TW or en\n"
     "  --settings FILE.json  a stored settings record: capacity, racks per row, colours,\n"
     "                        custom types, description placement, rack statistics\n"
     "  --paper P             the PDF's paper: a4 (the default, portrait) or letter\n"
     "  -h, --help            print this help and exit\n"
     "\n"
     "Exit status:\n"
     "  0  the file was written\n"
     "  1  the list has issues, or a file cannot be read or written\n"
     WRONG_COMMAND_LINE,
     "velmora export racks.xlsx --format png -o racks.png --lang en"},
    {"template", "write the template workbook of a language",
     "Writes the device-list template workbook of a language: the device sheet with its\n"
     "headings and sample rows, and a notes sheet with the instructions.\n"
     "\n"
     "Options:\n"
     "  --lang L              the template's language: zh-CN, zh-TW or en\n"
     "  -o, --output OUT      the file to write\n"
     "  -h, --help            print this help and exit\n"
     "\n"
     "Exit status:\n"
     "  0  the file was written\n"
     "  1  the file cannot be written\n"
     WRONG_COMMAND_LINE,
     "velmora template --lang en -o example-en.xlsx"},
    {"table", "print the device table of a workbook as JSON",
     "Reads the device sheet of a workbook as the table editor shows it and prints it as\n"
     "JSON: {\"sourceSheetName\", \"headers\", \"rows\"}. The workbook gets the file checks of\n"
     "an import (an .xlsx name, at most 20 MB, not empty); the rows are not validated.\n"
     "\n"
     "Options:\n"
     "  --lang L              language of the messages: zh-CN (default), zh-TW or en\n"
     "  -h, --help            print this help and exit\n"
     "\n"
     "Exit status:\n"
     "  0  the table was printed\n"
     "  1  the workbook cannot be read or has no device sheet\n"
     WRONG_COMMAND_LINE,
     "velmora table racks.xlsx > racks.json"},
    {"build", "write a JSON table as a validated device-list workbook",
     "Writes a table ({\"sourceSheetName\", \"headers\", \"rows\"}, as printed by the table\n"
     "command) as a device-list workbook and validates it as an import would. An invalid\n"
     "table prints its issues and writes nothing.\n"
     "\n"
     "Options:\n"
     "  -o, --output OUT      the workbook to write\n"
     "  --lang L              language of the headings and messages: zh-CN, zh-TW or en\n"
     "  --settings FILE.json  a stored settings record used for the validation\n"
     "  -h, --help            print this help and exit\n"
     "\n"
     "Exit status:\n"
     "  0  the workbook was written\n"
     "  1  the table has issues, or a file cannot be read or written\n"
     WRONG_COMMAND_LINE,
     "velmora build racks.json -o racks.xlsx --lang en"},
    {"version", "print the program's version",
     "Prints the program's name and version.\n"
     "\n"
     "Exit status:\n"
     "  0  the version was printed\n"
     WRONG_COMMAND_LINE,
     "velmora version"},
    {"help", "print this help, or the help of one command",
     "Prints the help of the program, or of the named command.\n"
     "\n"
     "Exit status:\n"
     "  0  the help was printed\n"
     WRONG_COMMAND_LINE,
     "velmora help export"},
};
// The header declares the array without a bound, so std::size works only where the initializer is
// visible. Code elsewhere needs this count to loop over the entries, and it follows the table by
// itself.
const std::size_t commandHelpCount = std::size(commandHelps);

// Compares names exactly, with case, so "Export" finds nothing. The result points into the
// constant table: it stays valid for the whole run and must not be freed. Callers have to handle
// nullptr, which main.cpp turns into exit status 2.
const CommandHelp* findCommandHelp(std::string_view name) {
  for (const CommandHelp& h : commandHelps)
    if (h.name == name) return &h;
  return nullptr;
}

// Returns the text instead of printing it, because main sends it to standard output when help was
// asked for and to standard error when no command was given.
std::string programHelp() {
  std::string out =
      "Usage: velmora COMMAND [ARGUMENTS] [OPTIONS]\n"
      "       velmora --help | --version\n"
      "\n"
      "Turns a device list kept in an Excel workbook (.xlsx) into rack elevation diagrams:\n"
      "checks the list, exports the diagram as an Excel drawing workbook, a Word document or\n"
      "a PNG image, writes the template workbooks, and converts lists to and from a JSON\n"
      "table. Everything runs on this machine; nothing is uploaded. The desktop program is\n"
      "velmora-desktop.\n"
      "\n"
      "Commands:\n";
  for (const CommandHelp& h : commandHelps) {
    std::string name(h.name);
    // Pads the name to 10 characters so the summaries line up: "check" gets 5 spaces and
    // "template", with 8 letters, gets 2. A name of 9 letters would grow to 11 and push its
    // summary one column right, but still keep the two-space gap that the manual page generator
    // needs between term and meaning. The explicit template argument is needed because 10 is an
    // int.
    name.resize(std::max<std::size_t>(name.size() + 2, 10), ' ');
    out += "  " + name + std::string(h.summary) + "\n";
  }
  // One literal for the compiler: adjacent literals are joined, which is why WRONG_COMMAND_LINE is
  // a macro and not a string constant.
  out +=
      "\n"
      "Options:\n"
      "  -h, --help     print this help and exit\n"
      "  -V, --version  print the version and exit\n"
      "\n"
      "Exit status:\n"
      "  0  success\n"
      "  1  the list has issues, or a file cannot be read or written\n"
      WRONG_COMMAND_LINE
      "\n"
      "Example:\n"
      "  velmora check racks.xlsx --lang en\n"
      "\n"
      "Run 'velmora COMMAND --help' for the options of one command.\n";
  return out;
}

// An empty synopsis adds nothing, not even a space, so the version command gives "Usage: velmora
// version". The blank line after the usage line starts the body as a paragraph of its own, as the
// manual page layout expects.
std::string commandHelpText(const CommandHelp& help, std::string_view synopsis) {
  std::string out = "Usage: velmora " + std::string(help.name);
  if (!synopsis.empty()) out += " " + std::string(synopsis);
  out += "\n\n" + std::string(help.body);
  out += "\nExample:\n  " + std::string(help.example) + "\n";
  return out;
}

#undef WRONG_COMMAND_LINE

}  // namespace velmora::cli
