/*
 * Turns the JSON text of a weapon definition into a WeaponData. Read parses the text, takes the
 * fields one by one through a FieldReader, rejects the keys nobody asked for, and only then
 * fetches the sprite and templates from the resource store. Problems found on the way end in Fail,
 * which throws a ResourceError. Install hands the store its loaders, so it has to run before
 * definitions or sprites are requested there. Finished definitions are noted in one process-wide
 * table, which SourceOf reads to put file names in messages.
 */
#include "game/weapons/weapon_data_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "platform/core/json.h"
#include "platform/core/resources.h"
#include "platform/render/png.h"

namespace fs = std::filesystem;

namespace {

// The weak pointer lets a definition die while its entry stays in the table, and an expired one
// shows that the entry no longer speaks for the address it is filed under.
struct Source {
    std::weak_ptr<const WeaponData> data;
    std::string file;
};
std::map<const WeaponData*, Source>& Sources() {
    static std::map<const WeaponData*, Source> sources;
    return sources;
}

// An empty field leaves that part out, for errors about the whole file. For example "a.json",
// "Cost" and "is missing" give: WeaponData a.json: field "Cost" is missing.
[[noreturn]] void Fail(const std::string& file, std::string_view field, const std::string& what) {
    std::string message = "WeaponData " + file + ": ";
    if (!field.empty()) message += "field \"" + std::string(field) + "\" ";
    throw ResourceError(message + what);
}

// Walks the fields of one file, so every error names the file and the field.
class FieldReader {
public:
    FieldReader(const JsonDict& dict, const std::string& file) : _dict(dict), _file(file) {}

    // Notes the name as known before looking it up; RejectUnknownFields depends on that list.
    const JsonValue& Required(std::string_view field) {
        _known.emplace_back(field);
        const JsonValue* value = _dict.Find(field);
        if (!value) Fail(_file, field, "is missing");
        return *value;
    }

    float Float(std::string_view field, float min, float max) {
        const std::optional<double> v = Required(field).TryDouble();
        if (!v) Fail(_file, field, "must be a number");
        if (!std::isfinite(*v)) Fail(_file, field, "is out of range");
        if (!(*v >= min && *v <= max))
            Fail(_file, field, fmt::format("is {}, expected {} to {}", *v, min, max));
        // The range check comes before the narrowing, so the value is known to fit a float.
        return static_cast<float>(*v);
    }

    // The range is checked on the 64-bit value: 4294967297 is refused here, where a cast made
    // first would turn it into 1.
    int32_t Int(std::string_view field, int32_t min, int32_t max) {
        const std::optional<int64_t> v = Required(field).TryInt();
        if (!v) Fail(_file, field, "must be a whole number");
        if (*v < min || *v > max) Fail(_file, field, fmt::format("is {}, expected {} to {}", *v, min, max));
        return static_cast<int32_t>(*v);
    }

    std::string String(std::string_view field) {
        const std::string* v = Required(field).TryString();
        if (!v) Fail(_file, field, "must be a text");
        if (v->empty()) Fail(_file, field, "must not be empty");
        return *v;
    }

    // Absent or null reads as nothing.
    std::optional<std::string> OptionalString(std::string_view field) {
        _known.emplace_back(field);
        const JsonValue* value = _dict.Find(field);
        if (!value || value->IsNull()) return std::nullopt;
        // String adds the name again through Required, so the entry made above is removed to keep
        // it listed once. A field that is present but empty fails there; it does not count as
        // absent.
        _known.pop_back();
        return String(field);
    }

    // Call it after the last read, because a field not yet asked for looks unknown. It catches a
    // misspelt optional field, which would otherwise simply read as absent.
    void RejectUnknownFields() const {
        for (const auto& [key, value] : _dict)
            if (std::find(_known.begin(), _known.end(), key) == _known.end())
                Fail(_file, key, "is not a field of a weapon definition");
    }

private:
    // References, not copies: the parsed JSON and the file name must outlive the reader.
    const JsonDict& _dict;
    const std::string& _file;
    std::vector<std::string> _known;
};

// The store's own error knows only the resource, so it is caught and thrown again with the
// definition's file and field in front and the original reason in brackets.
template <typename T>
std::shared_ptr<const T> Resolve(const std::string& path, const std::string& file, std::string_view field,
                                 const char* kind) {
    try {
        return Resources::Load<T>(path);
    } catch (const ResourceError& e) {
        Fail(file, field, std::string("names a missing ") + kind + " '" + path + "' (" + e.what() + ")");
    }
}

// The PNG is decoded to prove it readable and to get its size in pixels. The sprite keeps the
// path, the file and that size; the decoded image is dropped.
std::shared_ptr<Sprite> LoadSprite(const fs::path& file, const std::string& path) {
    const std::optional<PixelImage> image = ReadPng(file.string());
    if (!image) throw ResourceError("sprite '" + path + "': " + file.string() + " is not a readable PNG");
    return std::make_shared<Sprite>(
        Sprite{path, file.string(), {static_cast<float>(image->width), static_cast<float>(image->height)}});
}

}  // namespace

void WeaponDataLoader::Install() {
    Resources::SetLoader<Sprite>({".png"}, LoadSprite);
    Resources::SetLoader<WeaponData>({".json"}, [](const fs::path& file, const std::string&) {
        return Read(Resources::ReadAssetFile(file), file.string());
    });
}

std::shared_ptr<WeaponData> WeaponDataLoader::Read(std::string_view text, const std::string& file) {
    std::string error;
    const std::optional<JsonValue> json = ReadJson(text, &error);
    if (!json) Fail(file, {}, "is not JSON: " + error);
    const JsonDict* dict = json->TryDict();
    if (!dict) Fail(file, {}, "is not a JSON object");

    FieldReader fields(*dict, file);
    auto data = std::make_shared<WeaponData>();
    using L = WeaponDataLimits;
    data->Id = fields.Int("Id", 1, L::MaxId);
    data->ExplosionForce = fields.Float("ExplosionForce", L::MinExplosionForce, L::MaxExplosionForce);
    data->ExplosionRadius = fields.Float("ExplosionRadius", L::MinExplosionRadius, L::MaxExplosionRadius);
    data->ExplosionUpward = fields.Float("ExplosionUpward", 0, L::MaxExplosionUpward);
    data->FireRate = fields.Float("FireRate", L::MinFireRate, L::MaxFireRate);
    data->Accuracy = fields.Float("Accuracy", 0, L::MaxAccuracy);
    // Kept as text for now, like the template names below: nothing is loaded until all the fields
    // have passed.
    const std::string sprite = fields.String("Sprite");
    data->Level = fields.Int("Level", 1, L::MaxLevel);
    data->Cost = fields.Int("Cost", 0, L::MaxCost);
    data->Amount = fields.Int("Amount", -1, L::MaxAmount);
    const std::string bullet = fields.String("Bullet");
    const std::optional<std::string> explosion = fields.OptionalString("Explosion");
    fields.RejectUnknownFields();

    // A purchase of 0 shots would take the coins and leave nothing to fire.
    if (data->Amount == 0) Fail(file, "Amount", "must be -1 (unlimited) or at least 1");

    data->Sprite = Resolve<::Sprite>(sprite, file, "Sprite", "sprite");
    // The sprite above is named by its full resource path, but a template only by its name inside
    // the folder: "Rocket" is looked up as "WeaponTemplates/Rocket".
    data->Bullet = Resolve<Template>(std::string(TemplateFolder) + "/" + bullet, file, "Bullet", "template");
    if (explosion)
        data->Explosion =
            Resolve<Template>(std::string(TemplateFolder) + "/" + *explosion, file, "Explosion", "template");

    // Last, so a definition that failed leaves no entry. Assigning replaces whatever an earlier
    // definition left at the same address.
    Sources()[data.get()] = {data, file};
    return data;
}

std::vector<std::shared_ptr<const WeaponData>> WeaponDataLoader::LoadAll() {
    std::vector<std::shared_ptr<const WeaponData>> all;
    std::map<int32_t, const WeaponData*> byId;
    for (const std::shared_ptr<WeaponData>& data : Resources::LoadAll<WeaponData>(Folder)) {
        // When the id is taken, emplace keeps the first holder, so the error can name both files.
        auto [it, fresh] = byId.emplace(data->Id, data.get());
        if (!fresh)
            throw ResourceError("WeaponData " + SourceOf(*data) + ": field \"Id\" " +
                                std::to_string(data->Id) + " is already the id of " + SourceOf(*it->second));
        all.push_back(data);
    }
    return all;
}

// The lookup goes by address, so a copy of a loaded definition counts as registered in code. The
// locked pointer must also match, which rules out an entry whose definition is gone.
std::string WeaponDataLoader::SourceOf(const WeaponData& data) {
    auto it = Sources().find(&data);
    if (it == Sources().end() || it->second.data.lock().get() != &data) return "(registered in code)";
    return it->second.file;
}
