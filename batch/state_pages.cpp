// The processor's state on fresh zero pages: it is large (the batch levels,
// the folder cache, the kept batch files) and every qk start, tools included,
// makes one, so it is never written merely to clear it.
#include <new>

#include "batch/batch.h"
#include "platform/zero_pages.h"

namespace qk {

void BatchStateFree::operator()(BatchState* st) const {
  st->~BatchState();
  FreeZeroPages(st, sizeof(BatchState));
}

BatchStatePtr NewBatchState() {
  void* mem = MapZeroPages(sizeof(BatchState));
  if (mem == nullptr) throw std::bad_alloc();
  // Default-initialised on zero pages: what a value-initialisation would
  // write as zero already reads as zero, and only touched pages cost.
  return BatchStatePtr(new (mem) BatchState);
}

}  // namespace qk
