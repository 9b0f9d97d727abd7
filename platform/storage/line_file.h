// Files of one line per record, appended to by processes that may be killed mid-write: a kill
// can stop a write at a page boundary, so such a file may end in half a line. LineFile appends
// such lines, keeps them in memory while the disk refuses them, and caps the file's size.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// True when the open file `fd` (opened for reading too) is not empty and does not end in a
// newline: the next record must start on a line of its own rather than be glued to the cut one.
bool EndsInACutLine(int fd);

struct LineFileDefinition {
    std::string path = {};
    // Past this size the file is renamed "<path>.1" (replacing the one before) and a new one
    // begun, so the two hold at most twice this; 0: no cap.
    size_t maxBytes = 0;
    // Told once when writes start failing (the reason) and once when they work again (an empty
    // reason); never from inside a write.
    std::function<void(const std::string& problem)> report = {};
};

class LineFile {
public:
    // Lines kept in memory while the file refuses them, at most; older ones are dropped first.
    static constexpr size_t kMaxKeptBytes = 1 << 20;

    explicit LineFile(LineFileDefinition definition) : _d(std::move(definition)) {}

    // Appends the line (a newline is added) with one write(2), so lines of several processes never
    // interleave and a kill cuts at most this one. Lines a full disk refused before go first; a
    // line refused now is kept for the next append. False while lines are kept.
    bool Append(std::string_view line) { return Append(line, true); }
    // Writes the lines kept, if the file takes them now.
    bool Retry() { return Append({}, false); }

    const std::string& Path() const { return _d.path; }
    size_t KeptBytes() const { return _kept.size(); }
    // Lines dropped, oldest first, because more than kMaxKeptBytes waited.
    size_t Dropped() const { return _dropped; }

private:
    LineFileDefinition _d;
    std::string _kept;  // whole lines, each with its newline
    size_t _dropped = 0;
    bool _failing = false;

    bool Append(std::string_view line, bool add);
    // Renames the full file aside when the kept lines would take it past the cap.
    void Rotate(int& fd, std::string& problem);
    void Fail(const std::string& problem);
};
