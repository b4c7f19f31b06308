#pragma once
// A lock whose holder runs at the priority of the highest thread waiting for
// it (priority inheritance): the main thread, preempted by ordinary programs
// inside its few instructions under the lock, is carried ahead of them while
// the real-time mixing thread waits.

#include <pthread.h>

struct MixingLock {
    pthread_mutex_t mutex;

    MixingLock(const MixingLock&) = delete;
    MixingLock& operator=(const MixingLock&) = delete;
    MixingLock()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
        pthread_mutex_init(&mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~MixingLock() { pthread_mutex_destroy(&mutex); }

    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }
};
