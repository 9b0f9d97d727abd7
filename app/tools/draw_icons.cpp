// Draws the weapon bar's icons into a folder (the game's assets/sprites): each icon is a few
// filled shapes with a dark outline, rasterised with 4x4 supersampling and written as PNG.
// Run: build/<preset>/bin/draw-icons assets/sprites
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/png.h"

namespace {

// Signed distance in pixels (negative inside) at a point of the icon, y down.
using Shape = std::function<float(Vector2)>;

Shape Circle(Vector2 c, float r) {
    return [=](Vector2 p) { return glm::length(p - c) - r; };
}
// The distance is taken from the circle of radius r, so the band reaches `half` to both sides: r
// 20 and half 2.5 cover radius 17.5 to 22.5.
Shape Ring(Vector2 c, float r, float half) {
    return [=](Vector2 p) { return std::abs(glm::length(p - c) - r) - half; };
}
// A segment from a to b, `r` thick on each side.
Shape Capsule(Vector2 a, Vector2 b, float r) {
    return [=](Vector2 p) {
        const Vector2 ab = b - a;
        // t is the place on the segment nearest to p, held to 0..1 so the ends come out round. a
        // and b must differ: equal points would divide zero by zero.
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::length(p - (a + ab * t)) - r;
    };
}
// A capsule whose radius goes from ra at a to rb at b.
Shape Taper(Vector2 a, Vector2 b, float ra, float rb) {
    return [=](Vector2 p) {
        const Vector2 ab = b - a;
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        // The radius is blended at the same t: going from 6.5 to 2, it is 4.25 in the middle.
        return glm::length(p - (a + ab * t)) - (ra + (rb - ra) * t);
    };
}
// A box of half size `h` centred on c, turned by `degrees`, corners rounded by `round`.
Shape Box(Vector2 c, Vector2 h, float round = 0, float degrees = 0) {
    const float a = glm::radians(degrees), cs = std::cos(a), sn = std::sin(a);
    return [=](Vector2 p) {
        Vector2 d = p - c;
        // Turns the point back into the box's own axes instead of turning the box. With y down,
        // positive degrees turn the box clockwise on screen.
        d = {d.x * cs + d.y * sn, -d.x * sn + d.y * cs};
        // The box is shrunk by `round` and the last subtraction grows it back, so h stays the
        // outer half size: h {20, 16} with round 4 is a {16, 12} core plus 4. Outside the core the
        // first term is the distance to it; inside, that term is 0 and the second gives the
        // negative depth.
        const Vector2 q = glm::abs(d) - h + Vector2{round, round};
        return glm::length(glm::max(q, Vector2{0, 0})) + std::min(std::max(q.x, q.y), 0.0f) - round;
    };
}
// A convex polygon, corners in either order around it.
Shape Polygon(std::vector<Vector2> corners) {
    return [=](Vector2 p) {
        float inside = -1e9f, edge = 1e9f;
        const size_t n = corners.size();
        float area = 0;
        for (size_t i = 0; i < n; ++i) {
            const Vector2 a = corners[i], b = corners[(i + 1) % n];
            // Sums to twice the signed area. Only the sign is used: it tells which way round the
            // corners run, so the normals below can be made to point outward.
            area += a.x * b.y - b.x * a.y;
        }
        for (size_t i = 0; i < n; ++i) {
            const Vector2 a = corners[i], b = corners[(i + 1) % n];
            const Vector2 e = b - a;
            Vector2 normal = glm::normalize(Vector2{e.y, -e.x});
            if (area < 0) normal = -normal;
            // The largest distance past a side's line: above 0 as soon as p is beyond one side,
            // which is why the shape must be convex.
            inside = std::max(inside, glm::dot(p - a, normal));
            const float t = std::clamp(glm::dot(p - a, e) / glm::dot(e, e), 0.0f, 1.0f);
            edge = std::min(edge, glm::length(p - (a + e * t)));
        }
        // Outside, the line distance is too short near a corner: for a square from (0, 0) to (1,
        // 1) and p at (2, 2) it is 1, while the corner is about 1.41 away. The distance to the
        // nearest side is right there too.
        return inside > 0 ? edge : inside;
    };
}
Shape Union(Shape a, Shape b) {
    return [=](Vector2 p) { return std::min(a(p), b(p)); };
}

struct Layer {
    Shape shape;
    Color color;
};

// Holds an RGBA picture, four bytes a pixel, that starts fully transparent; the icon functions
// below fill one and return it by value.
class Canvas {
public:
    Canvas(int width, int height)
        : _image{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)} {}

    // Each layer goes over the ones before; `outline` pixels of dark edge go under it first.
    void Draw(const std::vector<Layer>& layers, float outline = 3.0f) {
        const Color ink{0.08f, 0.08f, 0.12f, 1};
        // Taking `outline` off the distance grows the shape by that many pixels. The dark shapes
        // all go down before the first coloured one, so the ink shows round the icon as a whole
        // and not where one layer crosses another.
        for (const Layer& layer : layers) Fill([&](Vector2 p) { return layer.shape(p) - outline; }, ink);
        for (const Layer& layer : layers) Fill(layer.shape, layer.color);
    }

    const PixelImage& Image() const { return _image; }

private:
    PixelImage _image;

    void Fill(const Shape& shape, Color color) {
        constexpr int kSamples = 4;
        for (int y = 0; y < _image.height; ++y)
            for (int x = 0; x < _image.width; ++x) {
                // Samples sit at 0.125, 0.375, 0.625 and 0.875 in each direction. With 4 of the 16
                // inside, an opaque colour is blended at 0.25. Shapes may reach past the image,
                // since only its own pixels are visited.
                int covered = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx)
                        if (shape({x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples}) <= 0) ++covered;
                if (covered) Blend(x, y, color, color.a * covered / float(kSamples * kSamples));
            }
    }

    // Source over, in straight alpha.
    void Blend(int x, int y, Color c, float alpha) {
        uint8_t* p = &_image.rgba[(size_t(y) * _image.width + x) * 4];
        // Half-covered white on an empty pixel gives oa 0.5 and a colour of 1 * 0.5 / 0.5, so it
        // is stored as full white with alpha 128, not as grey.
        const float da = p[3] / 255.0f, oa = alpha + da * (1 - alpha);
        auto mix = [&](uint8_t d, float s) {
            return uint8_t(
                std::lround(255 * (s * alpha + d / 255.0f * da * (1 - alpha)) / std::max(oa, 1e-6f)));
        };
        p[0] = mix(p[0], c.r), p[1] = mix(p[1], c.g), p[2] = mix(p[2], c.b);
        p[3] = uint8_t(std::lround(255 * oa));
    }
};

constexpr Color kOlive{0.42f, 0.5f, 0.26f, 1}, kOliveDark{0.3f, 0.36f, 0.18f, 1};
constexpr Color kSteel{0.84f, 0.86f, 0.9f, 1}, kSteelDark{0.55f, 0.58f, 0.64f, 1};
constexpr Color kGold{0.95f, 0.75f, 0.2f, 1}, kRed{0.86f, 0.16f, 0.12f, 1};
constexpr Color kDark{0.2f, 0.2f, 0.24f, 1}, kWood{0.74f, 0.5f, 0.26f, 1}, kWoodLight{0.86f, 0.64f, 0.38f, 1};
constexpr Color kFlameOuter{1, 0.5f, 0.1f, 1}, kFlameInner{1, 0.88f, 0.3f, 1};
constexpr Color kWhite{1, 1, 1, 1};

Canvas Bazooka() {
    Canvas c(128, 128);
    c.Draw({{Box({50, 92}, {7, 14}, 3, 20), kDark},
            {Capsule({22, 88}, {100, 40}, 14), kOlive},
            {Capsule({30, 83}, {96, 43}, 5), kOliveDark},
            {Box({101, 39}, {9, 17}, 2, -59), kDark},
            {Circle({111, 33}, 8), kRed},
            {Box({66, 52}, {6, 5}, 1, -31), kDark}});
    return c;
}

// The blade runs up to the right at 45 degrees and y points down, so the guard turned by 45 lies
// square across it.
Canvas Katana() {
    Canvas c(128, 128);
    c.Draw({{Taper({40, 88}, {114, 14}, 6.5f, 2.0f), kSteel},
            {Capsule({44, 80}, {108, 18}, 1.2f), kSteelDark},
            {Box({38, 90}, {18, 5}, 3, 45), kGold},
            {Capsule({14, 114}, {34, 94}, 6.5f), {0.3f, 0.18f, 0.42f, 1}},
            {Circle({12, 116}, 5), kGold}});
    return c;
}

Canvas Dynamite() {
    Canvas c(128, 128);
    std::vector<Layer> layers;
    for (float x : {42.0f, 64.0f, 86.0f}) layers.push_back({Box({x, 78}, {11, 36}, 6), kRed});
    layers.push_back({Box({64, 66}, {35, 6}, 2), kDark});
    layers.push_back({Box({64, 94}, {35, 6}, 2), kDark});
    layers.push_back({Union(Capsule({64, 42}, {72, 26}, 2.5f), Capsule({72, 26}, {86, 18}, 2.5f)),
                      {0.45f, 0.35f, 0.25f, 1}});
    // A four-pointed star is not convex, so it is made of two crossed diamonds around (86, 19).
    layers.push_back({Union(Polygon({{86, 4}, {92, 19}, {86, 34}, {80, 19}}),
                            Polygon({{71, 19}, {86, 13}, {101, 19}, {86, 25}})),
                      kFlameInner});
    layers.push_back({Circle({86, 19}, 3.5f), kWhite});
    c.Draw(layers, 2.5f);
    return c;
}

Canvas Grenade() {
    Canvas c(128, 128);
    c.Draw({{Circle({60, 76}, 38), {0.3f, 0.44f, 0.2f, 1}},
            {Box({60, 76}, {36, 2.5f}), {0.2f, 0.3f, 0.14f, 1}},
            {Box({60, 76}, {2.5f, 36}), {0.2f, 0.3f, 0.14f, 1}},
            {Box({60, 34}, {14, 9}, 3), kDark},
            {Box({82, 40}, {24, 5}, 2.5f, 30), kSteel},
            {Ring({42, 28}, 11, 3), kSteelDark},
            {Circle({48, 62}, 8), {0.45f, 0.6f, 0.32f, 1}}});
    return c;
}

Canvas Molotov() {
    Canvas c(128, 128);
    c.Draw({{Box({62, 86}, {24, 32}, 10), {0.3f, 0.64f, 0.32f, 1}},
            {Box({62, 44}, {9, 14}, 3), {0.3f, 0.64f, 0.32f, 1}},
            {Box({52, 86}, {5, 22}, 4), {0.55f, 0.85f, 0.55f, 1}},
            {Box({62, 28}, {11, 7}, 3), {0.94f, 0.9f, 0.8f, 1}},
            {Union(Circle({63, 20}, 8), Polygon({{55.5f, 17}, {63, -2}, {70.5f, 17}})), kFlameOuter},
            {Union(Circle({63, 22}, 4), Polygon({{59.5f, 21}, {63, 10}, {66.5f, 21}})), kFlameInner}});
    return c;
}

Canvas BaseballBat() {
    Canvas c(128, 128);
    c.Draw({{Taper({22, 106}, {100, 28}, 5.0f, 15.0f), kWood},
            {Taper({34, 92}, {96, 32}, 1.5f, 5.0f), kWoodLight},
            {Box({20, 108}, {11, 4}, 2, -45), kDark},
            {Capsule({28, 100}, {42, 86}, 5.5f), {0.8f, 0.25f, 0.2f, 1}}});
    return c;
}

Canvas Coin() {
    Canvas c(64, 64);
    c.Draw({{Circle({32, 32}, 27), kGold},
            {Ring({32, 32}, 20, 2.5f), {0.8f, 0.55f, 0.1f, 1}},
            {Box({32, 32}, {4, 11}, 2), {0.8f, 0.55f, 0.1f, 1}}},
           3.0f);
    return c;
}

Canvas Lock() {
    Canvas c(64, 64);
    // The body is drawn over the ring and hides it from y 26 down, which leaves the arc above as
    // the shackle.
    c.Draw({{Ring({32, 24}, 12, 3.5f), kSteelDark},
            {Box({32, 42}, {20, 16}, 4), kGold},
            {Box({32, 42}, {3, 7}, 2), kDark}},
           2.5f);
    return c;
}

Canvas Slot() {
    Canvas c(64, 64);
    // A half size of 31 around 32 leaves one clear pixel on each side.
    c.Draw({{Box({32, 32}, {31, 31}, 12), kWhite}}, 0);
    return c;
}

Canvas Disc() {
    Canvas c(64, 64);
    c.Draw({{Circle({32, 32}, 31), kWhite}}, 0);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: draw-icons FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::pair<const char*, Canvas (*)()> icons[] = {
        {"weapon_bazooka", Bazooka}, {"weapon_katana", Katana},   {"weapon_dynamite", Dynamite},
        {"weapon_grenade", Grenade}, {"weapon_molotov", Molotov}, {"weapon_baseball_bat", BaseballBat},
        {"ui_coin", Coin},           {"ui_lock", Lock},           {"ui_slot", Slot},
        {"ui_disc", Disc},
    };
    for (const auto& [name, draw] : icons) {
        const std::string path = folder + "/" + name + ".png";
        // The first file that can't be written ends the run with 1, and the icons after it are not
        // drawn.
        if (!WritePng(path, draw().Image())) return 1;
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
