#!/usr/bin/env bash
# Sourced by the scripts that run the ASan + UBSan build (ci-sanitize.sh,
# soak.sh). Sets the runtime options so that any report ends the process with
# status 86: neither a passing status 0 nor quivel's own failure status 1 can
# hide a report.
#
# quivel_sanitizer_preload is for processes that open an OpenGL window: Mesa
# unloads its driver when SDL closes the display, before the leak check runs.
# The driver's own blocks are then no longer referenced from anywhere and,
# with the module gone, cannot be told from ours by name. Loading the driver
# up front keeps it mapped for the whole process, so its blocks stay
# reachable and nothing real is hidden by a blanket suppression.

quivel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# halt_on_error: stop at the first report. detect_leaks: check at exit.
# allocator_may_return_null: a request that cannot be met returns null as
# glibc's would, so that the lattice's own out-of-memory refusal is what runs.
# fast_unwind_on_malloc stays on: the slow unwinder deadlocks inside
# libgcc when Mesa's JIT registers its frames.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86:abort_on_error=0:allocator_may_return_null=1:fast_unwind_on_malloc=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:verify_asan_link_order=0"
export LSAN_OPTIONS="suppressions=$quivel_root/tests/support/lsan.supp:print_suppressions=0:exitcode=86"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"

quivel_sanitizer_preload=""
for d in /usr/lib/x86_64-linux-gnu/dri /usr/lib/*/dri /usr/lib/dri; do
  if [ -f "$d/swrast_dri.so" ]; then
    quivel_sanitizer_preload="$d/swrast_dri.so"
    break
  fi
done
export quivel_sanitizer_preload
