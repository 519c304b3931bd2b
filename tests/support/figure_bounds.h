// The bounds of the host's own figure: the footprint the figure tool's
// preset placement shifts by, measured here independently of the tool.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "hostapi/calls.h"
#include "hostapi/ids.h"
#include "hostapi/values.h"
#include "core/mvids.h"

namespace mvtest {

/// The centre and half extent of a figure's bounds, in its coordinates.
struct FigureBounds {
  HVec3 centre;
  HVec3 half;
};

/// The bounds of the host's own figure at a height. A figure of parts is
/// measured as a whole, as the host's commands join it.
inline FigureBounds HostFigureBounds(double height) {
  hostapi::Settings params;
  Cfg_SetFloat(params.get(), Figure_Height, height);
  HNode* figure = Obj_BuildPrimitiveMesh(nullptr, hostapi::HostObj_Figure, params.get(), 1.0, 0, nullptr);
  EXPECT_NE(figure, nullptr);
  if (figure == nullptr) return {};
  const auto product = [](int32_t command, HNode* object, HArray* objects) {
    HCommandRecord record{};
    record.command = command;
    record.object = object;
    record.objects = objects;
    EXPECT_TRUE(Sys_RunObjectCommand(&record));
    HNode* made = Arr_At(record.result, 0);
    Cmd_FreeResult(&record.result);
    return made;
  };
  HNode* copy = product(Cmd_CurrentStateToObject, figure, nullptr);
  HArray* all = Arr_New();
  const auto collect = [&](auto&& self, HNode* n) -> void {
    for (; n != nullptr; n = Node_Next(n)) {
      Arr_Append(all, n);
      self(self, Node_FirstChild(n));
    }
  };
  collect(collect, copy);
  HNode* joined = product(Cmd_JoinObjects, nullptr, all);
  Arr_Free(&all);
  const FigureBounds b{Obj_BoundsCenter(joined), Obj_BoundsRadius(joined)};
  Node_FreeAndClear(&joined);
  Node_FreeAndClear(&copy);
  Node_FreeAndClear(&figure);
  return b;
}

}  // namespace mvtest
