// Host operations: cmd. Append only; never insert or reorder.
#pragma once

#define HOSTAPI_CMD_OPS(X)                                                                  \
  X(cmd, Sys_RunObjectCommand, bool, (HCommandRecord * commandRecord), (commandRecord))                  \
  X(cmd, Cmd_FreeResult, void, (HArray * *result), (result))
