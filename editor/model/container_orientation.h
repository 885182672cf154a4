#pragma once

// Pools and lanes are horizontal (name band on the left, lanes stacked downward) unless their
// diagram shape says isHorizontal="false": then the name band runs along the top and the lanes
// stand side by side from left to right.

#include "editor/model/diagram_model.h"

namespace varno {

// True for a pool or lane whose diagram shape carries isHorizontal="false"; false for
// everything else, shapes without that attribute included.
bool isVerticalContainer(const ElementRecord& element);

// Marks a pool or lane vertical (isHorizontal="false" on its diagram shape, made when missing)
// or horizontal again; other elements are left alone.
void setVerticalContainer(ElementRecord& element, bool vertical);

// Depth of the name band of a pool or lane across its body: effectiveLabelWidth for a
// horizontal one; for a vertical one the same value clamped against the height instead.
double containerBandDepth(const ElementRecord& element);

}  // namespace varno
