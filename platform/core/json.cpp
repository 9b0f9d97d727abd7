// The JSON reader (an nlohmann SAX handler that builds JsonValue directly, so depth is bounded
// while reading), the writer, and JsonValue as an nlohmann tree and back.
#include "platform/core/json.h"

#include "platform/core/json_serializer.h"

#include <charconv>
#include <cmath>
#include <system_error>

using Tree = nlohmann::ordered_json;

// ---- JsonDict ----------------------------------------------------------------------------------

const JsonValue* JsonDict::Find(std::string_view key) const {
    // The index maps each key to its position in _entries, which holds the values in insertion
    // order.
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

JsonValue* JsonDict::Find(std::string_view key) {
    auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
}

bool JsonDict::Contains(std::string_view key) const { return _index.find(key) != _index.end(); }

// Replacing keeps the key's original position: setting a, b, then a again leaves the order a, b.
void JsonDict::Set(std::string key, JsonValue value) {
    if (JsonValue* existing = Find(key)) {
        *existing = std::move(value);
        return;
    }
    // The index copies the key first, because the next line moves it away. The current size is the
    // position the new entry is about to take.
    _index.emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
}

bool JsonDict::Remove(std::string_view key) {
    auto it = _index.find(key);
    if (it == _index.end()) return false;
    size_t at = it->second;
    _index.erase(it);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(at));
    // Erasing shifts later entries down by one, so their positions must follow: with a, b, c at 0,
    // 1, 2, removing b leaves c at 1. The cost therefore grows with the size of the dictionary.
    for (auto& [name, position] : _index)
        if (position > at) --position;
    return true;
}

// Order counts: the same keys and values inserted in a different order compare unequal.
bool JsonDict::operator==(const JsonDict& other) const { return _entries == other._entries; }

// ---- JsonValue ---------------------------------------------------------------------------------

namespace {
// One static null, so the subscript operators can return a reference that outlives the call when
// nothing is found.
const JsonValue& SharedNull() {
    static const JsonValue null;
    return null;
}

std::string ShortestText(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}
}  // namespace

std::optional<bool> JsonValue::TryBool() const {
    if (auto* v = std::get_if<bool>(&_value)) return *v;
    return std::nullopt;
}

// Strict about the stored kind: a double is refused even when it is whole, such as 2.0.
std::optional<int64_t> JsonValue::TryInt() const {
    if (auto* v = std::get_if<int64_t>(&_value)) return *v;
    return std::nullopt;
}

std::optional<double> JsonValue::TryDouble() const {
    if (auto* v = std::get_if<double>(&_value)) return *v;
    // Integers are accepted as doubles, but beyond 2^53 the conversion may round.
    if (auto* v = std::get_if<int64_t>(&_value)) return static_cast<double>(*v);
    return std::nullopt;
}

const std::string* JsonValue::TryString() const { return std::get_if<std::string>(&_value); }
const JsonList* JsonValue::TryList() const { return std::get_if<JsonList>(&_value); }
const JsonDict* JsonValue::TryDict() const { return std::get_if<JsonDict>(&_value); }

std::string JsonValue::AsString(std::string_view fallback) const {
    if (auto* v = TryString()) return *v;
    return std::string(fallback);
}

// A missing key, or a value that is not a dictionary, yields the shared null. Lookups can thus be
// chained, as in v["a"]["b"], and tested once at the end.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    if (auto* dict = TryDict())
        if (auto* v = dict->Find(key)) return *v;
    return SharedNull();
}

const JsonValue& JsonValue::operator[](size_t index) const {
    if (auto* list = TryList())
        if (index < list->size()) return (*list)[index];
    return SharedNull();
}

// Strings come back bare, without quotes or escapes, and null as empty text, so the result is not
// JSON for those kinds. Lists and dictionaries do go through the JSON writer.
std::string JsonValue::ToText() const {
    switch (Kind()) {
        case JsonKind::Null:
            return {};
        case JsonKind::Bool:
            return std::get<bool>(_value) ? "true" : "false";
        case JsonKind::Int:
            return std::to_string(std::get<int64_t>(_value));
        case JsonKind::Double:
            return ShortestText(std::get<double>(_value));
        case JsonKind::String:
            return std::get<std::string>(_value);
        case JsonKind::List:
        case JsonKind::Dict:
            return WriteJson(*this);
    }
    return {};
}

// ---- Reader ------------------------------------------------------------------------------------

namespace {

// Receives nlohmann's SAX events; containers being built live on an explicit stack.
class ValueBuilder {
public:
    // In these handlers, returning true lets the parser go on and false stops it.
    bool null() { return Add(JsonValue()); }
    bool boolean(bool v) { return Add(JsonValue(v)); }
    bool number_integer(Tree::number_integer_t v) { return Add(JsonValue(static_cast<int64_t>(v))); }
    // Values past int64's range become doubles (JsonValue's unsigned constructor decides).
    bool number_unsigned(Tree::number_unsigned_t v) { return Add(JsonValue(v)); }
    bool number_float(Tree::number_float_t v, const Tree::string_t&) { return Add(JsonValue(v)); }
    bool string(Tree::string_t& v) { return Add(JsonValue(std::move(v))); }
    bool binary(Tree::binary_t&) { return false; }
    bool start_object(std::size_t) { return Open(true); }
    // The key waits in its container until Add receives the value. If that value is itself a
    // container, the key stays with the parent while the child is built with a key of its own.
    bool key(Tree::string_t& k) {
        _open.back().key = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        _error = e.what();
        return false;
    }

    std::optional<JsonValue>& Root() { return _root; }
    const std::string& Error() const { return _error; }

private:
    struct Container {
        bool isDict;
        JsonList list;
        JsonDict dict;
        std::string key;
    };
    // Innermost container last; when empty, the next finished value is the root.
    std::vector<Container> _open;
    std::optional<JsonValue> _root;
    std::string _error;

    bool Add(JsonValue v) {
        if (_open.empty()) {
            _root = std::move(v);
        } else if (Container& top = _open.back(); top.isDict) {
            // A repeated key goes through Set, so {"a":1,"b":2,"a":3} yields a = 3, still ahead of
            // b.
            top.dict.Set(std::move(top.key), std::move(v));
            // A moved-from string has unspecified content; clearing it gives the next key a known
            // start.
            top.key.clear();
        } else {
            top.list.push_back(std::move(v));
        }
        return true;
    }

    bool Open(bool isDict) {
        // Tested before the push, so exactly kJsonMaxDepth containers may be open at once. With a
        // limit of 2, [[1]] would pass and [[[1]]] would fail; scalars do not count.
        if (_open.size() >= static_cast<size_t>(kJsonMaxDepth)) {
            _error = "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
            return false;
        }
        _open.push_back(Container{isDict, {}, {}, {}});
        return true;
    }

    // The container is moved out before the pop destroys its slot. After the pop the parent is on
    // top, so Add places the finished value there, or makes it the root: closing the inner list of
    // [[1]] appends [1] to the outer one.
    bool Close() {
        Container done = std::move(_open.back());
        _open.pop_back();
        return done.isDict ? Add(JsonValue(std::move(done.dict))) : Add(JsonValue(std::move(done.list)));
    }
};

// The parser takes a NUL byte for the end of input, so "123\0anything" would read as 123. Raw
// control characters are invalid inside strings too, so any NUL byte refuses the text.
bool RefuseNul(std::string_view text, std::string* error) {
    size_t at = text.find('\0');
    if (at == std::string_view::npos) return false;
    if (error) *error = "NUL byte at offset " + std::to_string(at);
    return true;
}

}  // namespace

std::optional<JsonValue> ReadJson(std::string_view text, std::string* error) {
    if (RefuseNul(text, error)) return std::nullopt;
    try {
        ValueBuilder builder;
        // Strict mode also refuses text after the first value, so "1 2" fails.
        bool ok = Tree::sax_parse(text, &builder, nlohmann::json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
        if (ok && builder.Root()) return std::move(builder.Root());
        // A depth failure sets its message in Open, a syntax failure in parse_error; the fixed
        // text covers a stop that left none.
        if (error) *error = builder.Error().empty() ? "not a JSON value" : builder.Error();
    } catch (const std::exception& e) {
        // The parser reports through parse_error; this only guards allocation failures.
        if (error) *error = e.what();
    }
    return std::nullopt;
}

// Same NUL check and depth limit as ReadJson, but the result stays an nlohmann tree.
std::optional<Tree> ReadOrderedJson(std::string_view text, std::string* error) {
    if (RefuseNul(text, error)) return std::nullopt;
    try {
        bool tooDeep = false;
        // The callback's depth counts the containers around the one being opened.
        auto limitDepth = [&tooDeep](int depth, Tree::parse_event_t event, Tree&) {
            if ((event == Tree::parse_event_t::object_start || event == Tree::parse_event_t::array_start) &&
                depth >= kJsonMaxDepth) {
                tooDeep = true;
                // Returning false only discards this container and parsing goes on, so the outer
                // tree could come back looking whole but lacking a part. The flag is what turns
                // that into a failure.
                return false;
            }
            return true;
        };
        Tree tree = Tree::parse(text, limitDepth, /*allow_exceptions=*/true, /*ignore_comments=*/false);
        if (tooDeep || tree.is_discarded()) {
            if (error) *error = "nesting deeper than " + std::to_string(kJsonMaxDepth) + " levels";
            return std::nullopt;
        }
        return tree;
    } catch (const std::exception& e) {
        // Syntax errors arrive here too, since the parse above is allowed to throw.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// ---- Conversions and writing -------------------------------------------------------------------

Tree ToOrderedJson(const JsonValue& value) {
    switch (value.Kind()) {
        case JsonKind::Null:
            return Tree(nullptr);
        case JsonKind::Bool:
            return Tree(value.AsBool());
        case JsonKind::Int:
            return Tree(value.AsInt());
        case JsonKind::Double:
            return Tree(value.AsDouble());
        case JsonKind::String:
            return Tree(*value.TryString());
        case JsonKind::List: {
            Tree items = Tree::array();
            for (const auto& item : *value.TryList()) items.push_back(ToOrderedJson(item));
            return items;
        }
        case JsonKind::Dict: {
            Tree items = Tree::object();
            // The ordered tree keeps insertion order, so the dictionary's order carries over.
            for (const auto& [key, item] : *value.TryDict()) items[key] = ToOrderedJson(item);
            return items;
        }
    }
    // Reached only if Kind() matches none of the cases.
    return Tree(nullptr);
}

JsonValue FromOrderedJson(const Tree& tree) {
    switch (tree.type()) {
        case Tree::value_t::boolean:
            return JsonValue(tree.get<bool>());
        case Tree::value_t::number_integer:
            return JsonValue(tree.get<int64_t>());
        case Tree::value_t::number_unsigned:
            // The parser stores non-negative integers as unsigned, so a plain 5 takes this case
            // and -5 the signed one.
            return JsonValue(tree.get<uint64_t>());
        case Tree::value_t::number_float:
            return JsonValue(tree.get<double>());
        case Tree::value_t::string:
            return JsonValue(tree.get_ref<const std::string&>());
        case Tree::value_t::array: {
            JsonList items;
            items.reserve(tree.size());
            for (const auto& item : tree) items.push_back(FromOrderedJson(item));
            return JsonValue(std::move(items));
        }
        case Tree::value_t::object: {
            JsonDict items;
            for (auto it = tree.begin(); it != tree.end(); ++it)
                items.Set(it.key(), FromOrderedJson(it.value()));
            return JsonValue(std::move(items));
        }
        default:
            // Null lands here, as do binary and discarded nodes, which have no JsonValue
            // counterpart.
            return JsonValue();
    }
}

// The whole value is first copied into a tree, so both exist in memory while the text is produced.
std::string WriteJson(const JsonValue& value, bool pretty) {
    return json_detail::Dump(ToOrderedJson(value), pretty);
}
