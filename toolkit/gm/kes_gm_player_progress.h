// Play-time progress tracker. Only its place in the client exists so far: KesGm makes it last
// of the three sub-objects, with the persistent-progress flag of the scene-set defaults.
#pragma once

class KesGmPlayerProgress {
public:
    explicit KesGmPlayerProgress(bool persistentProgressEnabled)
        : _persistentProgressEnabled(persistentProgressEnabled) {}

    bool PersistentProgressEnabled() const { return _persistentProgressEnabled; }

private:
    bool _persistentProgressEnabled;
};
