# Sourced by the scripts that run the sanitized build's tests.

# The damaged-data and input-storm runs of the real game are slow, so they run
# only against the sanitized game.
sanitized_only_tests='e2e_(bad_data|input_storm)'

# Fixed when this file is sourced: the callers change directory before they
# run anything.
leak_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/sanitizer/lsan.supp"

# run_sanitized COMMAND...: runs COMMAND with the settings the sanitized tests
# need. Any undefined behaviour stops the program; leaks are reported at exit,
# less what the commented suppressions name. Mesa's software renderer draws on
# the calling thread alone (LP_NUM_THREADS=0): with its worker threads alive
# at exit, LeakSanitizer's own tracer crashed ("Tracer caught signal 11")
# after a passing GL test, every time for one of them.
run_sanitized() {
    LP_NUM_THREADS=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
        LSAN_OPTIONS="suppressions=$leak_suppressions:print_suppressions=0" "$@"
}
