// A vector whose new items are left unwritten. A buffer of a million items that the worker
// threads fill then has its pages first touched, and cleared by the system, on those threads
// instead of all on the calling thread before the work starts; a buffer kept from one run to the
// next is not written over twice. Every item must be written before it is read.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace veritan {

template <typename T> struct UninitializedAllocator : std::allocator<T>
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "an item left unwritten must need no constructor to be valid storage");
    template <typename U> struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    // An item made without a value is left as the memory holds it.
    template <typename U> void construct(U*) noexcept {}
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

template <typename T> using UninitializedVector = std::vector<T, UninitializedAllocator<T>>;

} // namespace veritan
