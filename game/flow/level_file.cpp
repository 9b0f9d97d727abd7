/*
 * Reads a level's JSON text into a LevelDefinition and refuses it at the first value that does not
 * fit, with a LevelFileError naming the file and the field. ReadLevelFile parses the text and
 * passes one Reader through the Read functions, which fill the level's layout section by section.
 * The order matters: the field is read and validated first, because FieldContains uses it to keep
 * characters inside and scenery outside. A missing optional value leaves a default, and keys that
 * are not asked for are ignored.
 */
#include "game/flow/level_file.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "game/field/field_validation.h"
#include "platform/core/json.h"

namespace {

constexpr float kDefaultIslandRadius = 30;

// Conversions that return a value in the expected form or throw. Dictionaries, lists and strings
// come back as references into the parsed JSON, which must outlive them.
class Reader {
public:
    explicit Reader(const std::string& file) : _file(file) {}

    // Being noreturn lets the callers use a pointer or optional right after the test that fails,
    // and lets ReadShape end without a return.
    [[noreturn]] void Fail(const std::string& field, const std::string& why) const {
        throw LevelFileError(_file + ": field \"" + field + "\": " + why);
    }

    // A key set to null counts as missing, here and in Optional.
    const JsonValue& Required(const JsonDict& dict, const std::string& path, const char* key) const {
        const JsonValue* value = dict.Find(key);
        if (!value || value->IsNull()) Fail(Join(path, key), "is missing");
        return *value;
    }
    const JsonValue* Optional(const JsonDict& dict, const char* key) const {
        const JsonValue* value = dict.Find(key);
        return value && !value->IsNull() ? value : nullptr;
    }

    const JsonDict& Dict(const JsonValue& v, const std::string& field) const {
        if (!v.IsDict()) Fail(field, "expected an object");
        return *v.TryDict();
    }
    const JsonList& List(const JsonValue& v, const std::string& field) const {
        if (!v.IsList()) Fail(field, "expected a list");
        return *v.TryList();
    }
    float Number(const JsonValue& v, const std::string& field) const {
        const std::optional<double> d = v.TryDouble();
        if (!d || !std::isfinite(*d)) Fail(field, "expected a number");
        // Past a float's range the value would be kept as infinity.
        if (std::abs(*d) > std::numeric_limits<float>::max()) Fail(field, "is out of range");
        return static_cast<float>(*d);
    }
    const std::string& String(const JsonValue& v, const std::string& field) const {
        const std::string* s = v.TryString();
        if (!s) Fail(field, "expected a string");
        return *s;
    }
    Color Colour(const JsonValue& v, const std::string& field) const {
        const std::string& text = String(v, field);
        unsigned value = 0;
        // For an empty text this points at the terminating zero; the size test below comes first,
        // so from_chars runs on exactly six characters. Requiring it to stop at the end refuses
        // "#12G456", where it would stop at the G.
        const char* begin = text.data() + 1;
        const char* end = text.data() + text.size();
        if (text.size() != 7 || text[0] != '#' || std::from_chars(begin, end, value, 16).ptr != end)
            Fail(field, "expected a colour \"#RRGGBB\", got \"" + text + "\"");
        // "#FF8000" is read as 0xFF8000: red 255 / 255 = 1, green 128 / 255, about 0.5, and blue
        // 0. Alpha is fixed at 1.
        return {static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                static_cast<float>((value >> 8) & 0xFF) / 255.0f, static_cast<float>(value & 0xFF) / 255.0f,
                1};
    }
    // [x, z] on the ground.
    Vector3 GroundPoint(const JsonValue& v, const std::string& field) const {
        const JsonList& list = List(v, field);
        if (list.size() != 2) Fail(field, "expected [x, z]");
        return {Number(list[0], field + "[0]"), 0, Number(list[1], field + "[1]")};
    }
    float NumberIn(const JsonValue& v, const std::string& field, float min, float max) const {
        const float number = Number(v, field);
        if (!(number >= min && number <= max))
            Fail(field, fmt::format("is {}, expected {} to {}", number, min, max));
        return number;
    }
    Vector3 Size(const JsonValue& v, const std::string& field) const {
        const JsonList& list = List(v, field);
        if (list.size() != 3) Fail(field, "expected [width, height, depth]");
        const auto side = [&](size_t i) {
            return NumberIn(list[i], field + "[" + std::to_string(i) + "]", LevelLimits::MinPropSide,
                            LevelLimits::MaxPropSide);
        };
        return {side(0), side(1), side(2)};
    }
    // A ground point at most `reach` metres from the centre.
    void WithinReach(const Vector3& at, const std::string& field, float reach) const {
        // The points passed here have height 0, so this is the distance along the ground; a point
        // exactly at the limit passes.
        if (glm::length(at) > reach)
            Fail(field, fmt::format("is {} m from the centre, at most {} m", glm::length(at), reach));
    }
    // A list of at most `max` entries, refused before any is read.
    const JsonList& ListOfAtMost(const JsonValue& v, const std::string& field, size_t max,
                                 const char* what) const {
        const JsonList& list = List(v, field);
        if (list.size() > max)
            Fail(field, fmt::format("{} {}, at most {} in a level", list.size(), what, max));
        return list;
    }

    // Join("sky", "top") gives "sky.top"; an empty path stands for the top of the file and leaves
    // the key alone.
    static std::string Join(const std::string& path, const char* key) {
        return path.empty() ? std::string(key) : path + "." + key;
    }
    static std::string Index(const char* list, size_t i) {
        return std::string(list) + "[" + std::to_string(i) + "]";
    }

private:
    const std::string& _file;
};

FieldShape ReadShape(const Reader& r, const JsonValue& v) {
    const std::string& name = r.String(v, "fieldShape");
    if (name == "Circle") return FieldShape::Circle;
    if (name == "Square") return FieldShape::Square;
    if (name == "NGon") return FieldShape::NGon;
    r.Fail("fieldShape", "unknown shape \"" + name + "\" (Circle, Square or NGon)");
}

// Reads only the keys of the chosen shape: a fieldRadius beside an NGon is ignored. The limits are
// left to ValidateLevelField, so a radius of 0 or an empty corner list gets through here.
void ReadField(const Reader& r, const JsonDict& root, LevelLayout& layout) {
    layout.shape = ReadShape(r, r.Required(root, "", "fieldShape"));
    if (layout.shape == FieldShape::NGon) {
        const JsonList& corners = r.List(r.Required(root, "", "nGonCorners"), "nGonCorners");
        for (size_t i = 0; i < corners.size(); ++i)
            layout.corners.push_back(r.GroundPoint(corners[i], Reader::Index("nGonCorners", i)));
        // An NGon's radius is the distance of its farthest corner: with [3, 4] among the corners
        // and the others nearer, it is 5.
        float reach = 0;
        for (const Vector3& c : layout.corners) reach = std::max(reach, glm::length(c));
        layout.radius = reach;
    } else {
        layout.radius = r.Number(r.Required(root, "", "fieldRadius"), "fieldRadius");
    }
}

CharacterLook ReadLook(const Reader& r, const JsonDict& d, const std::string& path) {
    CharacterLook look;
    struct Slot {
        const char* key;
        Color* color;
    };
    // Each slot ties a key to the member it fills, so a colour is written only when its key is
    // present and the others keep CharacterLook's defaults.
    for (const Slot& s :
         {Slot{"skin", &look.skin}, Slot{"shirt", &look.shirt}, Slot{"trousers", &look.trousers},
          Slot{"hair", &look.hair}, Slot{"scarf", &look.scarf}})
        if (const JsonValue* v = r.Optional(d, s.key)) *s.color = r.Colour(*v, Reader::Join(path, s.key));
    if (const JsonValue* v = r.Optional(d, "size")) {
        look.size = r.Number(*v, Reader::Join(path, "size"));
        if (!(look.size >= 0.5f && look.size <= 2.0f))
            r.Fail(Reader::Join(path, "size"), "expected 0.5 to 2");
    }
    return look;
}

void ReadCharacters(const Reader& r, const JsonDict& root, LevelLayout& layout) {
    const JsonList& list = r.ListOfAtMost(r.Required(root, "", "characters"), "characters",
                                          LevelLimits::MaxCharacters, "characters");
    if (list.empty()) r.Fail("characters", "a level needs at least one character");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = Reader::Index("characters", i);
        const JsonDict& d = r.Dict(list[i], path);
        CrowdMember member;
        member.position = r.GroundPoint(r.Required(d, path, "position"), path + ".position");
        // Needs the shape, radius and corners already in the layout. A character on the boundary
        // is refused: in a circle of radius 8, [8, 0] fails and [7.9, 0] passes.
        if (!FieldContains(layout, member.position))
            r.Fail(path + ".position", "the character stands outside its field");
        if (const JsonValue* v = r.Optional(d, "yaw")) member.yaw = r.Number(*v, path + ".yaw");
        member.look = ReadLook(r, d, path);
        layout.characters.push_back(member);
    }
}

void ReadProps(const Reader& r, const JsonDict& root, LevelLayout& layout) {
    const JsonValue* props = r.Optional(root, "props");
    if (!props) return;
    const JsonList& list = r.ListOfAtMost(*props, "props", LevelLimits::MaxProps, "props");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = Reader::Index("props", i);
        const JsonDict& d = r.Dict(list[i], path);
        PropPlacement p;
        if (const JsonValue* v = r.Optional(d, "kind")) {
            const std::string& kind = r.String(*v, path + ".kind");
            // "crate" passes without an assignment and leaves the kind PropPlacement starts with,
            // as a missing key does.
            if (kind == "barrel")
                p.kind = PropKind::Barrel;
            else if (kind == "ball")
                p.kind = PropKind::Ball;
            else if (kind != "crate")
                r.Fail(path + ".kind", "unknown prop \"" + kind + "\" (crate, barrel or ball)");
        }
        // The size has to be read before the position is set, since half the height lifts the prop
        // from the ground point: a height of 1.2 gives y = 0.6.
        if (const JsonValue* v = r.Optional(d, "size")) p.size = r.Size(*v, path + ".size");
        const Vector3 at = r.GroundPoint(r.Required(d, path, "position"), path + ".position");
        r.WithinReach(at, path + ".position", LevelLimits::MaxPropDistance);
        p.position = at + Vector3{0, p.size.y * 0.5f, 0};
        if (const JsonValue* v = r.Optional(d, "yaw")) p.yaw = r.Number(*v, path + ".yaw");
        if (const JsonValue* v = r.Optional(d, "color")) p.color = r.Colour(*v, path + ".color");
        if (const JsonValue* v = r.Optional(d, "mass"))
            p.mass = r.NumberIn(*v, path + ".mass", LevelLimits::MinPropMass, LevelLimits::MaxPropMass);
        layout.props.push_back(p);
    }
}

// Without one, the level stands on a plain disc as wide as the old endless ground looked.
void ReadIsland(const Reader& r, const JsonDict& root, LevelLayout& layout) {
    Island& island = layout.island;
    const JsonValue* value = r.Optional(root, "island");
    if (!value) {
        island.pieces = {{{0, 0, 0}, kDefaultIslandRadius}};
        return;
    }
    const JsonDict& d = r.Dict(*value, "island");
    const JsonList& pieces = r.ListOfAtMost(r.Required(d, "island", "pieces"), "island.pieces",
                                            LevelLimits::MaxIslandPieces, "island discs");
    if (pieces.empty()) r.Fail("island.pieces", "an island needs at least one disc");
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string path = "island." + Reader::Index("pieces", i);
        const JsonList& piece = r.List(pieces[i], path);
        if (piece.size() != 3) r.Fail(path, "expected [x, z, radius]");
        const Vector3 centre{r.Number(piece[0], path + "[0]"), 0, r.Number(piece[1], path + "[1]")};
        // The disc's centre and radius are bounded separately, so its rim can lie up to twice
        // MaxIslandReach from the origin.
        r.WithinReach(centre, path, LevelLimits::MaxIslandReach);
        const float radius = r.NumberIn(piece[2], path + "[2]", 0.1f, LevelLimits::MaxIslandReach);
        island.pieces.push_back({centre, radius});
    }
    island.color = r.Colour(r.Required(d, "island", "color"), "island.color");
    // Set before the optional key is looked up, so that an island without a shore colour uses its
    // own colour there.
    island.shore = island.color;
    if (const JsonValue* v = r.Optional(d, "shore")) island.shore = r.Colour(*v, "island.shore");
    if (const JsonValue* v = r.Optional(d, "sea")) island.sea = r.Colour(*v, "island.sea");
}

void ReadScenery(const Reader& r, const JsonDict& root, LevelLayout& layout) {
    const JsonValue* value = r.Optional(root, "scenery");
    if (!value) return;
    const JsonList& list = r.ListOfAtMost(*value, "scenery", LevelLimits::MaxScenery, "pieces of scenery");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string path = Reader::Index("scenery", i);
        const JsonDict& d = r.Dict(list[i], path);
        SceneryPlacement s;
        const std::string& kind = r.String(r.Required(d, path, "kind"), path + ".kind");
        const std::optional<SceneryKind> known = LevelScenery::KindNamed(kind);
        if (!known)
            r.Fail(path + ".kind", "unknown scenery \"" + kind + "\" (" + LevelScenery::KindNames() + ")");
        s.kind = *known;
        // Only this point is tested against the field, not the size. FieldContains leaves out the
        // boundary, so scenery may stand exactly on the edge, where a character may not.
        s.position = r.GroundPoint(r.Required(d, path, "position"), path + ".position");
        // Scenery is only drawn: in the field it would hide characters that blasts go through.
        if (FieldContains(layout, s.position))
            r.Fail(path + ".position", "stands in the field; scenery stands outside it");
        r.WithinReach(s.position, path + ".position", LevelLimits::MaxIslandReach);
        if (const JsonValue* v = r.Optional(d, "size"))
            s.size = r.NumberIn(*v, path + ".size", LevelLimits::MinScenerySize, LevelLimits::MaxScenerySize);
        if (const JsonValue* v = r.Optional(d, "yaw")) s.yaw = r.Number(*v, path + ".yaw");
        if (const JsonValue* v = r.Optional(d, "color")) s.color = r.Colour(*v, path + ".color");
        layout.scenery.push_back(s);
    }
}

}  // namespace

// Tells whether a point lies strictly inside the field, ignoring its height. An NGon must be
// convex, which ReadLevelFile has checked before its first call.
bool FieldContains(const LevelLayout& layout, const Vector3& p) {
    switch (layout.shape) {
        case FieldShape::Circle:
            return p.x * p.x + p.z * p.z < layout.radius * layout.radius;
        case FieldShape::Square:
            return std::abs(p.x) < layout.radius && std::abs(p.z) < layout.radius;
        case FieldShape::NGon: {
            // Inside a convex polygon: on the same side of every edge, whichever the winding.
            const size_t n = layout.corners.size();
            int side = 0;
            for (size_t i = 0; i < n; ++i) {
                const Vector3& a = layout.corners[i];
                const Vector3& b = layout.corners[(i + 1) % n];
                // The sign tells on which side of the edge from a to b the point lies. For corners
                // (0, 0), (2, 0), (2, 2), (0, 2), the point (1, 1) gives 2 at all four edges, so
                // it is inside; (3, 1) gives 2 at the first edge and -2 at the second, so it is
                // outside.
                const float cross = (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
                const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
                // Zero means the point is on the edge's line, which counts as outside.
                if (s == 0 || (side != 0 && s != side)) return false;
                side = s;
            }
            // With no corners the loop never runs, and this test keeps an empty polygon from
            // containing every point.
            return n >= 3;
        }
    }
    return false;
}

LevelDefinition ReadLevelFile(std::string_view text, const std::string& file) {
    const Reader r(file);
    std::string error;
    const std::optional<JsonValue> json = ReadJson(text, &error);
    if (!json) throw LevelFileError(file + ": not JSON (" + error + ")");
    if (!json->IsDict()) throw LevelFileError(file + ": expected a JSON object at the top");
    const JsonDict& root = *json->TryDict();

    LevelDefinition level;
    ReadField(r, root, level.layout);
    try {
        // Runs before the first FieldContains call, which relies on a convex polygon. The file
        // name is passed as the level name, and the error is rethrown as LevelFileError so that a
        // bad field reaches the caller as the same type as other bad content.
        ValidateLevelField(file, {level.layout.shape, level.layout.radius, level.layout.corners});
    } catch (const LevelFieldError& e) {
        throw LevelFileError(e.what());
    }
    const JsonDict& sky = r.Dict(r.Required(root, "", "sky"), "sky");
    level.skyTop = r.Colour(r.Required(sky, "sky", "top"), "sky.top");
    level.skyBottom = r.Colour(r.Required(sky, "sky", "bottom"), "sky.bottom");
    if (const JsonValue* v = r.Optional(root, "floorColor"))
        level.layout.floorColor = r.Colour(*v, "floorColor");
    ReadCharacters(r, root, level.layout);
    ReadProps(r, root, level.layout);
    ReadIsland(r, root, level.layout);
    ReadScenery(r, root, level.layout);
    return level;
}
