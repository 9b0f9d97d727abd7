// Weapon definitions from JSON: a good file reads every field; each kind of bad file is an
// error naming the file and the field; the shipped definitions all load and fit together.
#include "game/weapons/weapon_data_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "game/weapons/templates/weapon_templates.h"
#include "platform/core/json.h"
#include "platform/core/resources.h"
#include "platform/render/png.h"
#include "support/engine_fixture.h"
#include "support/temp_folder.h"

namespace {

// Weapon files are written into a temporary assets folder and loaded from there, most of them made
// from this one valid text with a single field changed, so an error can come only from that field.
// The fixture supplies what the text refers to: a sprite on disk and two templates registered
// under the names it uses. Failures arrive as ResourceError, whose message the tests search for
// file, field and fault. Clearing the resources between cases drops the templates too, so they are
// registered again each time. The last test leaves all this aside and loads the shipped
// definitions.
const char* kGood = R"({
  "Id": 3, "ExplosionForce": 1600, "ExplosionRadius": 4.5, "ExplosionUpward": 1.5, "FireRate": 0.9,
  "Accuracy": 30, "Sprite": "sprites/icon", "Level": 3, "Cost": 250, "Amount": 15,
  "Bullet": "Shell", "Explosion": "Boom"
})";

// The good file with one field set to a JSON value (added when new), or removed for "".
std::string With(const std::string& field, const std::string& value) {
    // Parsed anew on each call, so a change made for one case never reaches the next.
    JsonDict dict = *ReadJson(kGood)->TryDict();
    // The value is JSON text, so a string needs its own quotes, as in "\"three\"". Passing "null"
    // keeps the field with a null value, which is not the same as removing it.
    if (value.empty())
        dict.Remove(field);
    else
        dict.Set(field, ReadJson(value).value());
    return WriteJson(dict);
}

class WeaponDataLoaderTest : public EngineTest {
protected:
    TempFolder assets;
    // The builders do nothing, as the loader only has to find these templates by name; the tests
    // compare their addresses.
    Template shell{"Shell", [](GameObject&) {}};
    Template boom{"Boom", [](GameObject&) {}};

    WeaponDataLoaderTest() {
        std::filesystem::create_directories(assets / "sprites");
        std::filesystem::create_directories(assets / "WeaponData");
        // 2 x 2 pixels of 4 bytes each make the 16 bytes.
        WritePng(assets / "sprites/icon.png", PixelImage{2, 2, std::vector<uint8_t>(16, 255)});
        Resources::SetAssetsRoot(assets.Path());
        WeaponDataLoader::Install();
        Register("WeaponTemplates/Shell", shell);
        Register("WeaponTemplates/Boom", boom);
    }
    ~WeaponDataLoaderTest() override {
        // Must happen before the members go: the registered pointers refer to `shell` and `boom`
        // without owning them, and the registry outlives the fixture.
        Resources::Clear();
        Resources::SetAssetsRoot({});
    }
    static void Register(const std::string& path, Template& t) {
        // The deleter does nothing because the template is a member of the fixture; a normal
        // shared_ptr would try to delete it.
        Resources::Register<Template>(path, std::shared_ptr<Template>(&t, [](Template*) {}));
    }
    void Write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a load begins. Writing the same name again replaces the file.
        std::ofstream(assets / ("WeaponData/" + name + ".json")) << text;
    }
    // The message of the error loading the file, or "" when it loads.
    std::string LoadError(const std::string& text) {
        // One fixed name, so each text overwrites the last. LoadAll goes through the whole folder,
        // and a bad file left from an earlier case would be reported in place of the new one.
        Write("Weapon", text);
        try {
            WeaponDataLoader::LoadAll();
        } catch (const ResourceError& e) {
            return e.what();
        }
        return "";
    }
};

}  // namespace

TEST_F(WeaponDataLoaderTest, AGoodFileReadsEveryFieldAndResolvesItsAssets) {
    Write("Grenade", kGood);
    const auto data = Resources::Load<WeaponData>("WeaponData/Grenade");
    EXPECT_EQ(data->Id, 3);
    EXPECT_FLOAT_EQ(data->ExplosionForce, 1600);
    EXPECT_FLOAT_EQ(data->ExplosionRadius, 4.5f);
    EXPECT_FLOAT_EQ(data->ExplosionUpward, 1.5f);
    EXPECT_FLOAT_EQ(data->FireRate, 0.9f);
    EXPECT_FLOAT_EQ(data->Accuracy, 30);
    EXPECT_EQ(data->Level, 3);
    EXPECT_EQ(data->Cost, 250);
    EXPECT_EQ(data->Amount, 15);
    ASSERT_NE(data->Sprite, nullptr);
    EXPECT_EQ(data->Sprite->size, Vector2(2, 2));
    // The same object as the registered one, not a copy: names are resolved through the registry
    // under "WeaponTemplates/".
    EXPECT_EQ(data->Bullet.get(), &shell);
    EXPECT_EQ(data->Explosion.get(), &boom);
    EXPECT_NE(WeaponDataLoader::SourceOf(*data).find("Grenade.json"), std::string::npos);
}

TEST_F(WeaponDataLoaderTest, TheExplosionMayBeLeftOutOrNullAndAmountMayBeUnlimited) {
    // Read takes the text itself and a name for it, so these cases need no file in the folder.
    EXPECT_EQ(WeaponDataLoader::Read(With("Amount", "-1"), "a.json")->Amount, -1);
    EXPECT_EQ(WeaponDataLoader::Read(With("Explosion", ""), "b.json")->Explosion, nullptr);
    EXPECT_EQ(WeaponDataLoader::Read(With("Explosion", "null"), "c.json")->Explosion, nullptr);
}

TEST_F(WeaponDataLoaderTest, EachBadFileIsAnErrorNamingTheFileAndTheField) {
    struct Case {
        std::string text;
        std::string field;  // named in the message, with the fault
        std::string fault;
    };
    // 3000000000 does not fit 32 bits and would wrap to -1294967296, so the message has to show
    // the number as written. An Amount of 0 lies between -1 and 1000000 and is still refused.
    // "Levle" is added beside a valid Level, so an unknown key is an error even when nothing is
    // missing.
    const Case cases[] = {
        {"{ \"Id\": 3, ", "", "is not JSON"},
        {"[1, 2]", "", "is not a JSON object"},
        {With("FireRate", ""), "\"FireRate\"", "is missing"},
        {With("Sprite", ""), "\"Sprite\"", "is missing"},
        {With("Id", "\"three\""), "\"Id\"", "whole number"},
        {With("Id", "3.5"), "\"Id\"", "whole number"},
        {With("Cost", "3000000000"), "\"Cost\"", "is 3000000000, expected 0 to 1000000000"},
        {With("ExplosionRadius", "\"far\""), "\"ExplosionRadius\"", "must be a number"},
        {With("Bullet", "7"), "\"Bullet\"", "must be a text"},
        {With("FireRate", "-0.5"), "\"FireRate\"", "is -0.5, expected 0.02 to 60"},
        {With("FireRate", "0"), "\"FireRate\"", "is 0, expected 0.02 to 60"},
        {With("Cost", "-10"), "\"Cost\"", "is -10, expected 0 to"},
        {With("Amount", "0"), "\"Amount\"", "-1 (unlimited) or at least 1"},
        {With("Amount", "-2"), "\"Amount\"", "is -2, expected -1 to 1000000"},
        {With("Sprite", "\"sprites/nothing\""), "\"Sprite\"", "missing sprite 'sprites/nothing'"},
        {With("Sprite", "\"../outside\""), "\"Sprite\"", "missing sprite"},
        {With("Bullet", "\"Rocket\""), "\"Bullet\"", "missing template"},
        {With("Explosion", "\"Kaboom\""), "\"Explosion\"", "missing template"},
        {With("Levle", "4"), "\"Levle\"", "not a field"},
    };
    for (const Case& c : cases) {
        const std::string message = LoadError(c.text);
        SCOPED_TRACE(c.text);
        // The first two cases fail before a field is looked at; for them the file name and the
        // fault carry the whole message.
        EXPECT_NE(message.find("Weapon.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.field), std::string::npos) << message;
        EXPECT_NE(message.find(c.fault), std::string::npos) << message;
        // Starts the next case with nothing loaded. Clear also removes the two templates, and
        // without them each later text would fail on its Bullet.
        Resources::Clear();
        Register("WeaponTemplates/Shell", shell);
        Register("WeaponTemplates/Boom", boom);
    }
}

// Values that would make a weapon that never fires, hits nothing or throws the crowd to
// infinity: each is an error naming the field and its range; the ends of a range still load.
TEST_F(WeaponDataLoaderTest, ANumberOutsideItsRangeIsAnErrorNamingTheFieldAndTheRange) {
    struct Case {
        const char* field;
        const char* value;
        const char* fault;  // "" when it loads
    };
    // Ends are inclusive: a radius of 50 loads and 50.5 does not. Numbers come back in the
    // loader's own form, so 1e9 is reported as 1000000000 but 1e38 as 1e+38.
    const Case cases[] = {
        {"Id", "-1", "is -1, expected 1 to 1000000"},
        {"Id", "0", "is 0, expected 1 to 1000000"},
        {"Id", "1000000", ""},
        {"ExplosionForce", "1e38", "is 1e+38, expected 1 to 100000"},
        {"ExplosionForce", "0", "is 0, expected 1 to 100000"},
        {"ExplosionForce", "100000", ""},
        {"ExplosionRadius", "-3", "is -3, expected 0.1 to 50"},
        {"ExplosionRadius", "50.5", "is 50.5, expected 0.1 to 50"},
        {"ExplosionRadius", "50", ""},
        {"ExplosionUpward", "-1", "is -1, expected 0 to 20"},
        {"ExplosionUpward", "0", ""},
        {"FireRate", "1e30", "is 1e+30, expected 0.02 to 60"},
        {"FireRate", "0.01", "is 0.01, expected 0.02 to 60"},
        {"FireRate", "60", ""},
        {"Accuracy", "-1", "is -1, expected 0 to 1000"},
        {"Accuracy", "1e9", "is 1000000000, expected 0 to 1000"},
        {"Accuracy", "0", ""},
        {"Level", "0", "is 0, expected 1 to 10000"},
        {"Level", "10001", "is 10001, expected 1 to 10000"},
        {"Cost", "1000000001", "is 1000000001, expected 0 to 1000000000"},
        {"Cost", "0", ""},
        {"Amount", "1000001", "is 1000001, expected -1 to 1000000"},
        {"Amount", "1000000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        const std::string message = LoadError(With(c.field, c.value));
        // Looks at the first character because `fault` is a plain pointer, and comparing it with
        // "" would compare addresses.
        if (*c.fault == '\0') {
            EXPECT_EQ(message, "");
        } else {
            // Stricter than the search in the test above: file, field and fault must stand
            // together in this order, as in: Weapon.json: field "Level" is 0, expected 1 to 10000.
            EXPECT_NE(message.find("Weapon.json: field \"" + std::string(c.field) + "\" " + c.fault),
                      std::string::npos)
                << message;
        }
        Resources::Clear();
        Register("WeaponTemplates/Shell", shell);
        Register("WeaponTemplates/Boom", boom);
    }
}

TEST_F(WeaponDataLoaderTest, ASecondFileWithTheSameIdStopsTheLoadNamingBothFiles) {
    Write("Grenade", kGood);
    // Valid by itself and different only in Level; the Id stays 3, so the clash between the two
    // files is the sole reason to fail.
    Write("Mine", With("Level", "4"));
    try {
        WeaponDataLoader::LoadAll();
        // Reached only if the load succeeds; it ends the test at once.
        FAIL() << "expected a duplicate id error";
    } catch (const ResourceError& e) {
        const std::string message = e.what();
        // Both names are searched for separately, so it does not matter which file was read first.
        EXPECT_NE(message.find("Grenade.json"), std::string::npos) << message;
        EXPECT_NE(message.find("Mine.json"), std::string::npos) << message;
        EXPECT_NE(message.find("\"Id\" 3"), std::string::npos) << message;
    }
}

TEST(ShippedWeaponData, SixDistinctWeaponsLoadWithTheDefaultFirstInLevelOrder) {
    // No fixture here, so the test brings its own engine, and the assets root stays at its default
    // instead of a temporary folder.
    Engine engine;
    WeaponDataLoader::Install();
    // Has to come before LoadAll, which looks up each Bullet and Explosion by name.
    WeaponTemplates::Register();
    std::vector<std::shared_ptr<const WeaponData>> all = WeaponDataLoader::LoadAll();
    // Stable, so weapons sharing a level keep the order they were loaded in.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a->Level < b->Level; });
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all.front()->Id, 1);
    EXPECT_EQ(all.front()->Amount, -1);
    EXPECT_EQ(all.front()->Cost, 0);
    std::set<const Template*> bullets;
    std::set<float> radii;
    // Starts at 1 because each weapon is compared with the one before it, and because the default
    // is free and unlimited, which the checks on Cost and Amount would reject.
    for (size_t i = 1; i < all.size(); ++i) {
        SCOPED_TRACE(WeaponDataLoader::SourceOf(*all[i]));
        // Strictly greater, so no other weapon shares the default's level and the sort cannot put
        // one ahead of it.
        EXPECT_GT(all[i]->Level, all.front()->Level);
        EXPECT_GT(all[i]->Cost, 0);
        EXPECT_GT(all[i]->Amount, 0);
        EXPECT_GE(all[i]->Cost, all[i - 1]->Cost);  // dearer as they unlock later
    }
    // Sets drop duplicates, so six entries in each mean that no two weapons share a bullet
    // template or a radius.
    for (const auto& w : all) bullets.insert(w->Bullet.get()), radii.insert(w->ExplosionRadius);
    EXPECT_EQ(bullets.size(), 6u);
    EXPECT_EQ(radii.size(), 6u);
}
