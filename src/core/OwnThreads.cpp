/*
 * Counts living OwnThreadWork objects under one mutex and wakes waiters at zero.
 */
#include "core/OwnThreads.h"

#include <condition_variable>
#include <mutex>

namespace veritan {
namespace {

std::mutex g_mutex;
std::condition_variable g_idle;
int g_working = 0;

} // namespace

OwnThreadWork::OwnThreadWork()
{
    std::lock_guard lock(g_mutex);
    ++g_working;
}

OwnThreadWork::~OwnThreadWork()
{
    std::lock_guard lock(g_mutex);
    if (--g_working == 0)
        g_idle.notify_all();
}

void waitForOwnThreads()
{
    std::unique_lock lock(g_mutex);
    // Returns at once when the count is zero; new work can start after return.
    g_idle.wait(lock, [] { return g_working == 0; });
}

} // namespace veritan
