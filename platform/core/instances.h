// The live instances of one component type in creation order, kept by the type itself (add in
// its constructor, remove in its destructor), so per-frame lookups such as the renderer's need
// not scan and cast every component of the scene.
#pragma once

#include <algorithm>
#include <vector>

template <typename T>
class Instances {
public:
    // Every instance, disabled and inactive ones included; the caller filters.
    static const std::vector<T*>& All() { return s_all; }

    static void Add(T* instance) { s_all.push_back(instance); }
    static void Remove(T* instance) {
        if (auto it = std::find(s_all.begin(), s_all.end(), instance); it != s_all.end()) s_all.erase(it);
    }

private:
    static inline std::vector<T*> s_all;
};
