// Linked into every program of the sanitized build only. LeakSanitizer looks
// for leaks at exit, after the GL driver has been unloaded; what the driver
// still holds then shows as "<unknown module>", which no suppression can
// name. Unloading nothing keeps every module's name in the reports.

#include <dlfcn.h>

extern "C" int dlclose(void*) { return 0; }
