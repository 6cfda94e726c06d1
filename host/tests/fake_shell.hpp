// A ShellBackend that records what the shell was asked to do.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "velmora/host/shell.hpp"

// What a window was created with and what was done to it since. The size defaults matter for
// windows added by addWindow, which sets only the title; createWindow overwrites them.
struct FakeWindow {
  velmora::host::WindowOptions options;
  std::string title;
  double width = 980, height = 680;
  bool centered = false;
  std::vector<std::string> scripts;  // scripts run in the page, in order
};

// Holds the state in plain public maps and lists, so a test sets answers before a call and reads
// the records after it. Dialogs and printing finish inside the call: `done` has already run when
// showSaveDialog or printWindow returns.
class FakeShell : public velmora::host::ShellBackend {
 public:
  std::map<std::string, FakeWindow> windows;
  std::optional<velmora::host::Monitor> monitor;
  // Stays set until the test changes it, so each later dialog gets the same answer.
  std::optional<std::string> nextDialogAnswer;
  std::vector<std::string> printed;  // labels of the windows printed
  velmora::host::PrintOutcome nextPrintOutcome;
  std::vector<velmora::host::SaveDialogOptions> dialogs;
  std::map<std::string, velmora::host::LocalFile> files;  // by path; any other path is missing
  // Mutable because readLocalFile is const and still has to record the path.
  mutable std::vector<std::string> filesRead;             // paths read, in order
  std::vector<long> children;                             // processes handed over to be reaped

  void addWindow(const std::string& label) { windows[label].title = "Velmora"; }

  std::optional<std::string> createWindow(const velmora::host::WindowOptions& o) override {
    // A label already in the map keeps its entry: the options, title, size and centring are
    // replaced, but the recorded scripts stay.
    auto& w = windows[o.label];
    w.options = o;
    w.title = o.title;
    w.width = o.width;
    w.height = o.height;
    w.centered = o.center;
    return std::nullopt;
  }
  std::vector<std::string> windowLabels() const override {
    std::vector<std::string> labels;
    for (const auto& [l, w] : windows) labels.push_back(l);
    return labels;
  }
  std::optional<velmora::host::WindowInfo> windowInfo(const std::string& label) const override {
    const auto it = windows.find(label);
    if (it == windows.end()) return std::nullopt;
    return velmora::host::WindowInfo{it->second.title, it->second.width, it->second.height, 1};
  }
  bool setTitle(const std::string& label, const std::string& title) override {
    // Looked up first, because operator[] would add a window for an unknown label.
    if (!windows.count(label)) return false;
    windows[label].title = title;
    return true;
  }
  std::optional<velmora::host::Monitor> monitorOf(const std::string&) const override { return monitor; }
  bool setInnerSize(const std::string& label, double w, double h) override {
    windows[label].width = w;
    windows[label].height = h;
    return true;
  }
  bool centerOnMonitor(const std::string& label) override {
    windows[label].centered = true;
    return true;
  }
  void showSaveDialog(const std::string&, const velmora::host::SaveDialogOptions& options,
                      std::function<void(std::optional<std::string>)> done) override {
    dialogs.push_back(options);
    done(nextDialogAnswer);
  }
  void printWindow(const std::string& label, std::function<void(velmora::host::PrintOutcome)> done) override {
    printed.push_back(label);
    done(nextPrintOutcome);
  }
  void runScript(const std::string& label, const std::string& script) override {
    // A script for an unknown label is dropped, so a test must add the window before it expects
    // messages there.
    if (windows.count(label)) windows[label].scripts.push_back(script);
  }
  velmora::host::LocalFile readLocalFile(const std::string& path) const override {
    // Recorded before the lookup, so attempts on missing files show up too.
    filesRead.push_back(path);
    if (const auto it = files.find(path); it != files.end()) return it->second;
    velmora::host::LocalFile missing;
    // The part after the last slash: "/d/gone.xlsx" gives "gone.xlsx". Without a slash rfind
    // returns npos, npos + 1 wraps to 0, and the whole path is the name.
    missing.name = path.substr(path.rfind('/') + 1);
    missing.error = "No such file or directory";
    return missing;
  }
  void watchChild(long pid) override { children.push_back(pid); }
};
