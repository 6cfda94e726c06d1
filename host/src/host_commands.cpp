/*
 * Gives pages two commands, saving an export and opening a download, and holds the checks behind
 * them. saveExport tests the extension, then the size, then the leading bytes, and opens the
 * target file only after these pass. openDownload turns a platform name into a fixed address and
 * hands it to an Opener. Both report success as std::nullopt and failure as a text, which the
 * lambdas in registerHostCommands wrap into a CommandResult.
 */
#include "velmora/host/host_commands.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "velmora/product.hpp"

extern char** environ;

namespace velmora::host {

namespace {

struct Messages {
  std::string_view extension, size, contents, writeFailed;
};

constexpr Messages kZhCN{
    "保存路径必须以 .xlsx、.docx 或 .png 结尾",
    "生成文件为空或超过 100 MB",
    "文件内容与扩展名不匹配",
    "无法保存文件",
};
constexpr Messages kZhTW{
    "儲存路徑必須以 .xlsx、.docx 或 .png 結尾",
    "產生的檔案為空或超過 100 MB",
    "檔案內容與副檔名不符",
    "無法儲存檔案",
};
constexpr Messages kEn{
    "Save path must end with .xlsx, .docx or .png",
    "Generated file is empty or exceeds 100 MB",
    "File contents do not match the extension",
    "Could not save file",
};

const Messages& messagesFor(std::optional<std::string_view> language) {
  const auto code = selectMessageLanguage(language);
  if (code == "en") return kEn;
  if (code == "zh-TW") return kZhTW;
  return kZhCN;
}

// The extension of the path's final component: the text after its last ".", none when
// the component has no "." or begins with its only ".". Letters A-Z are lower-cased.
std::optional<std::string> extensionOf(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without this line ".." would pass the next test, its last dot being at index 1, and yield an
  // empty extension instead of none.
  if (name == "." || name == "..") return std::nullopt;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// .xlsx and .docx files are both ZIP containers, so this signature cannot tell one from the other.
constexpr std::array<unsigned char, 4> kZipSignature{0x50, 0x4B, 0x03, 0x04};
constexpr std::array<unsigned char, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

std::string systemErrorText(int error) {
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// The match is exact, so "en" gives English while "en-US" or a missing language falls through to
// "zh-CN".
std::string_view selectMessageLanguage(std::optional<std::string_view> language) {
  if (language == "en") return "en";
  if (language == "zh-TW") return "zh-TW";
  return "zh-CN";
}

std::optional<std::string> saveExport(const std::string& path, std::span<const unsigned char> bytes,
                                      std::optional<std::string_view> language) {
  const Messages& m = messagesFor(language);

  const auto ext = extensionOf(path);
  std::span<const unsigned char> signature;
  // For a path without an extension `ext` is std::nullopt, which equals none of these texts and so
  // ends in the last branch.
  if (ext == "xlsx" || ext == "docx") {
    signature = kZipSignature;
  } else if (ext == "png") {
    signature = kPngSignature;
  } else {
    return std::string(m.extension);
  }

  if (bytes.empty() || bytes.size() > kMaxExportSize) return std::string(m.size);

  // The length comparison has to come first: std::equal would otherwise read past the end of
  // content shorter than its signature.
  if (bytes.size() < signature.size() || !std::equal(signature.begin(), signature.end(), bytes.begin()))
    return std::string(m.contents);

  const auto writeFailed = [&](int error) {
    return std::string(m.writeFailed) + ": " + systemErrorText(error);
  };
  // The system takes the path up to its first NUL: "/home/u/.bashrc\0.png" would pass
  // the extension check as a PNG and write /home/u/.bashrc. No file name holds one.
  if (path.find('\0') != std::string::npos) return writeFailed(EINVAL);
  // O_TRUNC empties an existing file, so the open waits until the checks have passed and a refused
  // export leaves that file as it was.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return writeFailed(errno);
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than offered, so the loop goes on from `written` until the whole
    // span is out.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close can overwrite errno, so the cause of the failed write is kept first.
      const int error = errno;
      ::close(fd);
      return writeFailed(error);
    }
    written += static_cast<std::size_t>(n);
  }
  // The file is closed before the reply; a failing close (e.g. a full disk on a
  // network file system) is a failed write.
  if (::close(fd) != 0 && errno != EINTR) return writeFailed(errno);
  return std::nullopt;
}

std::optional<std::string> ProgramOpener::open(const std::string& address) {
  pid_t pid = 0;
  std::string program = program_;
  // argv needs pointers to non-const characters, which the const address cannot give; a local copy
  // can.
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  // The result is the error number itself, not -1 with errno set. Success means that the program
  // was started, not that it has opened the address.
  const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) return systemErrorText(error);
  if (adopt_) adopt_(static_cast<long>(pid));
  return std::nullopt;
}

std::string_view systemOpenerProgram() {
#if defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}

std::optional<std::string> downloadUrl(std::string_view platform) {
  if (platform == "windows") return std::string(product::webHost) + "/velmora-windows-x64.zip";
  if (platform == "macos") return std::string(product::webHost) + "/velmora-macos-universal.zip";
  return std::nullopt;
}

std::optional<std::string> openDownload(std::string_view platform, Opener& opener) {
  const auto url = downloadUrl(platform);
  if (!url) return std::string("Unknown platform");
  return opener.open(*url);
}

void registerHostCommands(CommandRegistry& registry, Opener& opener) {
  registry.add("save_export", [](Arguments& args) {
    // Decoded in the order path, bytes, language before anything is examined.
    const std::string path = args.text("path");
    const std::vector<unsigned char> bytes = args.takeBytes("bytes");
    const std::optional<std::string> language = args.optionalText("language");
    if (auto error = saveExport(path, bytes, language)) return CommandResult::failure(std::move(*error));
    return CommandResult::success();
  });
  // opener is captured by reference and must live as long as this command can be called.
  registry.add("open_download", [&opener](Arguments& args) {
    const std::string platform = args.text("platform");
    if (auto error = openDownload(platform, opener)) return CommandResult::failure(std::move(*error));
    return CommandResult::success();
  });
}

}  // namespace velmora::host
