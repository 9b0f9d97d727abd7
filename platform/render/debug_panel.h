// The debug panel's options registry: containers of properties (read-only or editable) and
// actions, grouped by category, ordered by sort order, labelled by display name. The window
// backend draws it with Dear ImGui; F1 shows and hides it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using DebugValue = std::variant<int, float, bool, std::string>;

inline constexpr const char* kDebugDefaultCategory = "Default";

struct DebugOption {
    std::string category = kDebugDefaultCategory;  // empty reads as the default category
    std::string displayName;
    int sortOrder = 0;  // lower first; ties keep the order they were added in
    // A property has a getter (its value's type is the getter's), and is editable with a setter.
    std::function<DebugValue()> get{};
    std::function<void(const DebugValue&)> set{};
    // An action is a button.
    std::function<void()> action{};

    bool IsAction() const { return static_cast<bool>(action); }
    bool IsEditable() const { return static_cast<bool>(set); }
};

// One registered object's options.
class DebugOptionContainer {
public:
    explicit DebugOptionContainer(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const { return _name; }

    DebugOptionContainer& AddProperty(std::string category, std::string displayName,
                                      std::function<DebugValue()> get,
                                      std::function<void(const DebugValue&)> set = {}, int sortOrder = 0);
    DebugOptionContainer& AddAction(std::string category, std::string displayName,
                                    std::function<void()> action, int sortOrder = 0);
    DebugOptionContainer& Add(DebugOption option);
    const std::vector<DebugOption>& Options() const { return _options; }

private:
    std::string _name;
    std::vector<DebugOption> _options;
};

// A category with its options in the order the panel lists them.
struct DebugCategory {
    std::string name;
    std::vector<const DebugOption*> options;
};

class DebugPanel {
public:
    // The container stays listed until removed; adding the same one twice lists it once.
    static void AddOptionContainer(std::shared_ptr<DebugOptionContainer> container);
    static void RemoveOptionContainer(const std::shared_ptr<DebugOptionContainer>& container);
    static const std::vector<std::shared_ptr<DebugOptionContainer>>& Containers();

    // Categories by name (the default category last), options by sort order. Pointers live
    // while their containers stay registered and unchanged.
    static std::vector<DebugCategory> Categories();

    static bool IsVisible() { return s_visible; }
    static void SetVisible(bool visible) { s_visible = visible; }
    static void Toggle() { s_visible = !s_visible; }

    // Forgets every container and hides the panel.
    static void Reset();

private:
    static inline std::vector<std::shared_ptr<DebugOptionContainer>> s_containers;
    static inline bool s_visible = false;
};
