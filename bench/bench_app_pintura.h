#pragma once
// What the two start-up programs print once their window is first painted: "pintada" and the
// processor time the process has used so far, in milliseconds. On a machine shared with other
// work the processor time varies far less than the time on the clock.

#include <time.h>

#include <cstdio>

inline void dizPintada() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    std::printf("pintada %.3f\n", static_cast<double>(t.tv_sec) * 1e3 + t.tv_nsec / 1e6);
    std::fflush(stdout);
}
