// Stack values of the host: constructed in place, destroyed with their scope.
#pragma once

#include <string>

#include "hostapi/calls.h"

namespace hostapi {

/// A host text.
class Text {
 public:
  Text() { Txt_InitEmpty(&slot_); }
  explicit Text(const char* s) : Text() { Txt_SetCString(&slot_, s); }
  ~Text() { Txt_Destroy(&slot_); }
  Text(const Text& other) : Text() { Txt_CopyTo(&other.slot_, &slot_); }
  Text& operator=(const Text& other) {
    if (this != &other) Txt_CopyTo(&other.slot_, &slot_);
    return *this;
  }

  HText* get() { return &slot_; }
  const HText* get() const { return &slot_; }
  int32_t length() const { return Txt_Length(&slot_); }
  /// The text as UTF-8 (for comparisons and formatting inside the module).
  std::string str() const {
    std::string out(static_cast<size_t>(Txt_GetCString(&slot_, nullptr, 0)), '\0');
    if (!out.empty()) Txt_GetCString(&slot_, out.data(), static_cast<int32_t>(out.size()) + 1);
    return out;
  }

 private:
  HText slot_{};
};

/// A host settings container.
class Settings {
 public:
  Settings() { Cfg_InitEmpty(&slot_); }
  ~Settings() { Cfg_Destroy(&slot_); }
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  HSettings* get() { return &slot_; }
  const HSettings* get() const { return &slot_; }

 private:
  HSettings slot_{};
};

/// A host variant value.
class Variant {
 public:
  Variant() { Var_Init(&slot_); }
  ~Variant() { Var_Destroy(&slot_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  HVariant* get() { return &slot_; }
  const HVariant* get() const { return &slot_; }

 private:
  HVariant slot_{};
};

/// A one-level description ID.
class DescId {
 public:
  explicit DescId(int32_t id) { Desc_IdFromInt(&id_, id); }
  ~DescId() { Desc_IdDestroy(&id_); }
  DescId(const DescId&) = delete;
  DescId& operator=(const DescId&) = delete;

  const HDescId* get() const { return &id_; }

 private:
  HDescId id_{};
};

/// A host file path (backslash separated).
class PathValue {
 public:
  PathValue() { Path_InitEmpty(&slot_); }
  ~PathValue() { Path_Destroy(&slot_); }
  PathValue(const PathValue&) = delete;
  PathValue& operator=(const PathValue&) = delete;

  HPath* get() { return &slot_; }
  const HPath* get() const { return &slot_; }

 private:
  HPath slot_{};
};

}  // namespace hostapi
