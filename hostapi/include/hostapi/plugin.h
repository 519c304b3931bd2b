// The host's plug-in base classes.
//
// The host calls plug-in objects through these base classes by virtual
// slot; the declaration order below is the slot order and must never
// change. Slots without an established name carry neutral names
// (`ToolSlot08`, `NodeSlot02`, ...) and the host's default bodies.
#pragma once

#include <cstddef>

#include "hostapi/abi.h"

/// Root of tools and tags. Objects live on the host's tracked heap: create
/// them with `HOSTAPI_NEW(Type)(args)` so the allocation records its source
/// file and line; the host deletes them through the virtual destructor.
class BaseData {
 public:
  virtual ~BaseData();  // slot 0

  static void* operator new(size_t size, const char* file, int line) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const char* file, int line) noexcept;
};

#define HOSTAPI_NEW new (__FILE__, __LINE__)

class ToolData : public BaseData {
 public:
  virtual void* AllocSubDialog();                              // slot 1
  virtual void FreeSubDialog(void* dialog);                    // slot 2
  virtual bool OnToolActivate(HDoc* doc, HSettings* s);        // slot 3
  virtual void OnToolDeactivate(HDoc* doc, HSettings* s);      // slot 4
  virtual bool OnToolMouse(HDoc* doc, HSettings* s, HView* view, HWindow* win,
                           const HSettings* msg);              // slot 5
  virtual bool OnToolKey(HDoc* doc, HSettings* s, HView* view, HWindow* win,
                         const HSettings* msg);                // slot 6
  virtual int32_t OnToolDraw(HDoc* doc, HSettings* s, HView* view, HDrawCtx* ctx, void* thread,
                             int32_t flags);                   // slot 7
  virtual bool ToolSlot08();                                   // slot 8
  virtual bool ToolSlot09();                                   // slot 9
  virtual void ToolSlot10();                                   // slot 10
  virtual void* ToolSlot11();                                  // slot 11
  virtual bool ToolSlot12();                                   // slot 12
  virtual bool OnToolHover(HDoc* doc, HSettings* s, HView* view, double x, double y,
                           HSettings* info);                   // slot 13
  virtual HText* ToolResourceSymbol(HText* out);               // slot 14
  virtual int32_t ToolStateFlags(HDoc* doc);                   // slot 15
  virtual void InitToolDefaults(HDoc* doc, HSettings* s);      // slot 16
};

class DescriptionToolData : public ToolData {
 public:
  virtual bool BuildToolDescription(HDoc* doc, HSettings* s, HDescription* desc,
                                    int32_t& flags);           // slot 17
  virtual bool ReadToolParameter(HDoc* doc, HSettings* s, const HDescId* id, HVariant* data,
                                 int32_t& flags);              // slot 18
  virtual bool WriteToolParameter(HDoc* doc, HSettings* s, const HDescId* id,
                                  const HVariant* data, int32_t& flags);  // slot 19
  virtual bool IsToolParameterEnabled(HDoc* doc, HSettings* s, const HDescId* id,
                                      const HVariant* data,
                                      const HSettings* itemDesc);  // slot 20
  virtual void* ToolSlot21();                                  // slot 21
  virtual bool OnToolMessage(HDoc* doc, HSettings* s, int32_t type, void* data);  // slot 22
  virtual int32_t ToolPluginId();                              // slot 23
};

/// Scene-element plug-ins. Every call receives the host element (the tag).
class NodeData : public BaseData {
 public:
  virtual bool InitNode(HNode* node);                          // slot 1
  virtual bool NodeSlot02();                                   // slot 2
  virtual bool NodeSlot03();                                   // slot 3
  virtual bool NodeSlot04();                                   // slot 4
  virtual bool NodeSlot05();                                   // slot 5
  virtual bool NodeMessage(HNode* node, int32_t type, void* data);  // slot 6
  virtual bool NodeSlot07();                                   // slot 7
  virtual bool NodeSlot08();                                   // slot 8
  virtual bool NodeSlot09();                                   // slot 9
  virtual bool NodeSlot10();                                   // slot 10
  virtual bool NodeSlot11();                                   // slot 11
  virtual bool NodeSlot12();                                   // slot 12
  virtual bool NodeSlot13();                                   // slot 13
  virtual bool IsNodeParamEnabled(HNode* node, const HDescId* id, const HVariant* data,
                                  const HSettings* itemDesc);  // slot 14
  virtual bool NodeSlot15();                                   // slot 15
  virtual bool NodeSlot16();                                   // slot 16
};

class TagData : public NodeData {
 public:
  virtual bool DrawTag(HNode* tag, HNode* object, HView* view, HDrawCtx* ctx);  // slot 17
  virtual int32_t ExecuteTag(HNode* tag, HDoc* doc, HNode* object, void* thread,
                             int32_t priority, int32_t flags);  // slot 18
  virtual int32_t TagSlot19();                                 // slot 19
  virtual int32_t TagSlot20();                                 // slot 20
};

/// Dialogs. The host knows a dialog by its address; its host record is
/// made lazily by the first show or run, so a dialog that is never opened
/// costs the host nothing.
class GeDialog {
 public:
  GeDialog() = default;
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  virtual ~GeDialog();                                          // slot 0
  virtual bool BuildDialogLayout();                             // slot 1
  virtual bool InitDialogValues();                              // slot 2
  virtual bool DialogSlot03();                                  // slot 3
  virtual bool OnDialogCommand(int32_t id, const HSettings* msg);  // slot 4
  virtual bool AskClose();                                      // slot 5
  virtual bool DialogSlot06();                                  // slot 6
  virtual void OnDestroyWindow();                               // slot 7
  virtual int32_t DialogMessage(const HSettings* msg, HSettings* result);  // slot 8

  /// The host's record of this dialog, or null while it was never opened.
  void* hostHandle = nullptr;
};

class GeModalDialog : public GeDialog {
 public:
  ~GeModalDialog() override;
  int32_t DialogMessage(const HSettings* msg, HSettings* result) override;  // slot 8
};
