// The engine's key-value preference store: integers, floats and strings by key, kept in one
// SQLite database in the data folder. Every write is committed before the call returns, or,
// when the database cannot take it (a full disk), kept in memory until Flush writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// The store cannot be opened (folder in use by another process, not creatable, damaged database)
// or a statement failed. The message names the folder or file.
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Another process has the data folder open (a second copy of the program).
class PrefsFolderInUse final : public PrefsError {
public:
    using PrefsError::PrefsError;
};

class Prefs {
public:
    // A read of a missing key, or of a key holding another type, returns the fallback.
    static void SetInt(std::string_view key, int32_t value);
    static int32_t GetInt(std::string_view key, int32_t fallback = 0);
    // The bit pattern is kept, so NaN payloads and -0.0f read back exactly.
    static void SetFloat(std::string_view key, float value);
    static float GetFloat(std::string_view key, float fallback = 0.0f);
    // Any bytes, embedded zeros included.
    static void SetString(std::string_view key, std::string_view value);
    static std::string GetString(std::string_view key, std::string_view fallback = {});

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Keeps a value that cannot be used, rather than letting the next write destroy it: moves it
    // to the key "<key>-<why>-<UTC time>" ("-2", "-3"... appended when taken) in one statement.
    // Returns the new key; empty when `key` holds nothing.
    static std::string MoveAside(std::string_view key, std::string_view why);
    // A write the database cannot take (its disk is full, it turned read-only) does not throw: it
    // is kept in memory, where reads find it, one error line says so (one for a run of failures),
    // and later writes join it there, so their order holds. Flush writes them all in one commit
    // and returns true, or keeps them and returns false; the save passes call it, and freed space
    // is used again.
    static bool Flush();
    // Writes are already safe from a crash of the process when they return; Save also makes them
    // safe from a power loss (flushes, then checkpoints the journal into the database with a
    // sync). Values still in memory after the flush are kept for the next save.
    static void Save();
    // Runs the writes as one commit, so a killed process leaves either all of them or none. An
    // exception from `writes` rolls them back and is rethrown; a nested call joins the outer one.
    // When the commit cannot be made, all of its writes are kept in memory, together.
    static void Transaction(const std::function<void()>& writes);

    // The first call above opens the store in DataFolder(). Open picks the folder itself (created
    // when missing), closing any store open before. Both throw PrefsFolderInUse when another
    // process has the folder open, PrefsError when it cannot be created or written. A damaged
    // database file is not an error: it is moved aside with its journal as
    // "prefs-damaged-<UTC time>.sqlite" (and "-wal"), one error line names both, and the store
    // starts on defaults. An empty (0-byte) database is logged as a warning.
    static void Open(const std::string& folder);
    static void Close();
    static bool IsOpen();
    // The open store's folder, else the setting "data.dir" when not empty, else DefaultDataFolder().
    static std::string DataFolder();
    // $XDG_DATA_HOME/ragdoll-blast, or ~/.local/share/ragdoll-blast when that is unset.
    static std::string DefaultDataFolder();
    // The database file inside a data folder.
    static std::string DatabasePath(const std::string& folder);

    // Rows written or deleted since the store was opened (shows that a pass left storage untouched).
    static int64_t ChangeCount();
};
