/*
 * Turns markup into styled runs in two passes. The first lists the well-formed tags of the string
 * and pairs openers with closers by nesting. The second walks the paired tags with a stack of
 * styles and appends the text between them under the style on top. Unpaired tags are passed over
 * without moving the read position, so their characters end up in the surrounding text. The
 * working lists are shared by every parse, so two parses must not run at the same time.
 */
#include "platform/ui/rich_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

enum class TagKind { Bold, Italic, Color, Size };

// One tag as read from the markup, covering [begin, end) with both angle brackets. The colour and
// size carry a value just for an opening tag of that kind.
struct Tag {
    size_t begin = 0, end = 0;  // the tag's characters in the markup
    TagKind kind = TagKind::Bold;
    bool closing = false;
    Color color{};
    float size = 0;
    bool paired = false;
};

// Needs at least two characters, since both are read before any length check; the length test in
// ParseColor sees to that. "80" gives 128.
std::optional<int> HexByte(std::string_view s) {
    // from_chars takes a leading '-', which would make a colour component below 0.
    if (!std::isxdigit(static_cast<unsigned char>(s[0])) || !std::isxdigit(static_cast<unsigned char>(s[1])))
        return std::nullopt;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + 2, v, 16);
    if (ec != std::errc() || p != s.data() + 2) return std::nullopt;
    return v;
}

// Takes the value with or without double quotes. "#FF8000" has 7 characters and gives 255, 128, 0
// and the preset alpha of 255; with 9 characters the last pair replaces that alpha.
std::optional<Color> ParseColor(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.empty() || v[0] != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
    int c[4] = {0, 0, 0, 255};
    // Steps over the digit pairs behind the '#': i is 0, 2, 4 for six digits and also 6 for eight,
    // so i / 2 is the component.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        auto b = HexByte(v.substr(1 + i, 2));
        if (!b) return std::nullopt;
        c[i / 2] = *b;
    }
    return Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

// The number has to fill the whole value: "12px" is refused, and so is a quoted number, as quotes
// are not stripped here. Writing !(size > 0) refuses NaN along with zero and negatives.
std::optional<float> ParseSize(std::string_view v) {
    float size = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
    // "inf" reads as a float too; a text of infinite size has no layout.
    if (ec != std::errc() || p != v.data() + v.size() || !(size > 0) || !std::isfinite(size))
        return std::nullopt;
    return size;
}

// The tag starting at `at` ('<'), when it is one we know and well formed.
std::optional<Tag> ReadTag(std::string_view s, size_t at) {
    // The first '>' ends the candidate, even if another '<' lies between. In "<<b>" the body read
    // from the first '<' is "<b", which is no known name; PairedTags then tries again from the
    // second '<'.
    const size_t close = s.find('>', at);
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = s.substr(at + 1, close - at - 1);
    Tag tag;
    tag.begin = at;
    tag.end = close + 1;
    if (!body.empty() && body[0] == '/') {
        tag.closing = true;
        body.remove_prefix(1);
    }
    const size_t eq = body.find('=');
    // Without a '=' eq is npos, and substr takes the whole body as the name. Names are compared
    // exactly, so "<B>" or "< b>" stays text.
    const std::string_view name = body.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : body.substr(eq + 1);
    if (tag.closing && eq != std::string_view::npos) return std::nullopt;
    if (name == "b" || name == "i") {
        if (eq != std::string_view::npos) return std::nullopt;
        tag.kind = name == "b" ? TagKind::Bold : TagKind::Italic;
        return tag;
    }
    if (name == "color") {
        tag.kind = TagKind::Color;
        if (tag.closing) return tag;
        auto c = ParseColor(value);
        if (!c) return std::nullopt;
        tag.color = *c;
        return tag;
    }
    if (name == "size") {
        tag.kind = TagKind::Size;
        if (tag.closing) return tag;
        auto v = ParseSize(value);
        if (!v) return std::nullopt;
        tag.size = *v;
        return tag;
    }
    return std::nullopt;
}

// The lists of a parse, kept from one to the next.
struct Scratch {
    std::vector<Tag> tags;
    // Indexes into tags of the openers still waiting for their closer, innermost last.
    std::vector<size_t> open;
    std::vector<TextStyle> stack;
};
// One instance for the whole process, not one per thread; its vectors keep their capacity between
// parses.
Scratch& Kept() {
    static Scratch scratch;
    return scratch;
}

// Every known tag, with the opening and closing ones that nest properly marked as paired.
void PairedTags(std::string_view s, std::vector<Tag>& tags, std::vector<size_t>& open) {
    tags.clear();
    open.clear();
    for (size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
        if (auto tag = ReadTag(s, at)) {
            tags.push_back(*tag);
            // Moves to the tag's '>' so that the search goes on right behind it. When no tag was
            // read, the search advances by a single character and can still find a tag inside the
            // rejected stretch.
            at = tag->end - 1;
        }
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i].closing) {
            open.push_back(i);
        } else if (!open.empty() && tags[open.back()].kind == tags[i].kind) {
            // In "<b><i>x</b></i>" the </b> meets an open <i> and stays text, then </i> pairs with
            // <i>, and <b> is left unpaired. Pairs made this way never cross, which the style
            // stack in Parse relies on.
            tags[open.back()].paired = tags[i].paired = true;
            open.pop_back();
        }
        // A closing tag that does not match the innermost open one stays text.
    }
}

// Onto the first `n` runs, reusing the strings of those after.
void Append(std::vector<TextRun>& runs, size_t& n, std::string_view text, const TextStyle& style) {
    if (text.empty()) return;
    // Joining equal styles keeps neighbouring runs different: "a<b></b>c" becomes the single run
    // "ac", because the empty bold text was dropped above.
    if (n > 0 && runs[n - 1].style == style) {
        runs[n - 1].text.append(text);
        return;
    }
    if (n == runs.size()) runs.emplace_back();
    runs[n].text.assign(text);
    runs[n].style = style;
    ++n;
}

}  // namespace

std::vector<TextRun> RichText::Parse(std::string_view s, const TextStyle& base) {
    std::vector<TextRun> runs;
    Parse(s, base, runs);
    return runs;
}

// For "a<b>c</b>" the tags cover [1, 4) and [5, 9): "a" is appended in the base style, bold is
// pushed, "c" is appended in bold, and the pop brings the base back. The markup must not point
// into the strings of `runs`, which are overwritten while it is still being read.
void RichText::Parse(std::string_view s, const TextStyle& base, std::vector<TextRun>& runs) {
    Scratch& kept = Kept();
    PairedTags(s, kept.tags, kept.open);
    std::vector<TextStyle>& stack = kept.stack;
    // The base style stays at the bottom: each paired closer pops what its own opener pushed, so
    // back() has a style throughout.
    stack.assign(1, base);
    size_t at = 0, n = 0;
    for (const Tag& tag : kept.tags) {
        if (!tag.paired) continue;
        Append(runs, n, s.substr(at, tag.begin - at), stack.back());
        at = tag.end;
        if (tag.closing) {
            stack.pop_back();
            continue;
        }
        // Starting from the enclosing style lets tags add up: a <color> inside <b> stays bold.
        TextStyle next = stack.back();
        switch (tag.kind) {
            case TagKind::Bold:
                next.bold = true;
                break;
            case TagKind::Italic:
                next.italic = true;
                break;
            case TagKind::Color:
                next.color = tag.color;
                break;
            case TagKind::Size:
                next.size = tag.size;
                break;
        }
        stack.push_back(next);
    }
    Append(runs, n, s.substr(at), stack.back());
    // Drops what is left of an earlier, longer parse.
    runs.resize(n);
}

std::string RichText::PlainText(std::string_view markup) {
    std::string out;
    for (const TextRun& run : Parse(markup, {})) out += run.text;
    return out;
}
