// The program's two commands: save_export writes a generated file, open_download opens
// one of the two release archive addresses in the user's browser.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velmora/host/commands.hpp"

namespace velmora::host {

// "en" when the value is exactly "en", "zh-TW" when exactly "zh-TW", "zh-CN" otherwise
// (absent, "zh-CN", any other text, other letter cases).
std::string_view selectMessageLanguage(std::optional<std::string_view> language);

// save_export's checks and write, in the order extension, size, signature, write.
// Returns the refusal in the chosen language, or nullopt when the file was written.
std::optional<std::string> saveExport(const std::string& path, std::span<const unsigned char> bytes,
                                      std::optional<std::string_view> language);

// Largest file save_export writes (100 MiB).
inline constexpr std::size_t kMaxExportSize = 100u * 1024u * 1024u;

// Something that opens an address in the user's default browser; returns the system's
// error text when it cannot be started.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual std::optional<std::string> open(const std::string& address) = 0;
};

// Opens addresses by starting a program (found through PATH) with the address as its
// only argument, inheriting standard input, output and error, without waiting for it.
// `adopt` receives the started process id so the caller's event loop can reap it.
class ProgramOpener : public Opener {
 public:
  ProgramOpener(std::string program, std::function<void(long pid)> adopt)
      : program_(std::move(program)), adopt_(std::move(adopt)) {}
  std::optional<std::string> open(const std::string& address) override;

 private:
  std::string program_;
  std::function<void(long)> adopt_;
};

// The program that opens addresses on this platform ("xdg-open" on Linux, "open" on macOS).
std::string_view systemOpenerProgram();

// The release archive address for "windows" or "macos" (exact); nullopt otherwise.
std::optional<std::string> downloadUrl(std::string_view platform);

// open_download: "Unknown platform" for any other key, the opener's error text when it
// cannot be started, nullopt when started.
std::optional<std::string> openDownload(std::string_view platform, Opener& opener);

// Registers save_export and open_download.
void registerHostCommands(CommandRegistry& registry, Opener& opener);

// The operating system's description of an error number, with the number:
// "No such file or directory (os error 2)".
std::string systemErrorText(int error);

}  // namespace velmora::host
