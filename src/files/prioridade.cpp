#include "files/prioridade.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace files {

void prioridadeMinimaNestaThread() {
#if defined(__linux__)
    // On Linux the nice value is per thread: this one only.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
}

}  // namespace files
