// Rich-text markup of UI texts: <b>, <i>, <color=#RRGGBB> or #RRGGBBAA and <size=N>, parsed
// into runs of one style. Tags that do not pair up are shown as the plain text they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

struct TextStyle {
    bool bold = false;
    bool italic = false;
    Color color = Color::White();
    float size = 14;

    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::string text;
    TextStyle style;

    bool operator==(const TextRun&) const = default;
};

namespace RichText {
// Runs in reading order; neighbouring runs differ in style. `base` styles text outside tags.
std::vector<TextRun> Parse(std::string_view markup, const TextStyle& base);
// The same into `runs`, whose strings are reused: a text that changes every frame (a counter)
// parses without allocating once its runs have grown.
void Parse(std::string_view markup, const TextStyle& base, std::vector<TextRun>& runs);
// The text a reader sees, tags removed.
std::string PlainText(std::string_view markup);
}  // namespace RichText
