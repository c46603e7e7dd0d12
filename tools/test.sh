#!/usr/bin/env bash
# Builds and runs the whole test suite, GUI and end-to-end tests included
# (under Xvfb when there is no display). Exits non-zero on any failure.
#   tools/test.sh           everything (what CI runs): the fast suite, the heavy rows (Windows
#                           under Wine, the package, then the USB MIDI rig), the sanitizer
#                           builds and a short fuzz run; ends with a table of each phase's time
#   tools/test.sh --quick   the everyday command: the fast suite (unit, gui, golden, e2e) on
#                           the normal build
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tools/lib.sh"
quick=0
[ "${1:-}" = "--quick" ] && quick=1

suite() { # build-dir, ctest arguments...
    local dir=$1
    shift
    with_display ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" "$@"
}

# Each phase's name, seconds and outcome, printed as one table at the end,
# whether the run passed or stopped at a failure.
phase_rows=()
phase() { # name, command...
    local name=$1 started=$SECONDS status=0
    shift
    echo "== $name"
    "$@" || status=$?
    phase_rows+=("$name $((SECONDS - started)) $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)")")
    return "$status"
}
print_phases() {
    [ ${#phase_rows[@]} -gt 0 ] || return 0
    echo
    printf '%-12s %8s  %s\n' phase time outcome
    local row name seconds outcome
    for row in "${phase_rows[@]}"; do
        read -r name seconds outcome <<<"$row"
        printf '%-12s %4d:%02d  %s\n' "$name" $((seconds / 60)) $((seconds % 60)) "$outcome"
    done
    printf '%-12s %4d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
}
trap print_phases EXIT

if [ "$quick" -eq 1 ]; then
    phase build "$root/tools/bootstrap.sh" "$root/build" -DDAVIRODIR_HEAVY_TESTS=OFF
    phase suite suite "$root/build"
    exit 0
fi

# Builds that run beside a phase that leaves a processor idle: one job, and
# only the processor time and disk time nothing else wants (SCHED_IDLE, idle
# I/O class), in a process group of their own so that a run that stops early
# stops them too. Their output goes to the log named.
background_groups=()
trap 'for g in "${background_groups[@]}"; do kill -- -"$g" 2>/dev/null || true; done; print_phases' EXIT
in_background() { # log, command...
    local log=$1
    shift
    JOBS=1 setsid chrt --idle 0 ionice -c 3 nice -n 19 "$@" >"$log" 2>&1 &
    background_groups+=("$!")
}
background_done() { # pid, log
    wait "$1" || { tail -n 40 "$2"; return 1; }
}

phase build "$root/tools/bootstrap.sh" "$root/build" -DDAVIRODIR_HEAVY_TESTS=ON
# The end-to-end tests run one at a time: the Windows build takes the other processor.
windows_log=$root/build/windows-build.log
in_background "$windows_log" "$root/tools/build-windows.sh" "$root/build-win"
windows_build=$!
phase suite suite "$root/build" -LE "rig|windows|package"
phase win-build background_done "$windows_build" "$windows_log"
phase windows suite "$root/build" -L windows
phase package suite "$root/build" -L package

# The rig's guest has one processor and QEMU keeps one of the host's two busy:
# the sanitizer trees compile meanwhile on what QEMU leaves, so that the
# guest's clock keeps its pace.
sanitizer_log=$root/build/sanitizer-builds.log
in_background "$sanitizer_log" "$root/tools/sanitizers.sh" build
sanitizer_builds=$!

rig() {
    local status=0
    ctest --test-dir "$root/build" --output-on-failure -L rig || status=$?
    python3 "$root/tests/rig/rig.py" table "$root/build/usb-midi-vm/results" "$root/build/usb-midi-vm/images" || true
    return "$status"
}
phase rig rig

phase san-build background_done "$sanitizer_builds" "$sanitizer_log"
phase sanitizers "$root/tools/sanitizers.sh" test
phase fuzz "$root/tools/sanitizers.sh" fuzz
echo "All tests passed."
