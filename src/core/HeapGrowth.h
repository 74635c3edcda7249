// How the C library's heaps grow. Every thread that allocates while others do gets a heap of its
// own, and glibc grows such a heap a page at a time, each step taking the memory-map lock that
// the other threads' page faults wait for too: thousands of steps when a million records are
// worked on all cores. Growing in large steps keeps the threads off that lock; the pages are
// still only used when written.
#pragma once

namespace veritan {

// Called once at the start of a program, before its threads start.
void growHeapsInLargeSteps();

} // namespace veritan
