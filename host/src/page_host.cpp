#include "velmora/host/page_host.hpp"

#include "velmora/host/permissions.hpp"

namespace velmora::host {

using nlohmann::json;

namespace {

// The host and the path of an address ("app://localhost/a/b?q#f" → "localhost",
// "/a/b"), the path still percent-encoded; nullopt for an address without "//".
struct Address {
  std::string host;
  std::string path;
};

std::optional<Address> splitAddress(std::string_view uri) {
  const auto colon = uri.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = uri.substr(colon + 3);
  const auto pathStart = std::min(rest.find_first_of("/?#"), rest.size());
  const std::string_view host = rest.substr(0, pathStart);
  rest.remove_prefix(pathStart);
  return Address{std::string(host), std::string(rest.substr(0, std::min(rest.find_first_of("?#"), rest.size())))};
}

// A local file as a page receives it: {name, type, size, lastModified, data (base64, or
// null past the import limit)}, or {name, error}.
json fileEntry(const LocalFile& file) {
  json entry = {{"name", file.name}};
  if (file.error) {
    entry["error"] = *file.error;
    return entry;
  }
  entry["type"] = file.type;
  entry["size"] = file.size;
  entry["lastModified"] = file.lastModified;
  entry["data"] = file.bytes ? json(encodeBase64(*file.bytes)) : json(nullptr);
  return entry;
}

}  // namespace

PageHost::PageHost(ShellBackend& backend, EmbeddedFileTable files, Opener* opener)
    : backend_(backend),
      pages_(files),
      ownOpener_(opener ? nullptr
                        : std::make_unique<ProgramOpener>(std::string(systemOpenerProgram()),
                                                          [&backend](long pid) { backend.watchChild(pid); })),
      bridge_(backend, commands_, windowPermissions(), kPageOrigin) {
  registerHostCommands(commands_, opener ? *opener : *ownOpener_);
}

bool PageHost::isEmbeddedPage(std::string_view uri) {
  const std::string_view origin = kPageOrigin;
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

bool PageHost::allowsNavigation(std::string_view uri) {
  return isEmbeddedPage(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

PageResponse PageHost::request(const PageRequest& request) {
  const auto address = splitAddress(request.uri);
  const bool local = address && address->host == "localhost";
  if (local && request.method == "POST") {
    // Bytes a page sends ahead of a command: kept for the sending window only.
    const std::string_view prefix = Bridge::kUploadPath;
    const std::string token = address->path.starts_with(prefix) ? address->path.substr(prefix.size()) : "";
    if (request.windowLabel.empty() || token.empty() || !isEmbeddedPage(request.pageUri))
      return {403, "Forbidden", {}, {}};
    // One byte over the largest export is enough for any size check to refuse it. A
    // refused upload makes the page send its bytes beside the message instead.
    auto body = request.readBody ? request.readBody(kMaxExportSize + 1) : std::vector<unsigned char>{};
    if (!body) return {500, "Internal Server Error", {}, {}};
    if (!bridge_.storeUpload(request.windowLabel, token, std::move(*body))) return {429, "Too Many Requests", {}, {}};
    return {204, "No Content", {}, {}};
  }
  std::optional<ServedFile> served;
  if (local) served = pages_.serve(address->path);
  if (!served) return {404, "Not Found", {}, {}};
  return {200, "OK", served->contentType, std::move(served->bytes)};
}

void PageHost::message(const std::string& label, std::string_view pageUri, const PostedValue& posted) {
  // A message is its JSON text, or { text, binary: { name: "<base64>" } } when it carries
  // byte arrays: they travel as separate strings so the JSON text stays small.
  std::unique_ptr<PostedValue> envelopeText;
  const PostedValue* text = &posted;
  json binary;
  if (!posted.isText()) {
    if (!posted.isObject()) return;
    envelopeText = posted.property("text");
    text = envelopeText.get();
    if (const auto arrays = posted.property("binary"); arrays && arrays->isObject()) {
      binary = json::object();
      for (const auto& name : arrays->propertyNames()) {
        // One entry over the bound is enough for the bridge to refuse the message.
        if (binary.size() > BridgeLimits::binaryEntries) break;
        const auto item = arrays->property(name);
        if (!item || !item->isText()) {
          binary[name] = nullptr;  // refused by the bridge as not base64
        } else if (const std::size_t length = item->textLength(); length > BridgeLimits::base64Length) {
          binary[name] = length;  // refused by the bridge as too long, uncopied
        } else {
          binary[name] = item->text();
        }
      }
    }
  }
  if (!text || !text->isText()) return;
  const Caller caller{label, isEmbeddedPage(pageUri)};
  // A text longer than any message is not copied whole: only its head, for the id.
  if (text->textLength() > BridgeLimits::commandText) {
    bridge_.refuseOversizedMessage(caller, text->text(BridgeLimits::oversizedHead));
    return;
  }
  bridge_.handleMessage(caller, text->text(), binary);
}

void PageHost::pageCommitted(const std::string& label) { bridge_.pageReset(label); }

void PageHost::pageLoaded(const std::string& label, std::string_view uri) {
  if (!isEmbeddedPage(uri)) return;
  const auto it = pendingOpen_.find(label);
  if (it == pendingOpen_.end()) return;
  const std::string path = it->second;
  pendingOpen_.erase(it);
  const json message = {{"kind", "open"}, {"files", json::array({fileEntry(backend_.readLocalFile(path))})}};
  backend_.runScript(label, Bridge::deliveryScript(message));
}

void PageHost::windowClosed(const std::string& label) {
  bridge_.windowClosed(label);
  pendingOpen_.erase(label);
}

void PageHost::filesDropped(const std::string& label, std::string_view pageUri, const std::vector<std::string>& paths,
                            double x, double y) {
  // The first file only: the page imports one file.
  if (paths.empty() || !isEmbeddedPage(pageUri)) return;
  json file = fileEntry(backend_.readLocalFile(paths.front()));
  if (file.contains("error")) return;  // folders, unreadable files and the like are skipped
  const json message = {{"kind", "drop"}, {"x", x}, {"y", y}, {"files", json::array({std::move(file)})}};
  backend_.runScript(label, Bridge::deliveryScript(message));
}

void PageHost::openWhenLoaded(const std::string& label, const std::string& path) { pendingOpen_[label] = path; }

}  // namespace velmora::host
