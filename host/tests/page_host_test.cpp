/*
 * Drives PageHost the way a window system would: page requests, posted messages, dropped files,
 * page loads and closed windows go in, and statuses and scripts come out. FakeShell stands in for
 * the windows and the disk, and Posted for values sent by a page. Replies do not come back as
 * return values: the host runs a script in the window, and delivered() takes the JSON out of it
 * again. Uploads take two steps, first the bytes under a token and then a message that claims the
 * token, and both steps are tied to the window's label. Many checks look at what was not done,
 * such as a body not read or a text not copied, because refusing early is part of the behaviour
 * tested.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "fake_shell.hpp"
#include "velmora/host/page_host.hpp"

namespace velmora::host {
// A const at namespace scope has internal linkage by default; extern makes this name refer to the
// one table linked into the program.
extern const EmbeddedFileTable stubEmbeddedFiles;
}

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using velmora::host::LocalFile;
using velmora::host::PageHost;
using velmora::host::PageRequest;
using velmora::host::PostedValue;

// Starts nothing and reports no error, so no test here can launch a real program.
class RecordingOpener : public velmora::host::Opener {
 public:
  std::optional<std::string> open(const std::string&) override { return std::nullopt; }
};

// A value as a page posts it, that records every copy of its texts: an over-long text
// must be measured, never copied whole.
class Posted : public PostedValue {
 public:
  using Log = std::vector<std::string>;  // "<name>:<units asked, or all>"

  // `length` may claim more than `value` holds. This lets a test go past bounds of hundreds of
  // megabytes without allocating such a text.
  static std::shared_ptr<Posted> text(std::string name, std::string value, std::size_t length = std::string::npos) {
    auto p = std::make_shared<Posted>();
    p->name_ = std::move(name);
    // The size has to be taken before the next line moves the value away.
    p->length_ = length == std::string::npos ? value.size() : length;
    p->text_ = std::move(value);
    return p;
  }
  static std::shared_ptr<Posted> object(std::vector<std::pair<std::string, std::shared_ptr<Posted>>> members) {
    auto p = std::make_shared<Posted>();
    p->object_ = true;
    p->members_ = std::move(members);
    return p;
  }
  // A value with the defaults is neither a text nor an object, which is all a number needs to be
  // here.
  static std::shared_ptr<Posted> number() { return std::make_shared<Posted>(); }

  // Shares one log with every value under this one.
  void logTo(std::shared_ptr<Log> log) {
    // The log is a shared pointer, so the copies made by property() go on writing to the same log.
    // Call this before handing the value to the host, or nothing is recorded.
    log_ = log;
    for (auto& [name, member] : members_) member->logTo(log);
  }

  bool isText() const override { return text_.has_value(); }
  bool isObject() const override { return object_; }
  std::size_t textLength() const override { return length_; }
  // Only for values where isText() holds. npos is logged as "all", and any other count as asked
  // for, even when the text is shorter, since substr stops at the end.
  std::string text(std::size_t units) const override {
    if (log_) log_->push_back(name_ + ":" + (units == std::string::npos ? "all" : std::to_string(units)));
    return text_->substr(0, units);
  }
  std::vector<std::string> propertyNames() const override {
    std::vector<std::string> names;
    for (const auto& [name, member] : members_) names.push_back(name);
    return names;
  }
  // Gives the caller a copy it owns, or null when there is no such member. The members below are
  // shared, not copied.
  std::unique_ptr<PostedValue> property(const std::string& name) const override {
    for (const auto& [n, member] : members_)
      if (n == name) return std::make_unique<Posted>(*member);
    return nullptr;
  }

 private:
  std::string name_;
  std::optional<std::string> text_;
  std::size_t length_ = 0;
  bool object_ = false;
  std::vector<std::pair<std::string, std::shared_ptr<Posted>>> members_;
  std::shared_ptr<Log> log_;
};

// The host messages in the scripts run in a window's page; every script must hand over
// exactly one JSON message.
std::vector<json> delivered(FakeWindow& w) {
  std::vector<json> out;
  // The && makes the script do nothing in a page that has not defined the receiving object.
  const std::string prefix = "window.__velmoraShell&&window.__velmoraShell.deliver(";
  for (const auto& s : w.scripts) {
    EXPECT_TRUE(s.starts_with(prefix) && s.ends_with(")")) << s;
    // Cuts off the prefix and the closing bracket. Parsing the rest as one value fails if the
    // script holds anything more than a single JSON message.
    out.push_back(json::parse(s.substr(prefix.size(), s.size() - prefix.size() - 1)));
  }
  // Emptied so that the next call returns only messages sent after this one.
  w.scripts.clear();
  return out;
}

constexpr const char* kMainPage = "app://localhost/index.html";

class PageHostTest : public ::testing::Test {
 protected:
  PageHostTest() : host(shell, velmora::host::stubEmbeddedFiles, &opener) {
    // The windows must exist in the fake, because it drops scripts for unknown labels and the
    // replies would be lost.
    for (const char* label : {"main", "rack-editor-1"}) shell.addWindow(label);
    dir = fs::temp_directory_path() / ("velmora-page-host-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  ~PageHostTest() override { fs::remove_all(dir); }

  // An upload from a window; `bodyReads` counts how often the body was read.
  int upload(const std::string& label, const std::string& pageUri, const std::string& uri,
             std::optional<std::vector<unsigned char>> body = std::vector<unsigned char>{0x50, 0x4B, 0x03, 0x04}) {
    // The body is passed as a function, so the host can refuse a request without reading it. The
    // limit is one byte above the maximum, enough to tell a body that is too long from one that
    // just fits.
    PageRequest r{"POST", uri, label, pageUri, [this, body](std::size_t limit) {
                    ++bodyReads;
                    EXPECT_EQ(limit, velmora::host::kMaxExportSize + 1);
                    return body;
                  }};
    return host.request(r).status;
  }
  // Claims the upload under `token` for save_export; the reply.
  json claim(const std::string& label, const std::string& token) {
    // "uploads" maps an argument name to a token, so the bytes stored under the token become the
    // command's "bytes" argument.
    const json m = {{"id", 9},
                    {"op", "invoke"},
                    {"cmd", "save_export"},
                    {"args", {{"path", (dir / "up.xlsx").string()}}},
                    {"uploads", {{"bytes", token}}}};
    host.message(label, kMainPage, *Posted::text("message", m.dump()));
    const auto replies = delivered(shell.windows[label]);
    // A null value stands for no reply at all, which differs from a reply that carries an error.
    return replies.empty() ? json() : replies.back();
  }

  // The shell and the opener are declared before the host that is given them: members are built in
  // this order and destroyed in reverse, so both outlive it.
  FakeShell shell;
  RecordingOpener opener;
  PageHost host;
  fs::path dir;
  int bodyReads = 0;
};

TEST(PageHostAddresses, OnlyTheEmbeddedPagesAndBlankFrames) {
  const struct {
    std::string uri;
    bool embedded, navigable;
  } cases[] = {
      {"app://localhost/index.html", true, true},
      {"app://localhost/preview.html?token=1#x", true, true},
      {"app://localhost", true, true},
      {"app://localhost.example/index.html", false, false},
      {"app://localhostx/", false, false},
      {"app://other/index.html", false, false},
      {"https://localhost/index.html", false, false},
      {"file:///etc/passwd", false, false},
      {"about:blank", false, true},
      {"about:srcdoc", false, true},
      {"about:config", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageHost::isEmbeddedPage(c.uri), c.embedded) << c.uri;
    EXPECT_EQ(PageHost::allowsNavigation(c.uri), c.navigable) << c.uri;
  }
  EXPECT_FALSE(PageHost::allowsPageOpenedWindows);
}

TEST_F(PageHostTest, ServesTheEmbeddedFilesOnTheLocalHostOnly) {
  // The body reader is null, so serving a file must not call it.
  auto get = [&](const std::string& uri) { return host.request({"GET", uri, "main", kMainPage, nullptr}); };
  // The query and the fragment are ignored, and "/editor" finds the file "/editor.html", as the
  // comparison with the served bytes below shows.
  const auto editor = get("app://localhost/editor?mode=new#top");
  EXPECT_EQ(editor.status, 200);
  EXPECT_EQ(editor.contentType, "text/html");
  EXPECT_EQ(editor.body, host.pages().serve("/editor.html")->bytes);
  EXPECT_EQ(get("app://localhost").status, 200);
  EXPECT_EQ(get("app://elsewhere/index.html").status, 404);
  EXPECT_EQ(get("not an address").status, 404);
}

// The refused cases share the token t2, so one failed claim of t2 afterwards shows that none of
// them stored anything. Only the accepted case may read the body; the others are settled by label,
// page and address alone.
TEST_F(PageHostTest, UploadAcceptance) {
  const std::string at = "app://localhost/__shell/bytes/";
  const struct {
    std::string what, label, pageUri, uri;
    int status;
    bool bodyRead;
  } cases[] = {
      {"from an embedded page", "main", kMainPage, at + "t1", 204, true},
      {"no window", "", kMainPage, at + "t2", 403, false},
      {"a page elsewhere", "main", "https://example.invalid/", at + "t2", 403, false},
      {"a look-alike origin", "main", "app://localhost.example/", at + "t2", 403, false},
      {"no token", "main", kMainPage, at, 403, false},
      {"another path", "main", kMainPage, "app://localhost/index.html", 403, false},
      {"another host", "main", kMainPage, "app://other/__shell/bytes/t2", 404, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset for each case, since the counter belongs to the fixture and would add up over the
    // loop.
    bodyReads = 0;
    EXPECT_EQ(upload(c.label, c.pageUri, c.uri), c.status);
    EXPECT_EQ(bodyReads, c.bodyRead ? 1 : 0);
  }
  EXPECT_EQ(claim("main", "t2")["error"], "invalid bridge message: no upload for \"bytes\"");
  EXPECT_EQ(claim("main", "t1")["ok"], true);
  // The four bytes of the default upload body, so the claimed bytes did reach the file.
  EXPECT_EQ(fs::file_size(dir / "up.xlsx"), 4u);

  // A body that cannot be read is refused and nothing is kept, not even a short body.
  EXPECT_EQ(upload("main", kMainPage, at + "broken", std::nullopt), 500);
  EXPECT_EQ(claim("main", "broken")["error"], "invalid bridge message: no upload for \"bytes\"");

  // Four unclaimed uploads per window; the fifth is refused, other windows are not.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(upload("main", kMainPage, at + "k" + std::to_string(i)), 204);
  // The count starts at zero here: t1 was claimed and "broken" was never kept. So k0 to k3 fill
  // the four places and k4 is one too many.
  EXPECT_EQ(upload("main", kMainPage, at + "k4"), 429);
  EXPECT_EQ(upload("rack-editor-1", "app://localhost/editor.html", at + "k4"), 204);
  // A claim uses the upload up and frees its place, which is why k4, refused before, is accepted
  // next.
  EXPECT_EQ(claim("main", "k0")["ok"], true);
  EXPECT_EQ(upload("main", kMainPage, at + "k4"), 204);
}

TEST_F(PageHostTest, MessageEnvelopes) {
  const std::string path = (dir / "e.png").string();
  const json save = {{"id", 1}, {"op", "invoke"}, {"cmd", "save_export"}, {"args", {{"path", path}, {"language", "en"}}}};
  const std::string png = "iVBORw0KGgo=";  // the PNG signature
  // Sends one message to the main window and returns the last reply, null if there was none, with
  // the list of texts the host copied on the way.
  auto send = [&](const std::shared_ptr<Posted>& posted, const std::string& pageUri = kMainPage) {
    auto log = std::make_shared<Posted::Log>();
    // Attached before the message is sent, and new for each call, so the log covers this message
    // alone.
    posted->logTo(log);
    host.message("main", pageUri, *posted);
    const auto replies = delivered(shell.windows["main"]);
    return std::pair{replies.empty() ? json() : replies.back(), *log};
  };
  using P = Posted;

  // A text, and { text, binary } with the bytes beside it.
  EXPECT_EQ(send(P::text("message", json{{"id", 1}, {"op", "app.info"}}.dump())).first["value"]["name"], "Velmora");
  auto [saved, savedLog] = send(P::object({{"text", P::text("message", save.dump())}, {"binary", P::object({{"bytes", P::text("bytes", png)}})}}));
  EXPECT_EQ(saved["ok"], true) << saved;
  // The 12 base64 characters with one padding sign decode to 8 bytes, so the file holds the
  // decoded bytes and not the text.
  EXPECT_EQ(fs::file_size(path), 8u);

  // Neither a text nor an object, or no text inside: not a message of the bridge.
  EXPECT_TRUE(send(P::number()).first.is_null());
  EXPECT_TRUE(send(P::object({{"binary", P::object({})}})).first.is_null());

  // A message text beyond every bound: only its head is copied, for the id.
  const auto [oversized, oversizedLog] =
      send(P::text("message", R"({"id":5,"op":"invoke","cmd":"save_export","args":{"bytes":[1,)",
                   velmora::host::BridgeLimits::commandText + 1));
  // The text is cut off and is not valid JSON, yet its id is found in the head. Without the id the
  // page could not tell which call the error belongs to.
  EXPECT_EQ(oversized["id"], 5);
  EXPECT_EQ(oversized["error"], "invalid bridge message: longer than 420478976 bytes");
  // The whole log is compared: one copy of 4096 units and no other read.
  EXPECT_EQ(oversizedLog, (Posted::Log{"message:4096"}));

  // A base64 array beyond its bound is measured, not copied.
  const auto [longBytes, longLog] =
      send(P::object({{"text", P::text("message", save.dump())},
                      {"binary", P::object({{"bytes", P::text("bytes", png, velmora::host::BridgeLimits::base64Length + 1)}})}}));
  EXPECT_EQ(longBytes["error"], "invalid bridge message: \"binary\".bytes is longer than 139810136 characters");
  // Only the command text was copied. The length of the array was asked for, but its text never
  // was, or a "bytes:" entry would follow.
  EXPECT_EQ(longLog, (Posted::Log{"message:all"}));

  // Past 16 arrays the rest are not read at all; an array that is not a text is refused.
  std::vector<std::pair<std::string, std::shared_ptr<Posted>>> many;
  for (int i = 0; i < 40; ++i) many.emplace_back("b" + std::to_string(i), P::text("b", "AA=="));
  const auto [tooMany, tooManyLog] = send(P::object({{"text", P::text("message", save.dump())}, {"binary", P::object(many)}}));
  EXPECT_EQ(tooMany["error"], "invalid bridge message: more than 16 byte arrays");
  // One read for the message and 17 for arrays, out of the 40 offered: the host stops at the first
  // array above the limit.
  EXPECT_EQ(tooManyLog.size(), 1u + 17u);
  EXPECT_EQ(send(P::object({{"text", P::text("message", save.dump())}, {"binary", P::object({{"bytes", P::number()}})}})).first["error"],
            "invalid bridge message: \"binary\".bytes is not base64");

  // A page that is not one of the embedded pages calls nothing.
  EXPECT_EQ(send(P::text("message", json{{"id", 2}, {"op", "app.info"}}.dump()), "https://example.invalid/").first["error"],
            "shell operation \"app.info\" not allowed for window \"main\"");
}

// `size` is given apart from `bytes` so that a file can have a size but no contents, as one past
// the import limit does.
LocalFile fileOf(std::string name, std::optional<std::vector<unsigned char>> bytes, std::int64_t size) {
  LocalFile f;
  f.name = std::move(name);
  f.type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
  f.size = size;
  f.lastModified = 1765880000000;
  f.bytes = std::move(bytes);
  return f;
}

TEST_F(PageHostTest, DroppedFilesReachTheEmbeddedPageOnly) {
  shell.files["/d/设备清单.xlsx"] = fileOf("设备清单.xlsx", std::vector<unsigned char>{'P', 'K', 3, 4, 0}, 5);
  shell.files["/d/big.xlsx"] = fileOf("big.xlsx", std::nullopt, 30u << 20);
  // A folder is a file entry with an error text and no bytes, the same form the fake gives for a
  // missing path.
  shell.files["/d/folder"] = LocalFile{"folder", "Is a directory", "", 0, 0, std::nullopt};

  host.filesDropped("main", kMainPage, {"/d/设备清单.xlsx", "/d/big.xlsx"}, 412, 230);
  auto messages = delivered(shell.windows["main"]);
  ASSERT_EQ(messages.size(), 1u);
  // The whole message is compared, so an added or missing field fails too. The five bytes become
  // eight base64 characters, the last one padding.
  EXPECT_EQ(messages[0], (json{{"kind", "drop"},
                               {"x", 412},
                               {"y", 230},
                               {"files",
                                {{{"name", "设备清单.xlsx"},
                                  {"type", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
                                  {"size", 5},
                                  {"lastModified", 1765880000000},
                                  {"data", "UEsDBAA="}}}}}));
  EXPECT_EQ(shell.filesRead, std::vector<std::string>{"/d/设备清单.xlsx"});  // the first file only

  // Past the import limit: its size, no contents.
  host.filesDropped("main", kMainPage, {"/d/big.xlsx"}, 1, 2);
  messages = delivered(shell.windows["main"]);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0]["files"][0]["data"].is_null());
  // 30u << 20 is 31457280 bytes. The size is still sent without the contents, so the page can see
  // how large the refused file is.
  EXPECT_EQ(messages[0]["files"][0]["size"], 30u << 20);

  // A folder, a missing file, or a window showing anything else: nothing is handed over.
  shell.filesRead.clear();
  host.filesDropped("main", kMainPage, {"/d/folder"}, 1, 2);
  host.filesDropped("main", kMainPage, {"/d/gone.xlsx"}, 1, 2);
  host.filesDropped("main", "https://example.invalid/", {"/d/设备清单.xlsx"}, 1, 2);
  host.filesDropped("main", kMainPage, {}, 1, 2);
  EXPECT_TRUE(delivered(shell.windows["main"]).empty());
  // The folder and the missing file were tried and gave nothing. The file dropped on a foreign
  // page is not in the list, so the page address is checked before the disk is touched.
  EXPECT_EQ(shell.filesRead, (std::vector<std::string>{"/d/folder", "/d/gone.xlsx"}));
}

// openWhenLoaded only remembers the path for the window. The file is read and sent on the first
// load of an embedded page; a blank page loading first neither receives it nor uses it up.
TEST_F(PageHostTest, TheFileTheProgramOpenedGoesToTheFirstEmbeddedPageLoad) {
  shell.files["/d/racks.xlsx"] = fileOf("racks.xlsx", std::vector<unsigned char>{'P', 'K', 3, 4}, 4);
  host.openWhenLoaded("main", "/d/racks.xlsx");
  host.pageLoaded("main", "about:blank");
  EXPECT_TRUE(delivered(shell.windows["main"]).empty());
  EXPECT_TRUE(shell.filesRead.empty());  // read when handed over, not before
  host.pageLoaded("main", kMainPage);
  auto messages = delivered(shell.windows["main"]);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0]["kind"], "open");
  // Four bytes leave one over after a group of three, hence the two padding signs.
  EXPECT_EQ(messages[0]["files"][0]["data"], "UEsDBA==");
  host.pageLoaded("main", kMainPage);  // once
  EXPECT_TRUE(delivered(shell.windows["main"]).empty());

  // A file that cannot be read goes with the reason; a closed window's file is forgotten.
  host.openWhenLoaded("main", "/d/gone.xlsx");
  host.pageLoaded("main", kMainPage);
  // Unlike a drop, where an unreadable file sends nothing, an open request still sends a message.
  // Its entry has only the name and the error, with no size or data.
  EXPECT_EQ(delivered(shell.windows["main"]).at(0)["files"],
            (json{{{"name", "gone.xlsx"}, {"error", "No such file or directory"}}}));
  host.openWhenLoaded("rack-editor-1", "/d/racks.xlsx");
  // Closing has to forget the path, or a later window with the same label would receive a file
  // meant for the old one. The fake keeps its entry for the window, so a wrongly sent message
  // would still be seen below.
  host.windowClosed("rack-editor-1");
  host.pageLoaded("rack-editor-1", "app://localhost/editor.html");
  EXPECT_TRUE(delivered(shell.windows["rack-editor-1"]).empty());
}

// Lengths 0 to 4 cover each remainder of a division by three: one byte over gives two padding
// signs, two give one, none gives no padding. The last case has bytes above 0x7F and needs the "/"
// of the base64 alphabet.
TEST(Base64, EncodesWithPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\xFD", "//79"}};
  for (const auto& [plain, encoded] : cases) {
    // Converted to unsigned char because plain char may be signed; 0xFF keeps its bit pattern and
    // becomes 255.
    const std::vector<unsigned char> bytes(plain.begin(), plain.end());
    EXPECT_EQ(velmora::host::encodeBase64(bytes), encoded) << plain;
    // Decoding the same text must give the bytes back, so the encoder and the decoder are held to
    // one alphabet and one padding rule.
    EXPECT_EQ(velmora::host::decodeBinarySection(json{{"b", encoded}}).at("b"), bytes) << plain;
  }
}

}  // namespace
