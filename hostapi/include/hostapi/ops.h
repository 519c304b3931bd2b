// Every host operation, one line each: X(facility, Name, Ret, (params), (args)),
// in one file per facility under ops/.
//
// The same lists generate the facility tables (abi.h), the module's inline
// wrappers (calls.h) and the host's trampolines. New operations are only
// appended at the end of a list, never inserted.
#pragma once

#include "hostapi/ops/cfg.h"
#include "hostapi/ops/txt.h"
#include "hostapi/ops/var.h"
#include "hostapi/ops/node.h"
#include "hostapi/ops/arr.h"
#include "hostapi/ops/obj.h"
#include "hostapi/ops/tag.h"
#include "hostapi/ops/doc.h"
#include "hostapi/ops/view.h"
#include "hostapi/ops/link.h"
#include "hostapi/ops/bmp.h"
#include "hostapi/ops/path.h"
#include "hostapi/ops/ser.h"
#include "hostapi/ops/res.h"
#include "hostapi/ops/mem.h"
#include "hostapi/ops/sys.h"
#include "hostapi/ops/win.h"
#include "hostapi/ops/dlg.h"
#include "hostapi/ops/plug.h"
#include "hostapi/ops/tooldesc.h"
#include "hostapi/ops/math.h"
#include "hostapi/ops/snap.h"
#include "hostapi/ops/desc.h"
#include "hostapi/ops/icon.h"
#include "hostapi/ops/bmpbutton.h"
#include "hostapi/ops/prio.h"
#include "hostapi/ops/layer.h"
#include "hostapi/ops/nbr.h"
#include "hostapi/ops/sel.h"
#include "hostapi/ops/cmd.h"
#include "hostapi/ops/mdl.h"
#include "hostapi/ops/ngon.h"
#include "hostapi/ops/viewbuf.h"
#include "hostapi/ops/pick.h"
#include "hostapi/ops/ray.h"
#include "hostapi/ops/canvas.h"

// Library IDs and the oldest version of each that the module accepts.
#define HOSTAPI_LIB_SNAP 440000112
#define HOSTAPI_LIB_DESC 1000467
#define HOSTAPI_LIB_ICON 1009310
#define HOSTAPI_LIB_BMPBUTTON 1000479
#define HOSTAPI_LIB_PRIO 1009364
#define HOSTAPI_LIB_VIEWBUF 1000464
#define HOSTAPI_LIB_PICK 1000465
#define HOSTAPI_LIB_RAY 1000499
#define HOSTAPI_LIB_CANVAS 1000494
#define HOSTAPI_LIB_MDL 1015814
#define HOSTAPI_LIB_NGON 1015903
#define HOSTAPI_LIB_MIN_VERSION 1

/// The host libraries: X(Struct, LIST, id).
#define HOSTAPI_LIBRARIES(X)                               \
  X(HSnapLib, HOSTAPI_SNAP_OPS, HOSTAPI_LIB_SNAP)           \
  X(HDescLib, HOSTAPI_DESC_OPS, HOSTAPI_LIB_DESC)           \
  X(HIconLib, HOSTAPI_ICON_OPS, HOSTAPI_LIB_ICON)           \
  X(HBmpButtonLib, HOSTAPI_BMPBUTTON_OPS, HOSTAPI_LIB_BMPBUTTON) \
  X(HPrioLib, HOSTAPI_PRIO_OPS, HOSTAPI_LIB_PRIO)             \
  X(HViewBufLib, HOSTAPI_VIEWBUF_OPS, HOSTAPI_LIB_VIEWBUF)    \
  X(HPickLib, HOSTAPI_PICK_OPS, HOSTAPI_LIB_PICK)             \
  X(HRayLib, HOSTAPI_RAY_OPS, HOSTAPI_LIB_RAY)                \
  X(HCanvasLib, HOSTAPI_CANVAS_OPS, HOSTAPI_LIB_CANVAS)       \
  X(HMdlLib, HOSTAPI_MDL_OPS, HOSTAPI_LIB_MDL)                \
  X(HNgonLib, HOSTAPI_NGON_OPS, HOSTAPI_LIB_NGON)

/// Every core facility: X(member of HHostTable, Struct, LIST).
#define HOSTAPI_FACILITIES(X)                         \
  X(cfg, HCfgFns, HOSTAPI_CFG_OPS)                    \
  X(txt, HTxtFns, HOSTAPI_TXT_OPS)                    \
  X(var, HVarFns, HOSTAPI_VAR_OPS)                    \
  X(node, HNodeFns, HOSTAPI_NODE_OPS)                 \
  X(arr, HArrFns, HOSTAPI_ARR_OPS)                    \
  X(obj, HObjFns, HOSTAPI_OBJ_OPS)                    \
  X(tag, HTagFns, HOSTAPI_TAG_OPS)                    \
  X(doc, HDocFns, HOSTAPI_DOC_OPS)                    \
  X(view, HViewFns, HOSTAPI_VIEW_OPS)                 \
  X(link, HLinkFns, HOSTAPI_LINK_OPS)                 \
  X(bmp, HBmpFns, HOSTAPI_BMP_OPS)                    \
  X(path, HPathFns, HOSTAPI_PATH_OPS)                 \
  X(ser, HSerFns, HOSTAPI_SER_OPS)                    \
  X(res, HResFns, HOSTAPI_RES_OPS)                    \
  X(mem, HMemFns, HOSTAPI_MEM_OPS)                    \
  X(sys, HSysFns, HOSTAPI_SYS_OPS)                    \
  X(win, HWinFns, HOSTAPI_WIN_OPS)                    \
  X(dlg, HDlgFns, HOSTAPI_DLG_OPS)                    \
  X(plug, HPlugFns, HOSTAPI_PLUG_OPS)                 \
  X(toolDesc, HToolDescFns, HOSTAPI_TOOLDESC_OPS)     \
  X(math, HMathFns, HOSTAPI_MATH_OPS)                 \
  X(layer, HLayerFns, HOSTAPI_LAYER_OPS)              \
  X(nbr, HNbrFns, HOSTAPI_NBR_OPS)                    \
  X(sel, HSelFns, HOSTAPI_SEL_OPS)                    \
  X(cmd, HCmdFns, HOSTAPI_CMD_OPS)
