// The tool target's driver: one step of an input run in the host as a
// person does it (fuzz_tools.h declares the steps and the driver).
#include "fuzz_tools.h"

namespace fuzztools {

void Driver::run(const Step& s) {
  double x = 0, y = 0;
  // Both are reset at the start of every step, so each only holds what this step does: the double
  // click below fills the first, and relationRun reads panelPressed right after run to see whether
  // a free polygon arc button was pressed.
  g_secondPressMade.clear();
  panelPressed = 0;
  switch (s.op) {
    case OpHover:
      pixel(s.p0, x, y);
      note("hover " + std::to_string(x) + " " + std::to_string(y));
      events.hover(x, y);
      notePointer();
      // A hover is a pointer step, so it clears the mark that undo and redo set on
      // undoneSincePointer.
      undoneSincePointer = false;
      // Only the relation run with Bare::HoverTwiceOnSurface sets this, and checkHoverAgain
      // compares its records with the run that hovers once.
      if (hoverTwiceOnSurface && onSurface()) {
        note("  the same hover again (plane mode Surface)");
        events.hover(x, y);
      }
      break;
    case OpClick: {
      pixel(s.p0, x, y);
      // Choices 0 to 3 give the left button, 4 the right and anything higher the middle; for
      // example, choice 5 is a middle click.
      const int32_t button = s.choice < 4 ? host::MouseLeft : s.choice == 4 ? host::MouseRight : host::MouseMiddle;
      note("click " + std::to_string(x) + " " + std::to_string(y) + " button " + std::to_string(button));
      // The flag tells hoverBeforePress whether this is a left press, since only those can go bare
      // in the relation runs; right and middle clicks keep their hover.
      hoverBeforePress(x, y, button == host::MouseLeft);
      events.pressButton(x, y, button);
      break;
    }
    case OpDoubleClick:
      pixel(s.p0, x, y);
      note("double-click " + std::to_string(x) + " " + std::to_string(y));
      hoverBeforePress(x, y);
      {
        // The host's double click, its two presses taken apart.
        events.press(x, y);
        // Taking the object uids between the two presses lets the loop below record in
        // g_secondPressMade only the objects the second press made.
        const std::set<uint64_t> afterFirst = objectUids();
        events.press(x, y, {}, true);
        for (uint64_t uid : objectUids())
          if (!afterFirst.count(uid)) g_secondPressMade.insert(uid);
      }
      break;
    case OpDrag: {
      double x1 = 0, y1 = 0;
      pixel(s.p0, x, y);
      pixel(s.p1, x1, y1);
      host::Gesture g = host::Gesture::line(x, y, x1, y1, s.steps);
      g.abort = s.flag;
      note("drag " + std::to_string(x) + " " + std::to_string(y) + " -> " + std::to_string(x1) + " " +
           std::to_string(y1) + (g.abort ? " aborted" : ""));
      hoverBeforePress(x, y);
      events.press(x, y, g);
      break;
    }
    case OpKey: {
      const size_t i = static_cast<size_t>(s.choice);
      // A choice inside the key table picks a known code; any other choice falls back to the raw
      // s.code, so with ten entries, choice 12 sends s.code.
      const int32_t code = i < keyCodes().size() ? keyCodes()[i] : s.code;
      note("key " + std::to_string(code));
      events.key(code);
      break;
    }
    case OpQualifier:
      note("qualifier " + std::to_string(s.choice));
      events.qualifiers(s.choice);
      qualifier = s.choice;
      break;
    case OpPanelSet:
      panelSet(s);
      break;
    case OpPanelPress:
      panelPress(s);
      break;
    case OpPanelLink:
      panelLink(s);
      break;
    case OpUndo:
      note("undo");
      scene.undo();
      events.cycle();
      undoneSincePointer = true;
      break;
    case OpRedo:
      note("redo");
      scene.redo();
      events.cycle();
      undoneSincePointer = true;
      break;
    case OpTool: {
      // Taking sel modulo the tool count keeps any selector inside the list.
      const int32_t id = tools[static_cast<size_t>(s.sel) % tools.size()];
      note("tool " + std::to_string(id));
      h.selectTool(id);
      events.cycle();
      break;
    }
    case OpDialogSet:
      dialogSet(s);
      break;
    case OpDialogPress:
      dialogPress(s);
      break;
    case OpSelect: {
      std::vector<HNode*> objects = scene.objects();
      // Adding a null entry makes the index one past the last object mean deselect: with 3
      // objects, sel 3 selects none.
      objects.push_back(nullptr);
      if (static_cast<size_t>(s.sel) >= objects.size())
        strictMiss("select " + std::to_string(s.sel) + ": there are " + std::to_string(objects.size() - 1) +
                   " objects (and none)");
      HNode* o = objects[static_cast<size_t>(s.sel) % objects.size()];
      note("select " + (o ? scene.name(o) : std::string("none")));
      scene.select(o);
      events.cycle();
      break;
    }
    case OpDeselectTool:
      note("deselect tool");
      h.deselectTool();
      events.cycle();
      break;
    case OpViewKind:
      note("view kind " + std::to_string(s.choice));
      // Without an active view, the step only leaves its note.
      if (!h.activeView()) break;
      host::views::setKind(h.activeView(), s.choice);
      g_viewKind = s.choice;
      host::views::setSize(h.activeView(), kViewW, kViewH);
      // Only kind 0 gets this fixed camera.
      if (s.choice == 0) host::views::setCamera(h.activeView(), lookAt({0, 600, -1200}, {0, 0, 0}));
      events.redraw();
      break;
    case OpHostSnap: {
      host::HostSnapChange c;
      c.enabled = s.flag;
      // Radius and quantize stay unset unless the step flags them, so the change leaves those
      // settings alone.
      if (s.snapRadius) c.radius = s.radius;
      if (s.snapQuantizeSet) c.quantize = s.snapQuantize;
      note("host snap " + std::to_string(*c.enabled));
      panel.changeHostSnap(c);
      events.cycle();
      break;
    }
    case OpModalScript:
      modalScript(s);
      break;
    case OpDocumentless:
      // The host without an open document: the tools' activation, panel,
      // messages and mouse see a null document.
      note(std::string("documentless ") + (s.flag ? "on" : "off"));
      h.setDocumentless(s.flag);
      // Only turning documentless mode off runs a cycle.
      if (!s.flag) events.cycle();
      break;
    case OpShowPanel:
      // The panel on screen: built, each value read back from the tool.
      note("show panel");
      if (h.activeTool()) panel.dumpJson();
      break;
    case OpMessage: {
      const int32_t type = toolMessages()[static_cast<size_t>(s.choice)];
      note("message " + std::to_string(type));
      panel.message(type);
      events.cycle();
      break;
    }
    // Every other op, OpExecute included (the relations count it as a draw), executes and redraws.
    default:
      note("execute + redraw");
      events.execute();
      events.redraw();
      break;
  }
}

}  // namespace fuzztools
