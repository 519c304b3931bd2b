// Whether a change of placement or shape keeps every number of the
// document finite, checked before the change is made.
#pragma once

#include <string>

#include "hostapi/abi.h"

namespace host {

struct NodeBody;
struct Container;

/// Whether the object at world matrix `world` with parameters `params`, and
/// every object below it in its own place, has a finite world matrix and
/// finite points. False with `error` naming the first object that would not.
bool finiteWhenPlaced(const NodeBody& object, const HMat& world, const Container& params, std::string* error);

/// Whether the object, in its place, keeps every number finite when its
/// parameters become `params`: itself and what lies below it, as
/// finiteWhenPlaced checks them, and every instance that shows its shape.
bool finiteWithShape(const NodeBody& object, const Container& params, std::string* error);

}  // namespace host
