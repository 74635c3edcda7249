// What a closed register held (a million lines, the bytes of its file, the tables of its
// rebuild) takes tens of milliseconds to free: it is freed on a thread of its own, so that the
// window that closed it goes on at once. The thread frees one thing after another and is
// joined before the program ends.
#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace veritan {

// Runs release on the freeing thread.
void releaseAside(std::function<void()> release);

// Destroys object, taken from the caller, on the freeing thread.
template <typename T> void freeAside(T&& object)
{
    static_assert(!std::is_lvalue_reference_v<T>, "freeAside takes what is moved into it");
    auto held = std::make_shared<std::decay_t<T>>(std::move(object));
    releaseAside([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace veritan
