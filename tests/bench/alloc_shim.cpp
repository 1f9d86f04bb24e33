// LD_PRELOAD shim that counts every heap allocation of the process it is
// loaded into (malloc and its relatives, so operator new and C library
// allocations alike) in a shared counter file named by QK_ALLOC_COUNTER,
// which the benchmark driver reads while the program runs: the difference
// between two readings is what the program allocated in between.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

struct Counter {
  uint64_t allocations;  // malloc, calloc, realloc of a new block, aligned forms
  uint64_t bytes;
  uint64_t frees;
};

Counter* g_counter = nullptr;

void Count(size_t n) {
  if (g_counter) {
    __atomic_add_fetch(&g_counter->allocations, 1, __ATOMIC_RELAXED);
    __atomic_add_fetch(&g_counter->bytes, n, __ATOMIC_RELAXED);
  }
}

__attribute__((constructor)) void OpenCounter() {
  const char* path = getenv("QK_ALLOC_COUNTER");
  if (!path || !*path) return;
  int fd = open(path, O_RDWR);
  if (fd < 0) return;
  void* p = mmap(nullptr, sizeof(Counter), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p != MAP_FAILED) g_counter = static_cast<Counter*>(p);
}

}  // namespace

extern "C" {

void* malloc(size_t n) {
  Count(n);
  return __libc_malloc(n);
}

void* calloc(size_t a, size_t b) {
  Count(a * b);
  return __libc_calloc(a, b);
}

void* realloc(void* p, size_t n) {
  Count(n);
  return __libc_realloc(p, n);
}

void free(void* p) {
  if (p && g_counter) __atomic_add_fetch(&g_counter->frees, 1, __ATOMIC_RELAXED);
  __libc_free(p);
}

void* memalign(size_t align, size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}

void* aligned_alloc(size_t align, size_t n) {
  Count(n);
  return __libc_memalign(align, n);
}

int posix_memalign(void** out, size_t align, size_t n) {
  Count(n);
  void* p = __libc_memalign(align, n);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}

void* valloc(size_t n) {
  Count(n);
  return __libc_memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n);
}

}  // extern "C"
