// The order UI graphics are drawn and hit in: their canvas's sorting order, then hierarchy
// order (a parent before its children, earlier siblings first, scene roots in creation order).
// Shared by the renderer's gathering and the event system's ray casts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class Canvas;
class GameObject;
class Graphic;
class Transform;

struct OrderedGraphic {
    Graphic* graphic;
    Canvas* canvas;  // the nearest one at or above the graphic
    int sortingOrder;
    uint32_t sequence;  // hierarchy order
};

// Keeps its lists between calls, so collecting a steady UI allocates nothing; while the scene's
// structure and the canvases' sorting orders stay as they were, the last list is the answer.
class GraphicOrder {
public:
    // Enabled graphics on active objects under active, enabled canvases, bottom first.
    const std::vector<OrderedGraphic>& Collect();

private:
    uint64_t _forStructure = ~0ull, _forSorting = ~0ull;
    std::vector<OrderedGraphic> _graphics;
    std::vector<Transform*> _roots;  // the topmost canvases' transforms
    std::vector<std::pair<Transform*, Canvas*>> _stack;
    // The live graphics grouped by object, in creation order within one.
    std::vector<std::pair<const GameObject*, Graphic*>> _byObject;
};

// Whether `a` comes before `b` in hierarchy order.
bool HierarchyBefore(const Transform& a, const Transform& b);
