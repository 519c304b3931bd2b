// The host's session: the document it keeps, the editor window, the active
// tool and its settings. Free functions over host::state(), so that the
// event, panel and scene facets of the host can live in their own files.
#pragma once

#include "core.h"
#include "scene/scene.h"

namespace host {

ToolEntry* findTool(int32_t pluginId);
DocBody* sessionDocument();
/// The active document's handle, or null when the host runs without one.
HDoc* sessionDocHandle();
HView* sessionViewHandle();
HWindow* sessionWindowHandle();
/// The active tool's entry, or null.
ToolEntry* activeToolEntry();

/// The container of a tool in the active document, made on first use from
/// the description's defaults followed by the tool's InitToolDefaults.
HSettings* toolSettingsFor(int32_t pluginId);

/// Makes a fresh document the session's; frees the old one first.
void resetSessionDocument();
/// Frees the session's document (module objects in it die with it).
void freeSessionDocument();
void setDocumentless(bool none);

}  // namespace host
