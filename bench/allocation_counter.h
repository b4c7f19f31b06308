#pragma once
// Counts heap allocations: every operator new (the C++ code, ours above all)
// and every malloc, calloc and realloc (everything, the GL driver included).
// Include it in exactly one source file of a program: it replaces the
// global allocation functions of that program.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);
}

namespace bench {

struct AllocationCount {
    uint64_t news = 0;     // operator new calls on the thread that measures (the game's own)
    uint64_t mallocs = 0;  // malloc, calloc and realloc calls on every thread, the driver's included

    AllocationCount operator-(const AllocationCount& earlier) const
    {
        return {news - earlier.news, mallocs - earlier.mallocs};
    }
};

// The driver allocates from its own threads too, hence atomics; operator new
// is counted on the measuring thread only, where the game's code runs.
inline std::atomic<uint64_t> newCalls{0};
inline std::atomic<uint64_t> mallocCalls{0};
inline std::atomic<bool> countingNews{false};
inline thread_local bool measuringThread = false;

// Called by the thread whose operator new calls are to be counted.
inline void countNewsOnThisThread()
{
    measuringThread = true;
    countingNews = true;
}

inline AllocationCount allocationsSoFar()
{
    return {newCalls.load(std::memory_order_relaxed), mallocCalls.load(std::memory_order_relaxed)};
}

}  // namespace bench

extern "C" {

// glibc's own allocator behind each entry point, so free stays glibc's free.
void* malloc(size_t size)
{
    bench::mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    bench::mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    bench::mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

}  // extern "C"

void* operator new(size_t size)
{
    if (bench::countingNews.load(std::memory_order_relaxed) && bench::measuringThread)
        bench::newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* pointer = malloc(size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[](size_t size) { return operator new(size); }

void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { __libc_free(pointer); }
