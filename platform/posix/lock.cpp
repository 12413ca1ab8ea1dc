#include "platform/lock.h"

namespace platform {

void acquireLock(Lock& lock) {
    pthread_mutex_lock(&lock.mutex);
}

void releaseLock(Lock& lock) {
    pthread_mutex_unlock(&lock.mutex);
}

} // namespace platform
