#!/usr/bin/env bash
# Builds the test programs in Debug with AddressSanitizer and UndefinedBehaviorSanitizer
# (./build-asan) and runs every test; then builds the CLAP layer's two test programs (the
# wrapper driven directly, two threads included, and the module behind its C ABI) with
# ThreadSanitizer (./build-tsan) and runs them. A memory error, undefined behaviour, a leak,
# a data race or a JUCE assertion fails the test that caused it. The sanitizers own the allocation and locking
# functions, so the two programs that replace them to count them are left out of these builds,
# and the CLAP host tests' probe of the audio thread stands aside (its test is skipped).
#   bash scripts/test-sanitized.sh [address|thread]   (both when no argument is given)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
support=$PWD/tests/support
which=${1:-all}

# Known and reported, left out until mended: JUCE asserts inside a float parameter's own text
# reading when the text is "nan" or outside the range, and these two call it.
known='ClapTextEntry\.(OtherParametersReadTheSameTextsTheirOwnWay|NotANumberIsRefusedEverywhere)'

# The run itself points at a display that no server runs (see scripts/test.sh): programs that
# open windows start one of their own.
run_ctest() {
    env -u WAYLAND_DISPLAY -u XAUTHORITY DISPLAY=:65000 \
        ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@"
}

if [ "$which" = all ] || [ "$which" = address ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMBRAVA_SANITIZER=address \
        -DOMBRAVA_BUILD_BENCHMARKS=OFF -DOMBRAVA_BUILD_TOOLS=OFF
    cmake --build build-asan --parallel "$jobs"

    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:check_initialization_order=1:strict_init_order=1 \
    LSAN_OPTIONS=suppressions=$support/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest --test-dir build-asan -E "^$known\$"
fi

if [ "$which" = all ] || [ "$which" = thread ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOMBRAVA_SANITIZER=thread \
        -DOMBRAVA_BUILD_BENCHMARKS=OFF -DOMBRAVA_BUILD_TOOLS=OFF
    cmake --build build-tsan --parallel "$jobs" --target ombrava_clap_wrapper_tests ombrava_clap_host_tests

    # Also known and reported: the tail is measured by rendering seconds of audio, which under
    # ThreadSanitizer takes longer than this test waits for it.
    slow='ClapModule\.TheTailFollowsTheFeedbackAndTheHostHearsOfIt'

    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        run_ctest --test-dir build-tsan -L clap -E "^($known|$slow)\$"
fi
