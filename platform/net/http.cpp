// What the HTTP client's two backends share: the form body and the settings they read.
#include "platform/net/http.h"

#include "platform/core/settings.h"

// ---- HttpForm ---------------------------------------------------------------------------

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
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
        if (!out.empty()) out += '&';
        out += UrlEncode(name);
        out += '=';
        out += UrlEncode(value);
    }
    return out;
}

// ---- Http -------------------------------------------------------------------------------

std::string Http::CaFile() { return Settings::GetString("http.caFile", ""); }
size_t Http::MaxResponseBytes() {
    int64_t bytes = Settings::GetInt64("http.maxResponseBytes", int64_t{1} << 20);
    if (bytes < 0) Settings::ThrowMalformed("http.maxResponseBytes", "a byte count of 0 or more");
    return static_cast<size_t>(bytes);
}
