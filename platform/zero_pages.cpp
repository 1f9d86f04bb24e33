/*
 * Maps, clears and prefaults memory in whole pages through mmap and madvise. Clearing rounds its
 * range inward, since dropping a page loses everything on it; prefaulting rounds outward, since it
 * keeps the contents. Both masks need a power-of-two page size.
 */
#include "platform/zero_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace qk {

namespace {

uintptr_t PageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

void* MapZeroPages(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FreeZeroPages(void* p, size_t bytes) {
  if (p != nullptr) munmap(p, bytes);
}

void ZeroByDropping(void* p, size_t n) {
  auto* b = static_cast<unsigned char*>(p);
  const uintptr_t page = PageSize();
  const uintptr_t lo = reinterpret_cast<uintptr_t>(b);
  const uintptr_t hi = lo + n;
  // With 4096-byte pages, address 5000 and n 10000 give first 8192 and last 12288: one page is
  // dropped, and 3192 bytes before it and 2712 after it are written.
  const uintptr_t first = (lo + page - 1) & ~(page - 1);
  const uintptr_t last = hi & ~(page - 1);
  // Below a whole page the call costs more than the writes.
  if (first >= last || madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) {
    std::memset(b, 0, n);
    return;
  }
  std::memset(b, 0, first - lo);
  std::memset(reinterpret_cast<void*>(last), 0, hi - last);
}

void PrefaultForWrite(void* p, size_t n) {
#ifdef MADV_POPULATE_WRITE
  // An empty range at an unaligned p would otherwise round out to one whole page.
  if (n == 0) return;
  const uintptr_t page = PageSize();
  const uintptr_t lo = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  const uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + n + page - 1) & ~(page - 1);
  // Older kernels refuse the advice (EINVAL): the pages then fault as usual.
  madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace qk
