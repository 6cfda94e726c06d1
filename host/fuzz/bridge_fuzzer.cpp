// The bridge's message decoding and command dispatch on arbitrary input. The input is a
// run of messages separated by 0xFF bytes (never part of UTF-8 text); the first byte of
// each picks the sending window, whether it shows an embedded page, what the save dialog
// answers, whether an upload is stored ahead of it, whether base64 bytes travel beside it
// and whether the text goes through the oversized-message path. Every script
// the bridge runs in a page must hand over one JSON message; any crash, leak or sanitizer
// report is a finding. save_export writes only into a scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fake_shell.hpp"
#include "velmora/host/bridge.hpp"
#include "velmora/host/host_commands.hpp"

namespace {

using nlohmann::json;
namespace host = velmora::host;

class NoOpener : public host::Opener {
 public:
  std::optional<std::string> open(const std::string&) override { return std::nullopt; }
};

// Made once and never destroyed: the exit handler that removes the folder runs after the
// static objects are gone.
const std::string& scratch() {
  static const std::string* dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("velmora-bridge-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    auto* path = new std::string(d.string());
    std::atexit([] { std::filesystem::remove_all(scratch()); });
    return path;
  }();
  return *dir;
}

// save_export as the program registers it, except that the path is confined to the
// scratch folder (its characters kept, "/" replaced), so the checks up to the write run.
void registerCommands(host::CommandRegistry& registry, host::Opener& opener) {
  host::registerHostCommands(registry, opener);
  registry.add("save_export", [](host::Arguments& args) {
    std::string path = args.text("path");
    const std::vector<unsigned char> bytes = args.takeBytes("bytes");
    const std::optional<std::string> language = args.optionalText("language");
    if (path.size() > 200) path.resize(200);
    for (char& c : path)
      if (c == '/') c = '_';
    if (auto error = host::saveExport(scratch() + "/f" + path, bytes, language))
      return host::CommandResult::failure(std::move(*error));
    return host::CommandResult::success();
  });
}

void checkScripts(FakeShell& shell) {
  const std::string_view prefix = "window.__velmoraShell&&window.__velmoraShell.deliver(";
  for (auto& [label, w] : shell.windows) {
    for (const auto& s : w.scripts) {
      if (!s.starts_with(prefix) || !s.ends_with(")")) __builtin_trap();
      if (!json::accept(std::string_view(s).substr(prefix.size(), s.size() - prefix.size() - 1))) __builtin_trap();
    }
    w.scripts.clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* labels[] = {"main", "rack-editor-1", "rack-preview-2", "stray"};
  FakeShell shell;
  for (const char* l : labels) shell.addWindow(l);
  shell.monitor = host::Monitor{1920, 1080, 1};
  NoOpener opener;
  host::CommandRegistry commands;
  registerCommands(commands, opener);
  host::Bridge bridge(shell, commands, host::windowPermissions(), "app://localhost");

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  int n = 0;
  while (start < input.size() && n++ < 64) {
    std::size_t end = input.find('\xFF', start);
    if (end == std::string_view::npos) end = input.size();
    std::string_view piece = input.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    const auto control = static_cast<unsigned char>(piece[0]);
    piece.remove_prefix(1);
    const host::Caller caller{labels[control & 3], (control & 4) == 0};
    // With bit 3, the text up to the first 0x01 byte is what the save dialog answers.
    shell.nextDialogAnswer.reset();
    if (const auto cut = piece.find('\x01'); (control & 8) && cut != std::string_view::npos) {
      shell.nextDialogAnswer = std::string(piece.substr(0, cut));
      piece.remove_prefix(cut + 1);
    }
    if (control & 16) bridge.storeUpload(caller.label, "t" + std::to_string(control >> 5), {0x50, 0x4B, 0x03, 0x04});
    if ((control & 0xE0) == 0xE0) {
      bridge.refuseOversizedMessage(caller, piece);
    } else {
      bridge.handleMessage(caller, piece, (control & 0x60) == 0x40 ? json{{"bytes", std::string(piece.substr(0, 12))}}
                                                                  : json(nullptr));
    }
    if (control == 0x3F) bridge.pageReset(caller.label);
    checkScripts(shell);
  }
  return 0;
}
