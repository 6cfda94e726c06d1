/*
 * Drives the bridge the way a page would, with JSON messages sent from labelled windows, and
 * checks the answers. The fixture joins a FakeShell, the real commands and the real window
 * permissions, so a successful save_export writes a file under a temporary directory. Replies and
 * events are read back from the scripts that the bridge ran in each fake window. A test that looks
 * for new messages first clears those scripts, because they pile up otherwise.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fake_shell.hpp"
#include "velmora/host/bridge.hpp"
#include "velmora/host/host_commands.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmora::host::Bridge;
using velmora::host::Caller;
using velmora::host::CommandRegistry;

// Records addresses and reports success, so the tests start no outside program and can check what
// would have been opened.
class NoOpener : public velmora::host::Opener {
 public:
  std::vector<std::string> opened;
  std::optional<std::string> open(const std::string& address) override {
    opened.push_back(address);
    return std::nullopt;
  }
};

// Pulls the host messages out of the scripts the bridge ran in a page.
std::vector<json> delivered(const FakeWindow& w) {
  std::vector<json> out;
  const std::string prefix = "window.__velmoraShell&&window.__velmoraShell.deliver(";
  for (const auto& s : w.scripts) {
    EXPECT_TRUE(s.starts_with(prefix)) << s;
    // What remains between the prefix and the closing ")" is the message's JSON; the extra 1 drops
    // that bracket.
    out.push_back(json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1)));
  }
  return out;
}

class BridgeTest : public ::testing::Test {
 protected:
  // The bridge is built before the commands are registered in the body, so it has to find commands
  // added to the registry later.
  BridgeTest() : bridge(shell, commands, velmora::host::windowPermissions(), "app://localhost") {
    velmora::host::registerHostCommands(commands, opener);
    // The first three labels match a granted pattern; "stray" matches none.
    for (const char* label : {"main", "rack-editor-1", "rack-preview-2", "stray"}) shell.addWindow(label);
    // The process id keeps test programs running at the same time out of each other's directory,
    // which the destructor deletes.
    dir = fs::temp_directory_path() / ("velmora-bridge-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~BridgeTest() override { fs::remove_all(dir); }

  // Sends one message from a window and returns the reply it got.
  json call(const std::string& label, json message, bool embedded = true) {
    // A fresh id per call ties the answer to this message. `message` is a copy, so a test can send
    // the same object again.
    message["id"] = ++lastId;
    auto& w = shell.windows[label];
    w.scripts.clear();
    bridge.handleMessage(Caller{label, embedded}, message.dump());
    for (const auto& m : delivered(w))
      if (m["kind"] == "reply" && m["id"] == lastId) return m;
    ADD_FAILURE() << "no reply";
    return {};
  }
  json invoke(const std::string& label, const std::string& cmd, json args) {
    return call(label, {{"op", "invoke"}, {"cmd", cmd}, {"args", std::move(args)}});
  }

  // The bridge is constructed from shell and commands, so both must be declared before it: members
  // are initialized in declaration order and destroyed in reverse.
  FakeShell shell;
  NoOpener opener;
  CommandRegistry commands;
  Bridge bridge;
  fs::path dir;
  int lastId = 0;
};

// Three layers can refuse a call, in this order: the lookup of the command name, which is
// case-sensitive, the decoding of its arguments, and the command's own checks.
TEST_F(BridgeTest, CommandsAndTheShellsOwnErrors) {
  const std::string path = (dir / "a.png").string();
  const json png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  struct Case {
    std::string cmd;
    json args;
    bool ok;
    // Compared only for calls that must be refused; a success must carry a null value instead.
    std::string error;
  } cases[] = {
      {"save_export", {{"path", path}, {"bytes", png}, {"language", "en"}}, true, ""},
      {"save_export", {{"path", path}, {"bytes", png}, {"language", nullptr}}, true, ""},
      {"save_export", {{"path", path}, {"bytes", png}}, true, ""},
      {"Save_Export", {{"path", path}, {"bytes", png}}, false, "command \"Save_Export\" not found"},
      {"write_file", json::object(), false, "command \"write_file\" not found"},
      {"save_export", {{"bytes", png}}, false, "invalid args for command \"save_export\": missing required key \"path\""},
      {"save_export", {{"path", 5}, {"bytes", png}}, false, "invalid args for command \"save_export\": \"path\" must be a text"},
      {"save_export", {{"path", path}}, false, "invalid args for command \"save_export\": missing required key \"bytes\""},
      {"save_export", {{"path", path}, {"bytes", {1, 256}}}, false,
       "invalid args for command \"save_export\": \"bytes\" must be an array of integers from 0 to 255"},
      {"save_export", {{"path", path}, {"bytes", {1, -1}}}, false,
       "invalid args for command \"save_export\": \"bytes\" must be an array of integers from 0 to 255"},
      {"save_export", {{"path", path}, {"bytes", {1, 2.5}}}, false,
       "invalid args for command \"save_export\": \"bytes\" must be an array of integers from 0 to 255"},
      {"save_export", {{"path", path}, {"bytes", "iVBORw0KGgo="}}, false,
       "invalid args for command \"save_export\": \"bytes\" must be an array of integers from 0 to 255"},
      {"save_export", {{"path", path}, {"bytes", png}, {"language", 1}}, false,
       "invalid args for command \"save_export\": \"language\" must be a text or null"},
      // The argument check comes before the command's own: no extension message here.
      {"save_export", {{"path", "x.txt"}, {"bytes", {"a"}}}, false,
       "invalid args for command \"save_export\": \"bytes\" must be an array of integers from 0 to 255"},
      {"save_export", {{"path", "x.txt"}, {"bytes", png}}, false, "保存路径必须以 .xlsx、.docx 或 .png 结尾"},
      {"open_download", {{"platform", "windows"}}, true, ""},
      {"open_download", {{"platform", "linux"}}, false, "Unknown platform"},
      {"open_download", json::object(), false,
       "invalid args for command \"open_download\": missing required key \"platform\""},
      {"open_download", {{"platform", nullptr}}, false,
       "invalid args for command \"open_download\": \"platform\" must be a text"},
      {"open_download", json::array(), false,
       "invalid args for command \"open_download\": expected a JSON object whose keys are the argument names"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd + " " + c.args.dump());
    const json r = invoke("main", c.cmd, c.args);
    EXPECT_EQ(r["ok"], c.ok);
    if (c.ok) {
      EXPECT_TRUE(r["value"].is_null());
    } else {
      EXPECT_EQ(r["error"], c.error);
    }
  }
  // One address for the whole table: the "linux" and mistyped calls must not have reached the
  // opener.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://velmora.local.site/velmora-windows-x64.zip"});
}

TEST_F(BridgeTest, BinarySectionCarriesBytes) {
  const std::string path = (dir / "b.xlsx").string();
  // The binary section supplies the "bytes" argument, which is missing from args here.
  json m = {{"op", "invoke"}, {"cmd", "save_export"}, {"args", {{"path", path}, {"language", "en"}}},
            {"binary", {{"bytes", "UEsDBAAB"}}}};
  EXPECT_EQ(call("main", m)["ok"], true);
  std::ifstream in(path, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The length 6 is given because the text contains a NUL, where a plain C string would end after
  // four characters.
  EXPECT_EQ(content, std::string("PK\x03\x04\x00\x01", 6));
  // Empty bytes still get the size message; broken base64 is refused by the shell.
  m["binary"]["bytes"] = "";
  // Empty base64 decodes to no bytes, so the call gets through to saveExport, which refuses it in
  // the language asked for.
  EXPECT_EQ(call("main", m)["error"], "Generated file is empty or exceeds 100 MB");
  m["binary"]["bytes"] = "UEs*";
  EXPECT_EQ(call("main", m)["ok"], false);
  // Bytes under a text argument are as mistyped as the JSON array would be.
  const json asText = {{"op", "invoke"}, {"cmd", "open_download"}, {"args", json::object()},
                       {"binary", {{"platform", "AQI="}}}};
  EXPECT_EQ(call("main", asText)["error"], "invalid args for command \"open_download\": \"platform\" must be a text");
}

TEST_F(BridgeTest, UploadsAreClaimedOnceByTheirOwnWindow) {
  const std::string path = (dir / "u.xlsx").string();
  // The ZIP signature and one more byte, five in all, which is the file size expected below.
  bridge.storeUpload("main", "t1", {0x50, 0x4B, 0x03, 0x04, 9});
  // `uploads` maps an argument name to the token its bytes were stored under.
  const json m = {{"op", "invoke"}, {"cmd", "save_export"}, {"args", {{"path", path}}}, {"uploads", {{"bytes", "t1"}}}};
  // Another window cannot claim main's upload.
  EXPECT_EQ(call("rack-editor-1", m)["error"], "invalid bridge message: no upload for \"bytes\"");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(call("main", m)["ok"], true);
  EXPECT_EQ(fs::file_size(path), 5u);
  EXPECT_EQ(call("main", m)["ok"], false);  // claimed already
  // An unknown command drops the bytes sent ahead for it.
  bridge.storeUpload("main", "t3", {0x50, 0x4B, 0x03, 0x04});
  EXPECT_EQ(call("main", {{"op", "invoke"}, {"cmd", "nope"}, {"args", json::object()}, {"uploads", {{"bytes", "t3"}}}})["ok"],
            false);
  json t3 = m;
  t3["uploads"]["bytes"] = "t3";
  EXPECT_EQ(call("main", t3)["error"], "invalid bridge message: no upload for \"bytes\"");
  // A reloaded page's unclaimed uploads are gone.
  bridge.storeUpload("main", "t2", {0x50});
  bridge.pageReset("main");
  json again = m;
  again["uploads"]["bytes"] = "t2";
  EXPECT_EQ(call("main", again)["ok"], false);
}

TEST_F(BridgeTest, CommandsForAnyWindowOperationsByGrant) {
  // stray holds no grant, and its command still runs; the permissions govern shell operations.
  EXPECT_EQ(invoke("stray", "open_download", {{"platform", "macos"}})["ok"], true);
  const json create = {{"op", "window.create"},
                       {"args", {{"label", "rack-preview-9"}, {"url", "preview.html?token=9"}, {"title", "T"},
                                 {"width", 640}, {"height", 480}, {"resizable", true}, {"center", true}}}};
  const json r = call("stray", create);
  EXPECT_EQ(r["error"], "shell operation \"window.create\" not allowed for window \"stray\"");
  EXPECT_EQ(shell.windows.count("rack-preview-9"), 0u);
  EXPECT_EQ(call("stray", {{"op", "window.setTitle"}, {"args", {{"title", "x"}}}})["ok"], false);

  EXPECT_EQ(call("rack-editor-1", create)["ok"], true);
  const auto& w = shell.windows.at("rack-preview-9");
  EXPECT_EQ(w.options.url, "app://localhost/preview.html?token=9");
  EXPECT_EQ(w.options.width, 640);
  EXPECT_TRUE(w.options.center);
  // main holds the grant, so it is the label already in use that refuses this.
  EXPECT_EQ(call("main", create)["error"], "a window with the label \"rack-preview-9\" already exists");

  EXPECT_EQ(call("rack-editor-1", {{"op", "window.setTitle"}, {"args", {{"title", "编辑设备清单"}}}})["ok"], true);
  EXPECT_EQ(shell.windows["rack-editor-1"].title, "编辑设备清单");

  // These names are in the shell's own list but in no grant, which gives "not allowed"; the name
  // tried last is in no list and gives "unknown".
  for (const char* op : {"dialog.message", "dialog.confirm", "window.close", "fs.writeFile", "opener.openUrl"})
    EXPECT_EQ(call("main", {{"op", op}, {"args", json::object()}})["error"],
              "shell operation \"" + std::string(op) + "\" not allowed for window \"main\"");
  EXPECT_EQ(call("main", {{"op", "shell.execute"}})["error"], "unknown shell operation \"shell.execute\"");
}

TEST_F(BridgeTest, PagesOutsideTheEmbeddedOnesCallNothing) {
  // The final false marks the page as not embedded. The label alone would be enough for this
  // command, so the refusal comes from the page.
  const json r = call("main", {{"op", "invoke"}, {"cmd", "open_download"}, {"args", {{"platform", "macos"}}}}, false);
  EXPECT_EQ(r["ok"], false);
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(BridgeTest, WindowAddressesStayOnTheEmbeddedPages) {
  struct Case {
    std::string address;
    std::optional<std::string> resolved;
  } cases[] = {
      {"editor.html?token=1&mode=new", "app://localhost/editor.html?token=1&mode=new"},
      {"/preview.html", "app://localhost/preview.html"},
      {"./index.html", "app://localhost/index.html"},
      {"app://localhost/editor.html", "app://localhost/editor.html"},
      {"https://example.invalid/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"//example.invalid/x", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"app://other/index.html", std::nullopt},
      {"\\\\host\\share", std::nullopt},
      {"a b.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge.resolvePageAddress(c.address), c.resolved) << c.address;
}

TEST_F(BridgeTest, EventDeliveryRule) {
  // Returns the listener id that the bridge hands out, to be compared with the ids in delivered
  // events. A null target listens whatever label an event is addressed to.
  auto listen = [&](const std::string& label, const std::string& event, json target = nullptr) {
    return call(label, {{"op", "event.listen"}, {"args", {{"event", event}, {"target", target}}}})["value"];
  };
  const json mainReady = listen("main", "rack-preview-ready");
  const json previewData = listen("rack-preview-2", "rack-preview-data");
  const json editorData = listen("rack-editor-1", "rack-preview-data");
  const json onlyMine = listen("rack-editor-1", "rack-preview-data", "rack-editor-1");
  EXPECT_EQ(call("stray", {{"op", "event.listen"}, {"args", {{"event", "rack-preview-data"}}}})["ok"], false);

  // Takes a window's events and clears its scripts, so the next call sees just what came later.
  auto eventsIn = [&](const std::string& label) {
    std::vector<json> out;
    for (const auto& m : delivered(shell.windows[label]))
      if (m["kind"] == "event") out.push_back(m);
    shell.windows[label].scripts.clear();
    return out;
  };
  for (const char* l : {"main", "rack-preview-2", "rack-editor-1"}) shell.windows[l].scripts.clear();

  // Addressed to one label: any-target listeners everywhere, plus that label's own.
  EXPECT_EQ(call("main", {{"op", "event.emitTo"},
                          {"args", {{"target", "rack-preview-2"}, {"event", "rack-preview-data"},
                                    {"payload", {{"html", "<p>"}, {"language", "en"}}}}}})["ok"],
            true);
  auto preview = eventsIn("rack-preview-2");
  ASSERT_EQ(preview.size(), 1u);
  EXPECT_EQ(preview[0]["payload"]["html"], "<p>");
  EXPECT_EQ(preview[0]["listeners"], json::array({previewData}));
  auto editor = eventsIn("rack-editor-1");
  ASSERT_EQ(editor.size(), 1u);
  // onlyMine is bound to the label "rack-editor-1", so an event addressed to rack-preview-2 skips
  // it.
  EXPECT_EQ(editor[0]["listeners"], json::array({editorData}));
  EXPECT_TRUE(eventsIn("main").empty());

  // To every window: every listener of the name.
  call("main", {{"op", "event.emit"}, {"args", {{"event", "rack-preview-data"}, {"payload", 1}}}});
  // One message carries both listener ids, in the order they were registered; at(0) throws if no
  // event arrived.
  EXPECT_EQ(eventsIn("rack-editor-1").at(0)["listeners"], json::array({editorData, onlyMine}));

  // Unlisten, and a closed window's listeners go.
  call("rack-preview-2", {{"op", "event.unlisten"}, {"args", {{"id", previewData}}}});
  bridge.windowClosed("rack-editor-1");
  eventsIn("rack-preview-2");
  call("main", {{"op", "event.emit"}, {"args", {{"event", "rack-preview-data"}}}});
  EXPECT_TRUE(eventsIn("rack-preview-2").empty());
  EXPECT_TRUE(eventsIn("rack-editor-1").empty());
  (void)mainReady;
}

TEST_F(BridgeTest, SaveDialogAnswersWithPathOrNothing) {
  const json args = {{"defaultPath", "机柜图_2025-06-21.xlsx"},
                     {"filters", {{{"name", "Excel 文件"}, {"extensions", {"xlsx"}}}}}};
  // nextDialogAnswer stands for the user's choice; an empty optional, set further down, is a
  // cancelled dialog.
  shell.nextDialogAnswer = "/home/u/机柜图.xlsx";
  EXPECT_EQ(call("main", {{"op", "dialog.save"}, {"args", args}})["value"], "/home/u/机柜图.xlsx");
  ASSERT_EQ(shell.dialogs.size(), 1u);
  // The reply holds the path chosen, so the request's own fields are checked in what the fake
  // shell recorded.
  EXPECT_EQ(shell.dialogs[0].defaultPath, "机柜图_2025-06-21.xlsx");
  EXPECT_EQ(shell.dialogs[0].filters.at(0).extensions, std::vector<std::string>{"xlsx"});
  shell.nextDialogAnswer.reset();
  EXPECT_TRUE(call("main", {{"op", "dialog.save"}, {"args", args}})["value"].is_null());
}

// The object with the fields of `patch` set.
json with(json base, const json& patch) {
  // update replaces whole top-level fields and does not merge nested objects, so a patch with
  // "args" must repeat the arguments it wants kept.
  base.update(patch);
  return base;
}

// A payload nested `levels` deep: [[[…1…]]].
std::string nested(std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); }

TEST_F(BridgeTest, MessagesBeyondTheBoundsAreRefusedBeforeAnythingIsCopied) {
  // Gives rack-editor-1 a listener, so the number of scripts there tells whether an emitted event
  // was delivered.
  const std::string listen = R"({"id":1,"op":"event.listen","args":{"event":"e"}})";
  bridge.handleMessage(Caller{"rack-editor-1", true}, listen);
  auto emitted = [&](const std::string& payload) {
    shell.windows["main"].scripts.clear();
    shell.windows["rack-editor-1"].scripts.clear();
    // The text is joined by hand, so a very deep payload gets to the bridge without being parsed
    // here.
    bridge.handleMessage(Caller{"main", true},
                         R"({"id":77,"op":"event.emit","args":{"event":"e","payload":)" + payload + "}}");
    const auto replies = delivered(shell.windows["main"]);
    EXPECT_EQ(replies.size(), 1u);
    return std::pair{replies.empty() ? json() : replies[0], shell.windows["rack-editor-1"].scripts.size()};
  };
  // The message is level 1, its arguments 2: a payload may nest 62 levels more.
  const auto [fits, deliveredFits] = emitted(nested(62));
  // 2 + 62 = 64 levels, exactly the limit.
  EXPECT_EQ(fits["ok"], true);
  EXPECT_EQ(deliveredFits, 1u);
  const std::string tooDeep = "invalid bridge message: nested deeper than 64 levels";
  // 63 levels make 65 in total, one too many; a depth far past the limit must get the same plain
  // refusal.
  for (std::size_t levels : {63u, 100000u}) {
    SCOPED_TRACE(levels);
    const auto [refused, deliveredRefused] = emitted(nested(levels));
    // The refusal still carries the message's id, without which the page could not match it to its
    // call.
    EXPECT_EQ(refused["id"], 77);
    EXPECT_EQ(refused["error"], tooDeep);
    EXPECT_EQ(deliveredRefused, 0u);
  }
  // Deep nesting inside a command's arguments, and in a message without an id (nothing
  // to answer).
  EXPECT_EQ(invoke("main", "save_export", json::parse(R"({"path":"a.png","bytes":)" + nested(70) + "}"))["error"],
            tooDeep);
  shell.windows["main"].scripts.clear();
  bridge.handleMessage(Caller{"main", true}, R"({"op":"event.emit","args":)" + nested(100000) + "}");
  EXPECT_TRUE(shell.windows["main"].scripts.empty());

  // An event message longer than 64 MiB (a command message may carry a whole export).
  const auto [tooLong, deliveredLong] = emitted("\"" + std::string((64u << 20) + 1, 'x') + "\"");
  // 64 << 20 is 67108864, and the payload's text alone has one character more.
  EXPECT_EQ(tooLong["error"], "invalid bridge message: longer than 67108864 bytes");
  EXPECT_EQ(deliveredLong, 0u);

  // A text the backend would not copy whole: answered from its head.
  shell.windows["main"].scripts.clear();
  bridge.handleMessage(Caller{"main", true}, R"({"id":1,"op":"event.listen","args":{"event":"x"}})");
  shell.windows["main"].scripts.clear();
  // The head breaks off inside an array and is no valid JSON, yet its id has to be found. The
  // bridge takes the caller's word for the excess length: this text is short.
  bridge.refuseOversizedMessage(Caller{"main", true}, R"({"id":5,"op":"invoke","cmd":"save_export","args":{"bytes":[1,2,)");
  const auto answers = delivered(shell.windows["main"]);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], 5);
  EXPECT_EQ(answers[0]["error"], "invalid bridge message: longer than 420478976 bytes");
}

TEST_F(BridgeTest, ByteTransportsAreBounded) {
  // Uploads a window may hold unclaimed; other windows and replacing a token are not
  // affected.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(bridge.storeUpload("main", "t" + std::to_string(i), {1}));
  // t0 to t3 fill main's four places, so a fifth token is turned away.
  EXPECT_FALSE(bridge.storeUpload("main", "t4", {1}));
  // t0 exists already: its bytes are replaced and the count stays at four.
  EXPECT_TRUE(bridge.storeUpload("main", "t0", {2}));
  EXPECT_TRUE(bridge.storeUpload("rack-editor-1", "t4", {1}));
  bridge.pageReset("main");
  EXPECT_TRUE(bridge.storeUpload("main", "t4", {1}));

  // A base64 text longer than the largest export's encoding is refused by its length,
  // also when the backend passed only that length.
  const std::string path = (dir / "long.png").string();
  const json save = {{"op", "invoke"}, {"cmd", "save_export"}, {"args", {{"path", path}}}};
  // 100 MiB is 104857600 bytes. Base64 turns each group of three bytes, the last one padded, into
  // four characters: 34952534 groups give 139810136.
  const std::string tooLong = "invalid bridge message: \"binary\".bytes is longer than 139810136 characters";
  shell.windows["main"].scripts.clear();
  // The number stands where the base64 text would be: it is a length, one above the limit, as
  // PageHost::message passes for a text it did not copy.
  bridge.handleMessage(Caller{"main", true}, with(save, {{"id", 1}}).dump(), {{"bytes", 139810137u}});
  EXPECT_EQ(delivered(shell.windows["main"]).at(0)["error"], tooLong);
  EXPECT_FALSE(fs::exists(path));
  json manyArrays = save;
  // "AA==" is valid base64, so the 17 entries are refused for their number, one above 16.
  for (int i = 0; i < 17; ++i) manyArrays["binary"]["b" + std::to_string(i)] = "AA==";
  EXPECT_EQ(call("main", manyArrays)["error"], "invalid bridge message: more than 16 byte arrays");
}

TEST_F(BridgeTest, UploadsNamedByAFailedMessageAreDiscarded) {
  const std::string path = (dir / "f.xlsx").string();
  // Sent after each failed message to find out whether t1 is still stored.
  const json claim = {{"op", "invoke"}, {"cmd", "save_export"}, {"args", {{"path", path}}}, {"uploads", {{"bytes", "t1"}}}};
  struct Case {
    std::string what;
    json message;
  } cases[] = {
      {"broken base64 beside it", with(claim, {{"binary", {{"other", "UEs*"}}}})},
      {"missing command name", with(claim, {{"cmd", nullptr}})},
      {"an operation", {{"op", "event.emit"}, {"args", {{"event", "e"}}}, {"uploads", {{"bytes", "t1"}}}}},
      {"nested too deep", with(claim, {{"args", {{"path", path}, {"deep", json::parse(nested(70))}}}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // ASSERT, because without a stored upload the last check of the round would pass without
    // proving anything.
    ASSERT_TRUE(bridge.storeUpload("main", "t1", {0x50, 0x4B, 0x03, 0x04}));
    call("main", c.message);
    EXPECT_EQ(call("main", claim)["error"], "invalid bridge message: no upload for \"bytes\"");
  }
  // A message that is not the bridge's at all (no id) still drops what it names.
  ASSERT_TRUE(bridge.storeUpload("main", "t1", {0x50, 0x4B, 0x03, 0x04}));
  // Sent directly, since call would add the id that this message must lack.
  bridge.handleMessage(Caller{"main", true}, R"({"op":"invoke","cmd":"save_export","uploads":{"bytes":"t1"}})");
  EXPECT_EQ(call("main", claim)["error"], "invalid bridge message: no upload for \"bytes\"");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(BridgeTest, NewWindowsFitTheScreen) {
  auto create = [&](const std::string& label, json width, json height) {
    return call("main", {{"op", "window.create"},
                         {"args", {{"label", label}, {"url", "preview.html"}, {"width", width}, {"height", height}}}});
  };
  // 2560 x 1600 physical pixels at scale 2 are 1280 x 800 logical ones, the size that oversized
  // requests are cut to.
  shell.monitor = velmora::host::Monitor{2560, 1600, 2};
  EXPECT_EQ(create("rack-preview-a", 1e12, 3e9)["ok"], true);
  EXPECT_EQ(shell.windows["rack-preview-a"].options.width, 1280);
  EXPECT_EQ(shell.windows["rack-preview-a"].options.height, 800);
  EXPECT_EQ(create("rack-preview-b", 640, 480)["ok"], true);
  EXPECT_EQ(shell.windows["rack-preview-b"].options.width, 640);
  // No screen reported: still a size every window system takes.
  shell.monitor.reset();
  // 4294967296 is 2^32, one more than a 32-bit unsigned integer holds, and 1e300 is far beyond 64
  // bits.
  EXPECT_EQ(create("rack-preview-c", 4294967296.0, 1e300)["ok"], true);
  EXPECT_EQ(shell.windows["rack-preview-c"].options.width, 16384);
  EXPECT_EQ(shell.windows["rack-preview-c"].options.height, 16384);
}

TEST_F(BridgeTest, ChosenPathThatIsNotUtf8ReachesSaveExportUnchanged) {
  // 0xC9 followed by "t" and 0xE9 followed by "." are not valid UTF-8, so the path cannot travel
  // in JSON as it is.
  const std::string chosen = (dir / "\xC9t\xE9.png").string();  // Latin-1 bytes
  shell.nextDialogAnswer = chosen;
  const json shown = call("main", {{"op", "dialog.save"}, {"args", json::object()}})["value"];
  EXPECT_EQ(shown, (dir / "\uFFFDt\uFFFD.png").string());
  const json png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // Another window did not choose it.
  EXPECT_EQ(invoke("rack-editor-1", "save_export", {{"path", shown}, {"bytes", png}})["ok"], true);
  // For rack-editor-1 the text is an ordinary path, so the file gets the replacement characters in
  // its name.
  EXPECT_TRUE(fs::exists((dir / "\uFFFDt\uFFFD.png").string()));
  EXPECT_FALSE(fs::exists(chosen));
  // main got this text from its own dialog, so the bridge puts the original bytes back before
  // save_export runs.
  EXPECT_EQ(invoke("main", "save_export", {{"path", shown}, {"bytes", png}})["ok"], true);
  EXPECT_EQ(fs::file_size(chosen), 8u);
}

// A cancelled print is a success with its own value, so a page can tell it from a failure, which
// arrives as an error with the shell's text.
TEST_F(BridgeTest, PrintAnswersWithTheOutcomeOfThePrintDialog) {
  using Kind = velmora::host::PrintOutcome::Kind;
  const struct {
    velmora::host::PrintOutcome outcome;
    // Holds the fields that matter; the loop compares these and ignores others, such as the id.
    json reply;
  } cases[] = {
      {{Kind::printed, ""}, {{"ok", true}, {"value", "printed"}}},
      {{Kind::cancelled, ""}, {{"ok", true}, {"value", "cancelled"}}},
      {{Kind::failed, "Printer offline"}, {{"ok", false}, {"error", "Printer offline"}}},
  };
  for (const auto& c : cases) {
    shell.nextPrintOutcome = c.outcome;
    const json answer = call("main", {{"op", "window.print"}, {"args", json::object()}});
    for (const auto& [key, value] : c.reply.items()) EXPECT_EQ(answer[key], value) << key;
  }
  EXPECT_EQ(shell.printed, (std::vector<std::string>{"main", "main", "main"}));
}

}  // namespace
