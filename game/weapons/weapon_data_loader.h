// Reads weapon definitions from "WeaponData/*.json": every field checked, templates and icons
// resolved, so a bad file stops the load with an error naming the file and the field.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/weapons/weapon_data.h"

class WeaponDataLoader {
public:
    static constexpr const char* Folder = "WeaponData";
    // Templates named by "Bullet" and "Explosion" are looked up in this resource folder.
    static constexpr const char* TemplateFolder = "WeaponTemplates";

    // Registers the loaders of weapon definitions and of PNG sprites with the resource store.
    static void Install();

    // One definition from its JSON text; `file` names it in errors. Throws ResourceError on
    // text that is not JSON, a missing, unknown or mistyped field, a fire rate that is not
    // above 0, a negative cost, an amount other than -1 or 1 and more, and a sprite or template
    // the resource store does not have.
    static std::shared_ptr<WeaponData> Read(std::string_view text, const std::string& file);

    // Every definition of the folder, in path order; throws ResourceError when two share an id.
    static std::vector<std::shared_ptr<const WeaponData>> LoadAll();

    // The file a definition was read from, for messages; "(registered in code)" for the others.
    static std::string SourceOf(const WeaponData& data);
};
