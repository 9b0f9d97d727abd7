// A routine an object started on the keyed scheduler: stopped when the object goes, and only
// while its key still holds that very routine, so a successor's routine under the key is left alone.
#pragma once

#include <memory>
#include <string>

#include "platform/core/routine.h"
#include "toolkit/coroutines/kes_coroutine.h"

class OwnedRoutine {
public:
    OwnedRoutine() = default;
    ~OwnedRoutine() { Stop(); }
    OwnedRoutine(const OwnedRoutine&) = delete;
    OwnedRoutine& operator=(const OwnedRoutine&) = delete;

    // A keyed start (refused, and logged by the scheduler, when the key is in use); true when
    // the routine is this one's now.
    bool Start(Routine routine, const std::string& key, bool overrideIfExists = false);
    // Takes as its own the routine just registered under the key by another kind of start
    // (a keyed delayed call).
    void Adopt(const std::string& key);
    bool IsRunning() const;
    void Stop();

private:
    std::string _key;
    std::weak_ptr<KesCoroutine> _coroutine;

    bool Holds() const;
};
