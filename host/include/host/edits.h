// Edits a person makes to the document by hand, outside any tool: place an
// object (position, rotation, scale), move it in the hierarchy, put it on a
// layer, attach a tag. Each edit is one undo step, marks what it changed
// and posts an update, as the host's own managers do; the caller runs the
// scheduling afterwards (Events::cycle).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host::edits {

/// Sets the object's matrix in its parent's frame (the world's at the top
/// level). False with `error` set for a matrix that is not finite or whose
/// axes do not span space, or when the object or anything below it would
/// have a world matrix or a point that is not finite.
bool setLocalMatrix(Host& h, HNode* object, const HMat& local, std::string* error = nullptr);
/// The object's matrix in its parent's frame.
HMat localMatrix(HNode* object);

/// Puts the object under `parent` (last among its children), or at the top
/// level (last) when `parent` is null, keeping its place in the world.
/// False with `error` set when the parent is the object itself or lies
/// below it, or when either is not in the document.
bool reparent(Host& h, HNode* object, HNode* parent, std::string* error = nullptr);

/// Puts the object on the layer of that name (made at the end of the layer
/// list when missing); an empty name takes it off its layer.
bool putOnLayer(Host& h, HNode* object, const std::string& layer, std::string* error = nullptr);

/// Attaches a new tag of the type (a host tag type or a registered plug-in
/// tag) to the object, last among its tags; the tag, or null with `error`
/// set for a type the host cannot make.
HNode* attachTag(Host& h, HNode* object, int32_t type, std::string* error = nullptr);

// Whether each edit would be made, with the reason when not; these change
// nothing, so a caller can refuse an edit before doing anything for it.
bool acceptsLocalMatrix(HNode* object, const HMat& local, std::string* error = nullptr);
bool acceptsParent(HNode* object, HNode* parent, std::string* error = nullptr);
bool acceptsLayer(HNode* object, const std::string& layer, std::string* error = nullptr);
bool acceptsTag(HNode* object, int32_t type, std::string* error = nullptr);

/// Whether a new object of `type` named `name` (the type's own name when
/// empty), at world matrix `world`, would have a finite world matrix and
/// finite points: with the host's own parameters of that type and those in
/// `params` (may be null) written over them; a polygon object with
/// `points`. Makes nothing, so that a caller can refuse the object before
/// making it.
bool acceptsNewObject(int32_t type, const std::string& name, const HSettings* params, const std::vector<HVec3>& points,
                      const HMat& world, std::string* error = nullptr);

}  // namespace host::edits
