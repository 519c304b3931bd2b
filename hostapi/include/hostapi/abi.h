// The binary interface shared by the module and the host.
//
// Only C-layout records, opaque handles and tables of function pointers
// cross the boundary. The operation lists themselves live in ops.h, so that
// the tables here, the inline wrappers of calls.h and the host's
// trampolines are all generated from one list and cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Plain records -------------------------------------------------------

struct HVec3 {
  double x, y, z;
};

/// Offset followed by three axes; a point p maps to off + p.x*v1 + p.y*v2 + p.z*v3.
struct HMat {
  HVec3 off, v1, v2, v3;
};

/// Value slots: one word each, the body belongs to the host. `*_InitEmpty`
/// fills a slot, `*_Destroy` frees the body and clears the slot.
struct HText { void* impl; };
struct HSettings { void* impl; };
struct HVariant { void* impl; };
struct HPath { void* impl; };

/// A description ID of up to three levels; a plain value, never freed.
struct HDescId {
  int32_t id[3];
  int32_t depth;
};

/// The host's priority record (custom data type 1009369).
struct HPriority {
  int32_t element[4];
};

/// Polygon corner indices; a triangle has c == d.
struct HPolygon {
  int32_t a, b, c, d;
};

// --- Opaque handles ------------------------------------------------------
//
// Scene elements that carry parameters (objects, tags, layers, views,
// documents) share the empty base HElement so that the parameter operations
// take any of them. None of these types is ever constructed on either side:
// a handle is an opaque value naming a host object (its registry slot, the
// slot's generation and the object's kind), which the host checks on every
// call; it is never an address to follow.
struct HElement {
  HElement() = delete;
};
struct HNode : HElement {};
struct HDoc : HElement {};
struct HView : HElement {};

struct HDrawCtx;
struct HWindow;
struct HBitmap;
struct HAlphaChannel;
struct HLink;
struct HCopyMap;
struct HArray;
struct HSnapEngine;
struct HSerFile;
struct HDescription;
struct HPickBuffer;
struct HPickList;
struct HRayCollider;
struct HCanvas;
struct HFont;
struct HSelection;
struct HMdlContext;
struct HNgonTable;

/// A polygon-neighbour table, built in place (Nbr_Construct / Nbr_Destroy).
struct HNeighbor { void* impl; };

/// A display-colour override of an object.
struct HColorRecord {
  HVec3 color;
  int32_t mode;
  int32_t reserved;
};

/// The record of an object command run by ID (Sys_RunObjectCommand). The
/// caller frees `result` with Cmd_FreeResult; its elements are the caller's.
struct HCommandRecord {
  int32_t command;
  int32_t mode;
  HDoc* doc;
  HNode* object;
  HSettings* options;
  HArray* objects;
  HArray* result;
};

/// One result of the host snap service.
struct HSnapHit {
  HMat matrix;        ///< offset = snapped position
  HNode* target;      ///< object hit, or null
  int32_t component;  ///< point, 4*polygon+side or polygon index; -1 none
  int32_t mode;       ///< host snap mode of the hit; -1 none
  HVec3 alternative;  ///< position reported for non-perspective views
  HVec3 displacement; ///< snapped point minus the queried point
};

/// The nearest hit of the ray collider, in the object's space.
struct HRayHit {
  HVec3 normal;      ///< face normal
  HVec3 point;
  double distance;
  int32_t polygon;
  int32_t reserved;
};

/// Projection parameters of a view: screen = o + s * (projected point).
struct HProjection {
  double ox, oy, sx, sy, ax, ay;
};

// Plug-in classes (plugin.h). The tables only carry pointers to them.
class DescriptionToolData;
class NodeData;
class GeDialog;
using HTagAllocator = NodeData* (*)();

#include "hostapi/ops.h"

// --- Facility tables -----------------------------------------------------
//
// Each table starts with its own size; operations are only ever appended.

#define HOSTAPI_FIELD(fac, name, ret, params, args) ret(*name) params;

#define HOSTAPI_DECLARE_FACILITY(Struct, LIST) \
  struct Struct {                              \
    int32_t size;                              \
    LIST(HOSTAPI_FIELD)                        \
  };

HOSTAPI_DECLARE_FACILITY(HCfgFns, HOSTAPI_CFG_OPS)
HOSTAPI_DECLARE_FACILITY(HTxtFns, HOSTAPI_TXT_OPS)
HOSTAPI_DECLARE_FACILITY(HVarFns, HOSTAPI_VAR_OPS)
HOSTAPI_DECLARE_FACILITY(HNodeFns, HOSTAPI_NODE_OPS)
HOSTAPI_DECLARE_FACILITY(HArrFns, HOSTAPI_ARR_OPS)
HOSTAPI_DECLARE_FACILITY(HObjFns, HOSTAPI_OBJ_OPS)
HOSTAPI_DECLARE_FACILITY(HTagFns, HOSTAPI_TAG_OPS)
HOSTAPI_DECLARE_FACILITY(HDocFns, HOSTAPI_DOC_OPS)
HOSTAPI_DECLARE_FACILITY(HViewFns, HOSTAPI_VIEW_OPS)
HOSTAPI_DECLARE_FACILITY(HLinkFns, HOSTAPI_LINK_OPS)
HOSTAPI_DECLARE_FACILITY(HBmpFns, HOSTAPI_BMP_OPS)
HOSTAPI_DECLARE_FACILITY(HPathFns, HOSTAPI_PATH_OPS)
HOSTAPI_DECLARE_FACILITY(HSerFns, HOSTAPI_SER_OPS)
HOSTAPI_DECLARE_FACILITY(HResFns, HOSTAPI_RES_OPS)
HOSTAPI_DECLARE_FACILITY(HMemFns, HOSTAPI_MEM_OPS)
HOSTAPI_DECLARE_FACILITY(HSysFns, HOSTAPI_SYS_OPS)
HOSTAPI_DECLARE_FACILITY(HWinFns, HOSTAPI_WIN_OPS)
HOSTAPI_DECLARE_FACILITY(HDlgFns, HOSTAPI_DLG_OPS)
HOSTAPI_DECLARE_FACILITY(HPlugFns, HOSTAPI_PLUG_OPS)
HOSTAPI_DECLARE_FACILITY(HToolDescFns, HOSTAPI_TOOLDESC_OPS)
HOSTAPI_DECLARE_FACILITY(HMathFns, HOSTAPI_MATH_OPS)
HOSTAPI_DECLARE_FACILITY(HLayerFns, HOSTAPI_LAYER_OPS)
HOSTAPI_DECLARE_FACILITY(HNbrFns, HOSTAPI_NBR_OPS)
HOSTAPI_DECLARE_FACILITY(HSelFns, HOSTAPI_SEL_OPS)
HOSTAPI_DECLARE_FACILITY(HCmdFns, HOSTAPI_CMD_OPS)

/// Host libraries reached by ID start with size and version.
#define HOSTAPI_DECLARE_LIBRARY(Struct, LIST) \
  struct Struct {                             \
    int32_t size;                             \
    int32_t version;                          \
    LIST(HOSTAPI_FIELD)                       \
  };

HOSTAPI_DECLARE_LIBRARY(HSnapLib, HOSTAPI_SNAP_OPS)
HOSTAPI_DECLARE_LIBRARY(HDescLib, HOSTAPI_DESC_OPS)
HOSTAPI_DECLARE_LIBRARY(HIconLib, HOSTAPI_ICON_OPS)
HOSTAPI_DECLARE_LIBRARY(HBmpButtonLib, HOSTAPI_BMPBUTTON_OPS)
HOSTAPI_DECLARE_LIBRARY(HPrioLib, HOSTAPI_PRIO_OPS)
HOSTAPI_DECLARE_LIBRARY(HViewBufLib, HOSTAPI_VIEWBUF_OPS)
HOSTAPI_DECLARE_LIBRARY(HPickLib, HOSTAPI_PICK_OPS)
HOSTAPI_DECLARE_LIBRARY(HRayLib, HOSTAPI_RAY_OPS)
HOSTAPI_DECLARE_LIBRARY(HCanvasLib, HOSTAPI_CANVAS_OPS)
HOSTAPI_DECLARE_LIBRARY(HMdlLib, HOSTAPI_MDL_OPS)
HOSTAPI_DECLARE_LIBRARY(HNgonLib, HOSTAPI_NGON_OPS)

/// The function table handed to c4d_main(1). Its first 32-bit integer is
/// the host's API version.
struct HHostTable {
  int32_t apiVersion;
  int32_t size;
  const HCfgFns* cfg;
  const HTxtFns* txt;
  const HVarFns* var;
  const HNodeFns* node;
  const HArrFns* arr;
  const HObjFns* obj;
  const HTagFns* tag;
  const HDocFns* doc;
  const HViewFns* view;
  const HLinkFns* link;
  const HBmpFns* bmp;
  const HPathFns* path;
  const HSerFns* ser;
  const HResFns* res;
  const HMemFns* mem;
  const HSysFns* sys;
  const HWinFns* win;
  const HDlgFns* dlg;
  const HPlugFns* plug;
  const HToolDescFns* toolDesc;
  const HMathFns* math;
  const void* (*libLookup)(int32_t libId);
  // Facilities added later are appended here.
  const HLayerFns* layer;
  const HNbrFns* nbr;
  const HSelFns* sel;
  const HCmdFns* cmd;
};

static_assert(sizeof(HVec3) == 24 && offsetof(HVec3, z) == 16);
static_assert(sizeof(HMat) == 96 && offsetof(HMat, v3) == 72);
static_assert(sizeof(HText) == sizeof(void*) && sizeof(HSettings) == sizeof(void*));
static_assert(sizeof(HDescId) == 16);
static_assert(sizeof(HPriority) == 16);
static_assert(sizeof(HPolygon) == 16);
static_assert(offsetof(HSnapHit, target) == 96 && offsetof(HSnapHit, mode) == 108);
static_assert(sizeof(HSnapHit) == 160);
static_assert(sizeof(HRayHit) == 64);
static_assert(sizeof(HCommandRecord) == 48 && offsetof(HCommandRecord, result) == 40);
static_assert(sizeof(HProjection) == 48);
static_assert(offsetof(HHostTable, cfg) == 8);
