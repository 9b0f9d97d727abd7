// Level templates as data: the JSON of a level file read into its layout and sky, checked so
// that a bad file is a clear error at start-up naming the file and the field.
//
//   {"fieldShape": "Circle" | "Square" | "NGon",
//    "fieldRadius": 8.75,                        (Circle and Square: radius or half side)
//    "nGonCorners": [[x, z], ...],               (NGon: convex, in order round the field)
//    "sky": {"top": "#RRGGBB", "bottom": "#RRGGBB"},
//    "floorColor": "#RRGGBB",                                (optional)
//    "characters": [{"position": [x, z], "yaw": 180,         (yaw and the colours optional)
//                    "skin", "shirt", "trousers", "hair", "scarf": "#RRGGBB", "size": 1.0}],
//    "props": [{"kind": "crate" | "barrel" | "ball", "position": [x, z], "size": [w, h, d],
//               "yaw": 0, "color": "#RRGGBB", "mass": 3}],  (optional; all but position)
//    "island": {"pieces": [[x, z, radius], ...], "color": "#RRGGBB",   (optional: a disc of 30 m;
//               "shore": "#RRGGBB", "sea": "#RRGGBB"},                  1 to 32 discs of up to 80 m)
//    "scenery": [{"kind": "tree" | "pine" | "palm" | "bush" | "rock" | "hut" | "crystal" | "cactus",
//                 "position": [x, z], "size": 1.0, "yaw": 0, "color": "#RRGGBB"}]}
//               (optional, at most 100, outside the field; all but kind and position optional)
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "game/scene/crowd_level.h"
#include "platform/core/math.h"

struct LevelDefinition {
    LevelLayout layout;
    Color skyTop{0.35f, 0.6f, 0.95f, 1};
    Color skyBottom{0.9f, 0.95f, 1.0f, 1};
};

// The message reads `FILE: field "characters[3].position": what is wrong`.
class LevelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws LevelFileError for text that is not a JSON object, a missing or mistyped field, an
// unknown shape, a field that cannot be played (LevelFieldError's checks), no characters, or a
// character that does not stand inside its field.
LevelDefinition ReadLevelFile(std::string_view text, const std::string& file);

// Whether a ground point (x, z) lies strictly inside the field.
bool FieldContains(const LevelLayout& layout, const Vector3& point);
