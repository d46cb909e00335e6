// Replaces the allocation functions of the whole executable. Built with -fno-builtin, so the compiler
// never turns the calls below back into calls of the functions they replace.
#include "AllocationWatch.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <execinfo.h>
#include <new>

// glibc's own allocator under its exported second names: what the replacements hand on to.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // Stacks deeper than this are cut to their innermost 40 frames, since backtrace fills at most
    // this many entries.
    constexpr int maxDepth = 40;
    // At most this many distinct stacks are kept; any further new stack only raises withoutStack.
    constexpr int numSlots = 1024;

    // One table entry per distinct stack: the hash is the key, and count and bytes accumulate each
    // allocation that hashed to it.
    struct Slot
    {
        std::uint64_t hash = 0;
        // Number of valid entries in frames; the rest stay zero.
        int depth = 0;
        void* frames[maxDepth] {};
        std::size_t count = 0;
        std::size_t bytes = 0;
    };

    // Written only by the watched thread; read by others after it has stopped.
    Slot slots[numSlots];
    std::size_t withoutStack = 0;
    std::atomic<std::size_t> total { 0 };

    // Per thread, so only a thread that called watchThisThread counts; allocations on all other
    // threads pass straight through to glibc.
    thread_local bool watching = false;
    // Reentry guard: taking the stack can itself allocate, and that nested call returns early
    // instead of recursing into note or being counted.
    thread_local bool inside = false;

    std::uint64_t hashOf (void* const* frames, int depth) noexcept
    {
        std::uint64_t h = 1469598103934665603ull;

        // Each frame address is folded in with xor then multiply, so the same addresses in another
        // order give another hash.
        for (int i = 0; i < depth; ++i)
            h = (h ^ (std::uint64_t) (std::uintptr_t) frames[i]) * 1099511628211ull;

        return h | 1;    // 0 marks an empty slot
    }

    void note (std::size_t bytes) noexcept
    {
        if (! watching || inside)
            return;

        inside = true;
        total.fetch_add (1, std::memory_order_relaxed);

        void* frames[maxDepth];
        const int depth = backtrace (frames, maxDepth);
        const auto hash = hashOf (frames, depth);

        // Linear probing: a hash of 1025 starts at slot 1 and, if slot 1 holds another stack,
        // moves on to slot 2, wrapping at numSlots.
        for (int probe = 0; probe < numSlots; ++probe)
        {
            auto& slot = slots[(hash + (std::uint64_t) probe) % numSlots];

            // A free slot is claimed here and then matched by the test below, so the first
            // allocation of a stack is counted in the same pass.
            if (slot.hash == 0)
            {
                slot.hash = hash;
                slot.depth = depth;
                std::memcpy (slot.frames, frames, sizeof (void*) * (std::size_t) depth);
            }

            if (slot.hash == hash)
            {
                ++slot.count;
                slot.bytes += bytes;
                inside = false;
                return;
            }
        }

        // Every slot holds another stack; the allocation stays in total but keeps no stack.
        ++withoutStack;
        inside = false;
    }

    void* allocateOrThrow (std::size_t size)
    {
        // Counted before allocating, so a request that then throws is still counted.
        note (size);

        // Zero is raised to one byte so each new returns a distinct non-null pointer.
        if (auto* p = __libc_malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        note (size);

        if (auto* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

//==============================================================================
extern "C"
{
    // Each C entry counts the requested size before forwarding, so realloc counts its new size
    // rather than the growth, and calloc the product of its arguments.
    void* malloc (std::size_t size)                         { note (size); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size)          { note (n * size); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size)               { note (size); return __libc_realloc (p, size); }
    void* memalign (std::size_t alignment, std::size_t size) { note (size); return __libc_memalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) { note (size); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // Accepts only powers of two that are multiples of the pointer size: on 64-bit, 24 passes
        // the first test but 24 & 23 is 16, so it returns EINVAL without counting.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        note (size);
        auto* p = __libc_memalign (alignment, size);

        // A zero-byte request may yield null and still succeed, storing null in result.
        if (p == nullptr && size != 0)
            return ENOMEM;

        *result = p;
        return 0;
    }
}

void* operator new (std::size_t size)                                        { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                      { return allocateOrThrow (size); }
// The nothrow forms count the same way but return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept        { note (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept      { note (size); return __libc_malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a)                    { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                  { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { note (size); return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { note (size); return __libc_memalign ((std::size_t) a, size == 0 ? 1 : size); }

// Frees are not counted; every delete form hands the pointer to glibc's free, whatever size or
// alignment it was given.
void operator delete (void* p) noexcept                                      { __libc_free (p); }
void operator delete[] (void* p) noexcept                                    { __libc_free (p); }
void operator delete (void* p, std::size_t) noexcept                         { __libc_free (p); }
void operator delete[] (void* p, std::size_t) noexcept                       { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept               { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept             { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept                    { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                  { __libc_free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept       { __libc_free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept     { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }

//==============================================================================
namespace AllocationWatch
{
    void prepare()
    {
        // The first call loads the unwinder, which allocates.
        void* frames[4];
        backtrace (frames, 4);
    }

    // Clears the table before raising watching, so counting starts from zero; call stopWatching
    // before other threads read the results.
    void watchThisThread()
    {
        for (auto& slot : slots)
            slot = Slot {};

        withoutStack = 0;
        total = 0;
        watching = true;
    }

    void stopWatching()
    {
        watching = false;
    }

    std::size_t count()
    {
        return total.load (std::memory_order_relaxed);
    }

    // Stacks come out in table position order, not in the order they first allocated.
    std::vector<Stack> stacks()
    {
        std::vector<Stack> result;

        for (const auto& slot : slots)
            if (slot.hash != 0)
                result.push_back ({ std::vector<void*> (slot.frames, slot.frames + slot.depth), slot.count, slot.bytes });

        return result;
    }

    // Nonzero means all numSlots slots filled, so some stacks are missing from stacks().
    std::size_t countWithoutStack()
    {
        return withoutStack;
    }
}
