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
//    "island": {"pieces": [[x, z, radius], ...], "color": "#RRGGBB",   (optional: a disc of 30 m)
//               "shore": "#RRGGBB", "sea": "#RRGGBB"},
//    "scenery": [{"kind": "tree" | "pine" | "palm" | "bush" | "rock" | "hut" | "crystal" | "cactus",
//                 "position": [x, z], "size": 1.0, "yaw": 0, "color": "#RRGGBB"}]}
//               (optional, outside the field; all but kind and position optional)
//
// Limits, each an error naming the file, the field and the limit: 1 to 200 characters, at most
// 100 props, 3 to 64 corners, a radius (half side, corner distance) above 0 and at most 50 m
// (FieldLimits); a character's size 0.5 to 2; a prop's sides 0.1 to 5 m, its mass 0.1 to 1000 kg,
// its position within 100 m of the centre; 1 to 32 island discs of up to 80 m within 80 m of the
// centre; at most 100 pieces of scenery, each of a size 0.3 to 4 within 80 m (LevelLimits).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "game/scene/crowd_level.h"
#include "platform/core/math.h"

// A level bigger than this would not play at a frame rate; these leave room for five times the
// shipped crowds.
struct LevelLimits {
    static constexpr size_t MaxCharacters = 200;
    static constexpr size_t MaxProps = 100;
    static constexpr float MinPropSide = 0.1f, MaxPropSide = 5.0f;     // metres
    static constexpr float MinPropMass = 0.1f, MaxPropMass = 1000.0f;  // kilograms
    static constexpr float MaxPropDistance = 100.0f;                   // metres from the centre
    static constexpr size_t MaxIslandPieces = 32;
    static constexpr float MaxIslandReach = 80.0f;  // metres: a disc's radius, its and scenery's distance
    static constexpr size_t MaxScenery = 100;
    static constexpr float MinScenerySize = 0.3f, MaxScenerySize = 4.0f;
};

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
// unknown shape, a field that cannot be played (LevelFieldError's checks), no characters, a
// character that does not stand inside its field, or anything past the limits above.
LevelDefinition ReadLevelFile(std::string_view text, const std::string& file);

// Whether a ground point (x, z) lies strictly inside the field.
bool FieldContains(const LevelLayout& layout, const Vector3& point);
