/*
 * Collects debug options from registered containers and regroups them for display. Containers own
 * the options and the panel shares ownership of the containers, while Categories builds a fresh
 * list of pointers into them on each call.
 */
#include "platform/render/debug_panel.h"

#include <algorithm>
#include <map>

DebugOptionContainer& DebugOptionContainer::AddProperty(std::string category, std::string displayName,
                                                        std::function<DebugValue()> get,
                                                        std::function<void(const DebugValue&)> set,
                                                        int sortOrder) {
    return Add({.category = std::move(category),
                .displayName = std::move(displayName),
                .sortOrder = sortOrder,
                .get = std::move(get),
                .set = std::move(set)});
}

DebugOptionContainer& DebugOptionContainer::AddAction(std::string category, std::string displayName,
                                                      std::function<void()> action, int sortOrder) {
    return Add({.category = std::move(category),
                .displayName = std::move(displayName),
                .sortOrder = sortOrder,
                .action = std::move(action)});
}

DebugOptionContainer& DebugOptionContainer::Add(DebugOption option) {
    // An empty name would otherwise form a category of its own beside the default one.
    if (option.category.empty()) option.category = kDebugDefaultCategory;
    _options.push_back(std::move(option));
    return *this;
}

void DebugPanel::AddOptionContainer(std::shared_ptr<DebugOptionContainer> container) {
    // Compares pointers, so two separate containers with the same name are both kept.
    if (!container || std::find(s_containers.begin(), s_containers.end(), container) != s_containers.end())
        return;
    s_containers.push_back(std::move(container));
}

void DebugPanel::RemoveOptionContainer(const std::shared_ptr<DebugOptionContainer>& container) {
    std::erase(s_containers, container);
}

const std::vector<std::shared_ptr<DebugOptionContainer>>& DebugPanel::Containers() { return s_containers; }

std::vector<DebugCategory> DebugPanel::Categories() {
    // The map yields categories in name order, and options gather in the order of registration.
    std::map<std::string, std::vector<const DebugOption*>> byName;
    for (const auto& container : s_containers)
        for (const DebugOption& option : container->Options()) byName[option.category].push_back(&option);
    std::vector<DebugCategory> out;
    for (auto& [name, options] : byName) {
        // Stability keeps that order for ties: sort orders 5, 0, 0 list the second option, then
        // the third, then the first.
        std::stable_sort(options.begin(), options.end(), [](const DebugOption* a, const DebugOption* b) {
            return a->sortOrder < b->sortOrder;
        });
        out.push_back({name, std::move(options)});
    }
    // The catch-all category reads best at the bottom.
    std::stable_partition(out.begin(), out.end(),
                          [](const DebugCategory& c) { return c.name != kDebugDefaultCategory; });
    return out;
}

// Dropping the shared pointers destroys any container that nobody else holds, along with the
// callbacks stored in its options.
void DebugPanel::Reset() {
    s_containers.clear();
    s_visible = false;
}
