/*
 * Builds the list of UI graphics from back to front and caches it until the scene structure or a
 * canvas sorting order changes. A rebuild finds the topmost canvases, sorts them with the
 * hierarchy comparison, then walks down from each, numbering graphics as it meets them. A last
 * sort puts canvas sorting order ahead of those numbers.
 */
#include "platform/ui/draw_order.h"

#include <algorithm>
#include <functional>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/instances.h"
#include "platform/ui/ui.h"

namespace {
size_t Depth(const Transform* t) {
    size_t depth = 0;
    for (; t->Parent(); t = t->Parent()) ++depth;
    return depth;
}
}  // namespace

bool HierarchyBefore(const Transform& a, const Transform& b) {
    const Transform *x = &a, *y = &b;
    size_t dx = Depth(x), dy = Depth(y);
    // An ancestor comes before what is under it.
    while (dx > dy) x = x->Parent(), --dx;
    while (dy > dx) y = y->Parent(), --dy;
    // Meeting here means one is the other's ancestor, or both are the same transform. Equal depths
    // then give false, which std::sort needs from its comparison.
    if (x == y) return Depth(&a) < Depth(&b);
    while (x->Parent() != y->Parent()) x = x->Parent(), y = y->Parent();
    // Different scene roots share only the null parent, so sibling indices are not compared; the
    // instance id decides.
    if (!x->Parent()) return x->gameObject().InstanceId() < y->gameObject().InstanceId();
    return x->SiblingIndex() < y->SiblingIndex();
}

const std::vector<OrderedGraphic>& GraphicOrder::Collect() {
    const uint64_t structure = Engine::StructureVersion(), sorting = Canvas::SortingVersion();
    // Enabled and active states are read only during a rebuild, so a change to them shows up only
    // if it moves one of these two counters.
    if (structure == _forStructure && sorting == _forSorting) return _graphics;
    _forStructure = structure;
    _forSorting = sorting;
    _graphics.clear();
    _roots.clear();
    for (Canvas* canvas : Instances<Canvas>::All()) {
        if (!canvas->Attached() || !canvas->gameObject().ActiveInHierarchy()) continue;
        const Transform* parent = canvas->transform().Parent();
        if (!parent || !parent->gameObject().GetComponentInParent<Canvas>())
            _roots.push_back(&canvas->transform());
    }
    std::sort(_roots.begin(), _roots.end(),
              [](Transform* a, Transform* b) { return HierarchyBefore(*a, *b); });

    // An object's canvas and graphics are found among the live ones, not by casting each
    // component of each object (most of a collection's cost when it did). A plain sort with
    // the creation order as the tie-break: a stable one would allocate.
    _byObject.clear();
    for (Graphic* g : Instances<Graphic>::All())
        if (g->Attached()) _byObject.emplace_back(&g->gameObject(), g);
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise. The search below must use the same order as this sort.
    const std::less<const GameObject*> before;
    std::sort(_byObject.begin(), _byObject.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? before(a.first, b.first)
                                  : a.second->InstanceId() < b.second->InstanceId();
    });

    // Depth first, children in sibling order; the nearest canvas goes down with each node.
    uint32_t sequence = 0;
    for (Transform* root : _roots) {
        _stack.clear();
        _stack.emplace_back(root, nullptr);
        while (!_stack.empty()) {
            auto [t, canvas] = _stack.back();
            _stack.pop_back();
            GameObject& go = t->gameObject();
            if (!go.ActiveInHierarchy()) continue;
            for (Canvas* own : Instances<Canvas>::All())
                if (own->Attached() && &own->gameObject() == &go) canvas = own;
            // A disabled canvas hides its own graphics, yet its children are still walked, since a
            // nested enabled canvas can draw.
            if (canvas && canvas->IsActiveAndEnabled()) {
                auto it = std::partition_point(_byObject.begin(), _byObject.end(),
                                               [&](const auto& entry) { return before(entry.first, &go); });
                for (; it != _byObject.end() && it->first == &go; ++it)
                    if (it->second->Enabled())
                        _graphics.push_back({it->second, canvas, canvas->SortingOrder(), sequence++});
            }
            const auto& children = t->Children();
            // Pushed last to first, so the stack pops the first sibling, and its whole subtree,
            // before the next.
            for (auto it = children.rbegin(); it != children.rend(); ++it) _stack.emplace_back(*it, canvas);
        }
    }
    // Sequence numbers are unique, so the unstable sort has one result: orders 1, 1, 0 with
    // sequences 0, 1, 2 come out as sequences 2, 0, 1.
    std::sort(_graphics.begin(), _graphics.end(), [](const OrderedGraphic& a, const OrderedGraphic& b) {
        return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
    });
    return _graphics;
}
