// Memory that reads as zero and costs nothing until it is written: every
// pass starts again, and a first write to a page is one of the dearest
// things a start does, so large buffers are never written merely to clear
// them.
#pragma once
#include <cstddef>

namespace qk {

// Fresh private pages, all zero and none touched; nullptr when the system
// refuses. Freed with FreeZeroPages.
void* MapZeroPages(size_t bytes);
void FreeZeroPages(void* p, size_t bytes);

// Makes [p, p + n) read as zero. The whole memory pages inside it are given
// back to the system (the next read or write finds a fresh zero page), only
// the partial pages at its edges are written. For private anonymous memory
// (the heap, MapZeroPages), which is all this program has.
void ZeroByDropping(void* p, size_t n);

// Makes the pages of [p, p + n) present and writable in one call, for
// memory about to be written all over: a page first read and then written
// faults twice, and every first touch is a fault of its own. Where the
// system cannot, nothing happens and the writes fault the pages in.
void PrefaultForWrite(void* p, size_t n);

}  // namespace qk
