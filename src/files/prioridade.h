#pragma once
// The calling thread's place in the system's scheduling, for work that only helps when a core is
// otherwise idle.

namespace files {

// Lowers the calling thread to the lowest priority the system gives a thread; does nothing where
// the system has no such call.
void prioridadeMinimaNestaThread();

}  // namespace files
