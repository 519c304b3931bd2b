// Typed writes of object parameters from text, as a user types a value
// into an object's attribute panel (the runner's `set NAME ID VALUE`).
#pragma once

#include <cstdint>
#include <string>

#include "host/host.h"

namespace host::objectparams {

/// Writes `text` to parameter `id` of the object (or tag), in the type the
/// parameter already has (bool: true/false/on/off/1/0; whole number; real;
/// vector "X,Y,Z"; text). A parameter the element does not have is refused
/// (a host tag's own parameters count as had before their first write);
/// one that is present but empty takes the type the text shows. Non-finite
/// numbers are refused, and so is a value with which the object's shape
/// would have points that are not finite (where it stands, below it, or
/// where an instance shows it). The object is marked changed and
/// an update is posted, as after a panel edit; a plug-in tag then gets the
/// data-changed message (31), as the panel sends it. False with `error` set when
/// the text does not fit.
bool set(HNode* object, int32_t id, const std::string& text, std::string* error = nullptr);
/// The same write as a hand edit: one undo step (a change of the element)
/// before the value is written.
bool setAsEdit(HNode* element, int32_t id, const std::string& text, std::string* error = nullptr);
/// Whether `set` would take the text, with the reason when not; writes nothing.
bool accepts(HNode* element, int32_t id, const std::string& text, std::string* error = nullptr);

}  // namespace host::objectparams
