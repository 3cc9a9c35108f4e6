#include "support/allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace test_support {

long allocations() { return g_allocations.load(); }

bool allocationsCounted() {
  const long before = allocations();
  // A call of the function itself, which the compiler may not leave out as it may a new-expression.
  ::operator delete(::operator new(1));
  return allocations() != before;
}

}  // namespace test_support
