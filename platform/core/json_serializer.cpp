// The non-template parts of the record serializer.
#include "platform/core/json_serializer.h"

#include <charconv>
#include <cmath>
#include <system_error>

// ---- Record serializer -------------------------------------------------------------------------

namespace {
std::string ErrorText(const std::string& path, const std::string& problem) {
    return path.empty() ? problem : "key \"" + path + "\": " + problem;
}
}  // namespace

JsonRecordError::JsonRecordError(std::string path, std::string problem)
    : std::runtime_error(ErrorText(path, problem)), _path(std::move(path)), _problem(std::move(problem)) {}

JsonRecordError JsonRecordError::Under(std::string_view segment) const {
    std::string path(segment);
    if (!_path.empty()) path += (_path.front() == '[' ? "" : ".") + _path;
    return JsonRecordError(std::move(path), _problem);
}

namespace json_detail {

double FloatAsDouble(float v) {
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double out = static_cast<double>(v);
    if (ec == std::errc()) std::from_chars(buf, end, out);
    return out;
}

std::string Dump(const nlohmann::ordered_json& j, bool pretty) {
    // Replacing invalid UTF-8 keeps writing total: a bad byte in a string never throws here.
    return j.dump(pretty ? 4 : -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace json_detail
