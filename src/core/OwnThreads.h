// The threads the program starts for work of its own beside the window's (a check, a search, a
// release of a closed register), counted while they work, so that a fork waits until none is
// in the middle of an allocation: the child has only the forking thread, and a lock another
// thread held at the fork would never be let go there (AddressSanitizer's allocator is not
// reset in the child).
#pragma once

namespace veritan {

// Counts the calling thread as working while it lives.
class OwnThreadWork
{
public:
    OwnThreadWork();
    ~OwnThreadWork();
    OwnThreadWork(const OwnThreadWork&) = delete;
    OwnThreadWork& operator=(const OwnThreadWork&) = delete;
};

// Returns once no thread of the program's own works.
void waitForOwnThreads();

} // namespace veritan
