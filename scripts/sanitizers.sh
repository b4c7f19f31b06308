# Sourced by the scripts that run the sanitized build's tests.

# The damaged-data and input-storm runs of the real game are slow, so they run
# only against the sanitized game.
sanitized_only_tests='e2e_(bad_data|input_storm)'

# Fixed when this file is sourced: the callers change directory before they
# run anything.
leak_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sanitizer/lsan.supp"

# run_sanitized COMMAND...: runs COMMAND with the settings the sanitized tests
# need. Any undefined behaviour stops the program; leaks are reported at exit,
# less what the commented suppressions name.
#
# LeakSanitizer's own tracer crashed at exit now and then ("Tracer caught
# signal 11"), after a passing test. GCC 12's runtime watches __tls_get_addr
# and takes a thread's dynamic TLS block for one with the header glibc dropped
# in 2.25 whenever the block happens to start 16 bytes into a page; it then
# records a made-up range, which the tracer dies scanning
# (google/sanitizers#1322). intercept_tls_get_addr=0 stops the guessing; the
# cost, dynamic TLS not scanned for pointers, would show as a false leak,
# never as a hidden one. Mesa's software renderer also draws on the calling
# thread alone (LP_NUM_THREADS=0): with its worker threads alive at exit, one
# GL test hit the crash every time.
run_sanitized() {
    LP_NUM_THREADS=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 \
        LSAN_OPTIONS="suppressions=$leak_suppressions:print_suppressions=0" "$@"
}
