// What the HTTP client's two backends share: the form body, the requests, their poll in the
// engine's frame and the settings they read.
#include "platform/net/http.h"

#include "platform/core/engine.h"
#include "platform/core/settings.h"
#include "platform/net/http_client.h"

namespace {

// Cleared when the engine that runs our poll goes away, so the next engine gets one again.
bool s_stageRegistered = false;
// The poll stage's lambda holds the last reference, so the destructor runs when the engine drops
// its stages.
struct StageToken {
    ~StageToken() { s_stageRegistered = false; }
};

// The backend's transfers advance in the engine's input stage.
void EnsurePolled() {
    if (s_stageRegistered) return;
    s_stageRegistered = true;
    auto token = std::make_shared<StageToken>();
    Engine::Current().AddStage(FrameStage::Input, [token] { Http::Poll(); });
}

}  // namespace

// ---- HttpForm ---------------------------------------------------------------------------

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The byte has to be unsigned: as a negative char, c >> 4 would index before kHex. A space
    // (0x20) becomes "%20", the byte 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

HttpForm& HttpForm::Add(std::string name, std::string value) {
    _fields.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string HttpForm::Encode() const {
    std::string out;
    for (const auto& [name, value] : _fields) {
        // Each field adds at least its '=', so out is empty only before the first field, even when
        // that field's name is empty.
        if (!out.empty()) out += '&';
        out += UrlEncode(name);
        out += '=';
        out += UrlEncode(value);
    }
    return out;
}

// ---- HttpRequest ------------------------------------------------------------------------

HttpRequest::HttpRequest(HttpPostDefinition definition)
    : _definition(std::move(definition)), _body(_definition.form.Encode()) {}

HttpRequest::~HttpRequest() = default;

std::shared_ptr<HttpRequest> HttpRequest::Post(HttpPostDefinition definition) {
    std::shared_ptr<HttpRequest> request(new HttpRequest(std::move(definition)));
    EnsurePolled();
    HttpBackend::Start(request);
    return request;
}

void HttpRequest::Abort() { HttpBackend::Abort(*this); }

// ---- Http -------------------------------------------------------------------------------

std::string Http::CaFile() { return Settings::GetString("http.caFile", ""); }
size_t Http::MaxResponseBytes() {
    int64_t bytes = Settings::GetInt64("http.maxResponseBytes", int64_t{1} << 20);
    if (bytes < 0) Settings::ThrowMalformed("http.maxResponseBytes", "a byte count of 0 or more");
    return static_cast<size_t>(bytes);
}
