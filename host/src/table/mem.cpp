// The tracked heap: every block remembers the source file and line that
// asked for it, so that the leak report at unload can name them.
#include <cstdlib>

#include "table/impl.h"

namespace host::impl {

namespace {

void freeTracked(void** block, const char* op) {
  if (block == nullptr) fault(std::string("null block slot passed to ") + op);
  checkSlot(block, "block");
  void* p = *block;
  if (p == nullptr) return;
  HostState& s = state();
  auto it = s.blocks.find(p);
  if (it == s.blocks.end()) {
    fault(s.freedBlocks.count(p) ? "double free of a memory block"
                                 : "free of a block the host did not allocate");
  }
  s.blocks.erase(it);
  s.freedBlocks.insert(p);
  std::free(p);
  *block = nullptr;
}

}  // namespace

void* Mem_AllocTracked(size_t size, const char* file, int32_t line) {
  if (injectFailure("Mem_AllocTracked")) return nullptr;
  // calloc: zeroed, aligned for any object; a zero size still gets a block
  // of its own so that it can be told apart and freed.
  void* p = std::calloc(1, size == 0 ? 1 : size);
  if (p == nullptr) return nullptr;
  HostState& s = state();
  s.freedBlocks.erase(p);  // the address may be reused after a free
  s.blocks[p] = MemBlock{size, file ? file : "", line};
  return p;
}

void Mem_FreeAndClear(void** block) { freeTracked(block, "Mem_FreeAndClear"); }

void Mem_FreeAndNull(void** block) { freeTracked(block, "Mem_FreeAndNull"); }

}  // namespace host::impl
