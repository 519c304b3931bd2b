// The free polygon's undo steps and its cancel key, end to end.
//
// - A click is one undo step: the first click's undo takes the new object
//   out as a whole, and the next click starts afresh, as the same clicks
//   without the undone one do (every mode; hovered and pressed, or pressed
//   alone).
// - An undo of the closing click goes back to drawing with the shape's
//   corners; a redo goes back to the extrusion.
// - An object inserted as the parent of the active object (insert mode
//   2014): the former active object and its child stay where they stood
//   after the tool's last step and after every undo and redo, and every
//   undo gives the active object back as it stood.
// - The cancel key takes out only the tool's own half-built object: the
//   objects under it stay where they stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/freepoly_support.h"

namespace {

using Points = std::vector<HVec3>;
constexpr double kTol = 1e-9;

void ExpectSameMatrix(const HMat& got, const HMat& want) {
  mvtest::ExpectNear(got.off, want.off, kTol);
  mvtest::ExpectNear(got.v1, want.v1, kTol);
  mvtest::ExpectNear(got.v2, want.v2, kTol);
  mvtest::ExpectNear(got.v3, want.v3, kTol);
}

void ExpectSamePoints(const Points& got, const Points& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i));
    mvtest::ExpectNear(got[i], want[i], 1e-6);
  }
}

struct Mode {
  const char* name;
  int32_t polygonMode;
  int32_t align;
};
const Mode kModes[] = {{"polygon", PolygonModePlane, WidthAlignCenter},
                       {"right", PolygonModeOutline, WidthAlignRight},
                       {"left", PolygonModeOutline, WidthAlignLeft},
                       {"centred", PolygonModeOutline, WidthAlignCenter}};

class FreePolyUndo : public mvtest::FreePolyScene {
 protected:
  void start(const Mode& mode, int32_t type) {
    select(mode.polygonMode, type);
    Cfg_SetInt(settings(), WidthAlign, mode.align);
    Cfg_SetFloat(settings(), StripWidth, 40.0);
  }
  /// Takes an object out of the document and frees it.
  void drop(HNode* o) {
    Node_Remove(o);
    Node_FreeAndClear(&o);
  }
  /// The one polygon object of the document; null (with a failure) if not
  /// exactly one.
  HNode* only() {
    const std::vector<HNode*> all = polygons();
    if (all.size() != 1) {
      ADD_FAILURE() << all.size() << " shapes";
      return nullptr;
    }
    return all.front();
  }
};

// ===== The first click undone ===============================================

// Width 40: the first click at the origin undone, then (200,0,0),
// (250,0,150) and a double click at (100,0,250). The strip (or polygon)
// is the one the three clicks alone make; it never starts at the origin.
TEST_F(FreePolyUndo, AFirstClickUndoneLeavesNothingAndTheNextClickStartsAfresh) {
  const Points later = {{200, 0, 0}, {250, 0, 150}, {100, 0, 250}};
  for (const Mode& mode : kModes) {
    // What the later clicks make alone.
    start(mode, ShapeTypePlane);
    click(later[0]);
    click(later[1]);
    click(later[2]);
    doubleClick(later[2]);
    HNode* reference = only();
    if (reference == nullptr) continue;
    const Points want = world(reference);
    drop(reference);
    host_.deselectTool();

    for (const bool hovered : {true, false}) {
      SCOPED_TRACE(std::string(mode.name) + (hovered ? ", hovered and pressed" : ", pressed"));
      start(mode, ShapeTypePlane);
      const size_t depth = q_.undoDepth();
      if (hovered) {
        click({0, 0, 0});
      } else {
        press({0, 0, 0});
      }
      EXPECT_EQ(q_.undoDepth(), depth + 1) << "the first click is one undo step";
      EXPECT_TRUE(q_.undo());
      EXPECT_TRUE(polygons().empty()) << "the click's object is gone with it";
      click(later[0]);
      click(later[1]);
      click(later[2]);
      doubleClick(later[2]);
      HNode* o = only();
      if (o == nullptr) continue;
      ExpectSamePoints(world(o), want);
      drop(o);
      host_.deselectTool();
    }
  }
}

// ===== Undo and redo at the extrusion stage =================================

// A square (0,0,0), (200,0,0), (200,0,200), double click at (0,0,200),
// a hover raising the cap. An undo takes the closing click back: the
// drawing goes on, so a fifth corner and a close make the five-corner
// Solid the same clicks without the undone close make. A redo goes back to
// the extrusion, and a click 120 high finishes the Solid 120 high.
TEST_F(FreePolyUndo, AnUndoOfTheClosingClickGoesBackToDrawingAndARedoBackToTheExtrusion) {
  const Points square = {{0, 0, 0}, {200, 0, 0}, {200, 0, 200}, {0, 0, 200}};
  const HVec3 fifth{-100, 0, 100};
  const Mode modes[] = {kModes[0], kModes[1], kModes[3]};
  const auto drawSquare = [&] {
    for (const HVec3& p : square) click(p);
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.name);
    // The five corners closed and raised 120, with no undo.
    start(mode, ShapeTypeSolid);
    drawSquare();
    click(fifth);
    doubleClick(fifth);
    click({-100, 120, 100});
    HNode* reference = only();
    if (reference == nullptr) continue;
    const Points fiveCorners = world(reference);
    drop(reference);
    host_.deselectTool();

    {
      SCOPED_TRACE("undo, then a fifth corner");
      start(mode, ShapeTypeSolid);
      drawSquare();
      doubleClick(square.back());
      EXPECT_EQ(state().DrawStage, DrawExtruding);
      hover({0, 80, 200});
      EXPECT_TRUE(q_.undo());
      events_.redraw();
      EXPECT_EQ(state().DrawStage, DrawDrawing) << "back to drawing";
      click(fifth);
      doubleClick(fifth);
      EXPECT_EQ(state().DrawStage, DrawExtruding);
      click({-100, 120, 100});
      EXPECT_EQ(state().DrawStage, DrawIdle);
      if (HNode* o = only()) {
        ExpectSamePoints(world(o), fiveCorners);
        drop(o);
      }
      host_.deselectTool();
    }
    {
      SCOPED_TRACE("undo, redo, a click 120 high");
      start(mode, ShapeTypeSolid);
      drawSquare();
      doubleClick(square.back());
      hover({0, 80, 200});
      EXPECT_TRUE(q_.undo());
      EXPECT_TRUE(q_.redo());
      events_.redraw();
      EXPECT_EQ(state().DrawStage, DrawExtruding) << "back to the extrusion";
      click({0, 120, 200});
      EXPECT_EQ(state().DrawStage, DrawIdle) << "the Solid is finished";
      if (HNode* o = only()) {
        double low = 1e300;
        double high = -1e300;
        for (const HVec3& p : world(o)) {
          low = std::min(low, p.y);
          high = std::max(high, p.y);
        }
        EXPECT_NEAR(low, 0.0, 1e-9);
        EXPECT_NEAR(high, 120.0, 1e-6);
        drop(o);
      }
      host_.deselectTool();
    }
  }
}

// ===== Inserted as the parent of the active object ==========================

// Box (a polygon object at (300,40,-200), turned) is active and holds Kid
// (at (350,90,-150)). The shape is inserted as Box's parent: through every
// step, the finish's axis move included, and through every undo back to
// the scene before the first click and every redo back to the end, Box and
// Kid stand where they stood. Undoing the finish makes the shape active
// again, undoing the first click Box.
TEST_F(FreePolyUndo, AnAdoptedObjectAndItsChildStayWhereTheyStoodThroughEveryUndoAndRedo) {
  const Points square = {{0, 0, 0}, {400, 0, 0}, {400, 0, 200}, {0, 0, 200}};
  for (const int32_t type : {ShapeTypePlane, ShapeTypeSolid}) {
    SCOPED_TRACE(type == ShapeTypePlane ? "flat" : "Solid");
    HNode* box = q_.addObject(hostapi::HostObj_Polygon, "Box");
    HNode* kid = q_.addObject(hostapi::HostObj_Null, "Kid");
    Node_Remove(kid);
    Doc_AddObject(doc_, kid, box, nullptr, 0);
    const HMat boxMatrix{{300, 40, -200}, {0.8, 0, -0.6}, {0, 1, 0}, {0.6, 0, 0.8}};
    const HMat kidMatrix{{350, 90, -150}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Obj_SetGlobalMatrix(box, &boxMatrix);
    Obj_SetGlobalMatrix(kid, &kidMatrix);
    q_.select(box);
    const size_t depth = q_.undoDepth();
    const auto expectInPlace = [&](const std::string& when) {
      SCOPED_TRACE(when);
      ExpectSameMatrix(q_.globalMatrix(box), boxMatrix);
      ExpectSameMatrix(q_.globalMatrix(kid), kidMatrix);
    };

    start(kModes[0], type);
    Cfg_SetInt(settings(), ToolInsertMode, InsertModeAsParent);
    for (const HVec3& p : square) click(p);
    doubleClick(square.back());
    if (type == ShapeTypeSolid) click({0, 80, 200});
    EXPECT_EQ(state().DrawStage, DrawIdle);
    HNode* shape = q_.parent(box);
    EXPECT_NE(shape, nullptr) << "inserted as the parent";
    expectInPlace("after the last step");
    EXPECT_EQ(q_.active(), box);

    const size_t steps = q_.undoDepth() - depth;
    for (size_t i = 1; i <= steps; ++i) {
      EXPECT_TRUE(q_.undo());
      events_.redraw();
      expectInPlace("after undo " + std::to_string(i));
      if (i == 1) {
        EXPECT_EQ(q_.active(), shape) << "the shape, active while it was drawn";
      }
    }
    EXPECT_EQ(q_.active(), box) << "the first click undone";
    EXPECT_EQ(q_.parent(box), nullptr);
    for (size_t i = 1; i <= steps; ++i) {
      EXPECT_TRUE(q_.redo());
      events_.redraw();
      expectInPlace("after redo " + std::to_string(i));
    }
    EXPECT_EQ(q_.active(), box);
    host_.deselectTool();
    for (HNode* o : q_.topLevel()) drop(o);
  }
}

// ===== The cancel key =======================================================

// The cancel key while drawing and while extruding, with the shape the
// parent of the active Box (a cube) (insert mode 2014) and with an object put under
// the shape by hand: the shape goes; Box, its child and the object put
// under the shape stay, each where it stood, where the shape stood in the
// tree. One undo gives back the scene before the cancel.
TEST_F(FreePolyUndo, TheCancelKeyTakesOutOnlyTheToolsOwnObject) {
  const Points square = {{0, 0, 0}, {400, 0, 0}, {400, 0, 200}, {0, 0, 200}};
  for (const bool extruding : {false, true}) {
    for (const bool byHand : {false, true}) {
      SCOPED_TRACE(std::string(extruding ? "extruding" : "drawing") + (byHand ? ", put under it by hand" : ", as parent"));
      HNode* box = q_.addObject(hostapi::HostObj_Cube, "Box");
      HNode* kid = q_.addObject(hostapi::HostObj_Null, "Kid");
      Node_Remove(kid);
      Doc_AddObject(doc_, kid, box, nullptr, 0);
      const HMat boxMatrix{{300, 40, -200}, {0.8, 0, -0.6}, {0, 1, 0}, {0.6, 0, 0.8}};
      const HMat kidMatrix{{350, 90, -150}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      Obj_SetGlobalMatrix(box, &boxMatrix);
      Obj_SetGlobalMatrix(kid, &kidMatrix);
      q_.select(box);

      start(kModes[0], ShapeTypeSolid);
      Cfg_SetInt(settings(), ToolInsertMode, byHand ? InsertModeTop : InsertModeAsParent);
      for (const HVec3& p : square) click(p);
      HNode* shape = only();
      if (shape == nullptr) continue;
      if (byHand) {
        Node_Remove(box);
        Doc_AddObject(doc_, box, shape, nullptr, 0);
        Obj_SetGlobalMatrix(box, &boxMatrix);
      }
      if (extruding) doubleClick(square.back());
      EXPECT_EQ(state().DrawStage, extruding ? DrawExtruding : DrawDrawing);
      EXPECT_EQ(q_.parent(box), shape);

      host_.key(CancelKeyCode);
      EXPECT_EQ(state().DrawStage, DrawIdle);
      EXPECT_TRUE(polygons().empty()) << "the shape went";
      EXPECT_NE(q_.find("Box"), nullptr) << "Box stays";
      EXPECT_EQ(q_.parent(box), nullptr);
      EXPECT_EQ(q_.parent(kid), box);
      ExpectSameMatrix(q_.globalMatrix(box), boxMatrix);
      ExpectSameMatrix(q_.globalMatrix(kid), kidMatrix);

      EXPECT_TRUE(q_.undo());
      events_.redraw();
      EXPECT_EQ(polygons().size(), 1u) << "the undo gives the shape back";
      HNode* back = q_.parent(box);
      EXPECT_TRUE(back != nullptr && q_.name(back) == "Polygon#");
      ExpectSameMatrix(q_.globalMatrix(box), boxMatrix);
      ExpectSameMatrix(q_.globalMatrix(kid), kidMatrix);
      host_.deselectTool();
      for (HNode* o : q_.topLevel()) drop(o);
    }
  }
}

}  // namespace
