/*
 * Checks that a platform name leads to one fixed archive address, which is passed to the system's
 * opener program. The real ProgramOpener is run, but PATH is pointed at a folder in the temporary
 * directory, so the program it finds is a shell script that writes down its arguments. Each
 * started process is reported through a callback into a list, which the tests use both to wait for
 * the script and to prove that nothing was started. PATH belongs to the whole process, so it is
 * saved before each test and put back after it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "velmora/host/host_commands.hpp"

namespace {

namespace fs = std::filesystem;
using velmora::host::openDownload;
using velmora::host::ProgramOpener;

// Puts a folder with a fake opener first on PATH; the fake writes its arguments to a file.
class OpenDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart; the removal clears what an
    // earlier process with the same id may have left.
    dir = fs::temp_directory_path() / ("velmora-open-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "bin");
    const char* old = std::getenv("PATH");
    // getenv gives null for an unset variable, which a std::string must not be built from.
    oldPath = old ? old : "";
  }
  void TearDown() override {
    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // The script prints the argument count and then each argument on its own line. It writes to a
  // .tmp file and renames it, so args.txt is complete whenever it exists. The old PATH stays
  // behind the fake folder because the script itself needs mv.
  void installFakeOpener() {
    const auto script = dir / "bin" / std::string(velmora::host::systemOpenerProgram());
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir / "args.txt").string()
                          << ".tmp' && mv '" << (dir / "args.txt").string() << ".tmp' '"
                          << (dir / "args.txt").string() << "'\n";
    // A file made by ofstream has no execute permission, and the opener could not be started
    // without it.
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
  }
  std::string waitForArgs() {
    // The command does not wait for the opener; the test does.
    for (long pid : pids) ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
    pids.clear();
    std::ifstream in(dir / "args.txt");
    std::string all, line;
    while (std::getline(in, line)) all += line + "|";
    // Removed so that the next call sees only the next opener's arguments; with no file the result
    // is an empty string.
    fs::remove(dir / "args.txt");
    return all;
  }
  fs::path dir;
  std::string oldPath;
  std::vector<long> pids;
};

TEST_F(OpenDownloadTest, OpensTheArchiveAddressOfEachPlatform) {
  installFakeOpener();
  ProgramOpener opener(std::string(velmora::host::systemOpenerProgram()), [this](long pid) { pids.push_back(pid); });
  EXPECT_EQ(openDownload("windows", opener), std::nullopt);
  // The leading 1 is the argument count: the address arrives as a single argument with nothing
  // beside it.
  EXPECT_EQ(waitForArgs(), "1|https://velmora.local.site/velmora-windows-x64.zip|");
  EXPECT_EQ(openDownload("macos", opener), std::nullopt);
  EXPECT_EQ(waitForArgs(), "1|https://velmora.local.site/velmora-macos-universal.zip|");
}

TEST_F(OpenDownloadTest, UnknownPlatformStartsNothing) {
  installFakeOpener();
  ProgramOpener opener(std::string(velmora::host::systemOpenerProgram()), [this](long pid) { pids.push_back(pid); });
  // Names must match exactly: another case, a trailing space or a full address is refused, so a
  // caller cannot choose what gets opened.
  for (const char* platform : {"WINDOWS", "", "linux", "macos ", "https://example.invalid/x.zip"}) {
    EXPECT_EQ(openDownload(platform, opener), "Unknown platform") << platform;
  }
  EXPECT_TRUE(pids.empty());
}

TEST_F(OpenDownloadTest, MissingOpenerGivesTheSystemError) {
  ::setenv("PATH", (dir / "bin").string().c_str(), 1);  // an empty folder only
  ProgramOpener opener(std::string(velmora::host::systemOpenerProgram()), [this](long pid) { pids.push_back(pid); });
  // The failed start comes back as the result of the call itself, and no process id is reported
  // for it.
  EXPECT_EQ(openDownload("windows", opener), "No such file or directory (os error 2)");
  EXPECT_TRUE(pids.empty());
}

}  // namespace
