// Preloaded by scripts/cross-arch into a build whose byte order is not this
// machine's, run under qemu-user (s390x on amd64). A priority-inheritance
// mutex is taken and given by the kernel, which reads the owner's thread id
// from the lock's word; qemu-user hands that word to this machine's kernel in
// the emulated machine's byte order, so the kernel sees another owner: it
// refuses the unlock (EPERM) or leaves a locker waiting for good, and the
// build's tests hang where the mixing threads share a lock. Here those locks
// are plain mutexes; everything else about them is as built. A real s390x,
// whose kernel reads its own byte order, needs none of this.
#include <pthread.h>

int pthread_mutexattr_setprotocol(pthread_mutexattr_t* attributes, int protocol)
{
    (void)attributes;
    (void)protocol;
    return 0;
}
