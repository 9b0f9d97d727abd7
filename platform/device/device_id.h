// The device id of an installation: made once and kept in the file "device-id" of the data
// folder, so every run sees the same id, on machines without an id of their own too.
#pragma once

#include <string>
#include <string_view>

class DeviceIdFile {
public:
    static constexpr const char* FileName = "device-id";

    // The id kept in the folder. When there is none, one is made and written atomically (temp
    // file, fsync, rename): an installation whose store predates the file keeps the id its
    // values were sealed under (LegacyId); a new one gets NewId. An unreadable file is logged and
    // replaced; a folder that cannot be written is logged and the id lasts for this process.
    static std::string Load(const std::string& folder, std::string_view machineId, std::string_view appKey);

    // A new installation's id: BLAKE2b keyed with the application's key over the machine id, so
    // the machine id cannot be recovered from it; random when the machine has no id. 32 hex digits.
    static std::string NewId(std::string_view machineId, std::string_view appKey);
    // The id earlier builds derived from the machine id at every start (not one-way).
    static std::string LegacyId(std::string_view machineId);

    static std::string Path(const std::string& folder);
};
