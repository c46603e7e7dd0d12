#!/usr/bin/env bash
# Proves the FunctionFS interface on its own with amidi (no updater): each mode
# gets a fresh device and the same 20000-byte SysEx through hw:<card>,0.
#   tools/usb-midi-vm/run.sh tools/usb-midi-vm/guest/ffs-check.sh 600
# or, sourced after ffs-device.sh, ffs_check <dir>. Leaves in <dir> data.syx,
# <mode>.syx/.log/.events, echo-in.syx (what came back) and result (key=value:
# <mode>_amidi_status, <mode>_amidi_s, <mode>_bytes, _taken, _dropped, _stalled);
# tests/rig/rig.py checks them as the case slow_device_modes.

ffs_check_mode() { # dir, mode, seconds amidi may run, ffsmidi flags...
    local dir=$1 mode=$2 limit=$3
    shift 3
    echo "== ffs_check $mode: $*"
    ffs_start "/tmp/ffs-$mode" "$@" || return 1
    local card echo_pid=
    card=$(ffs_card)
    if [ "$mode" = echo ]; then
        amidi -p "$card" -r "$dir/echo-in.syx" -t 4 &
        echo_pid=$!
        sleep 1
    fi
    local t0 t1 status=0 _
    read -r t0 _ </proc/uptime
    timeout "$limit" amidi -p "$card" -s "$dir/data.syx" || status=$?
    read -r t1 _ </proc/uptime
    [ -z "$echo_pid" ] || wait "$echo_pid"
    sleep 1
    ffs_stop >"/tmp/ffs-$mode.summary"
    # "ffsmidi: bytes W taken T dropped D held H echoed E echo_lost L stalled S"
    # shellcheck disable=SC2046 # the summary's words
    set -- $(grep '^ffsmidi: bytes' "/tmp/ffs-$mode.summary")
    {
        echo "${mode}_amidi_status=$status"
        echo "${mode}_amidi_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')"
        echo "${mode}_bytes=${3:-}"
        echo "${mode}_taken=${5:-}"
        echo "${mode}_dropped=${7:-}"
        echo "${mode}_stalled=${15:-}"
    } >>"$dir/result"
    for ext in syx log events; do
        cp "/tmp/ffs-$mode.$ext" "$dir/$mode.$ext"
    done
    echo "ffs_check $mode: $(grep "^${mode}_" "$dir/result" | tr '\n' ' ')"
}

ffs_check() { # dir
    local dir=$1
    mkdir -p "$dir"
    : >"$dir/result"
    python3 -c '
import sys
sys.stdout.buffer.write(bytes([0xF0, 0x7D, 0]) + bytes(i & 0x7F for i in range(19996)) + b"\xF7")
' >"$dir/data.syx"
    ffs_check_mode "$dir" drain 30 --buffer 64 &&
        ffs_check_mode "$dir" stall 8 --buffer 64 --stall-after 2000 &&
        ffs_check_mode "$dir" drop 30 --buffer 64 --drop &&
        ffs_check_mode "$dir" echo 30 --buffer 64 --echo
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    # shellcheck disable=SC1091 # the rig's own
    . "$RIG_DIR/guest/gadget.sh"
    # shellcheck disable=SC1091
    . "$RIG_DIR/guest/ffs-device.sh"
    ffs_check "$RIG_OUT/slow_device_modes"
fi
