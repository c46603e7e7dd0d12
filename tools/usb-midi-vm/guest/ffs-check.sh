#!/usr/bin/env bash
# Guest script: proves the FunctionFS device on its own with amidi (no updater).
#   tools/usb-midi-vm/run.sh tools/usb-midi-vm/guest/ffs-check.sh 900
# Each mode gets a fresh device; results in $RIG_OUT/ffs-check/.
set -uo pipefail
. "$RIG_DIR/guest/gadget.sh"
. "$RIG_DIR/guest/ffs-device.sh"
dir=$RIG_OUT/ffs-check
mkdir -p "$dir"
python3 - "$dir/data.syx" <<'PY'
import sys
data = bytes([0xF0, 0x7D, 0]) + bytes(i & 0x7F for i in range(19996)) + b"\xF7"
open(sys.argv[1], "wb").write(data)
PY
now() { cut -d' ' -f1 /proc/uptime; }

run_mode() { # name, seconds to let amidi run, ffsmidi flags...
    local name=$1 limit=$2
    shift 2
    echo "== $name: $*"
    ffs_start "/tmp/$name" "$@" || return 1
    local card
    card=$(ffs_card)
    cat /proc/asound/cards
    grep -A3 "$FFS_NAME" /proc/asound/seq/clients
    if [[ " $* " == *" --echo "* ]]; then
        amidi -p "$card" -r "$dir/$name-in.syx" -t 4 &
        echo_pid=$!
        sleep 1
    fi
    local t0 t1 status
    t0=$(now)
    timeout "$limit" amidi -p "$card" -s "$dir/data.syx"
    status=$?
    t1=$(now)
    echo "$name: amidi status $status after $(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }') s"
    [ -n "${echo_pid:-}" ] && wait "$echo_pid"
    echo_pid=
    sleep 2
    ffs_stop
    cp "/tmp/$name".{syx,log,events,out} "$dir/" 2>/dev/null
    cmp "$dir/data.syx" "/tmp/$name.syx" && echo "$name: identical"
    echo "$name: received $(stat -c %s "/tmp/$name.syx") B"
    dmesg | tail -5
}

run_mode drain 30 --buffer 64
run_mode stall 8 --buffer 64 --stall-after 2000
run_mode drop 30 --buffer 64 --drop
run_mode echo 30 --buffer 64 --echo
[ -f "$dir/echo-in.syx" ] && cmp "$dir/data.syx" "$dir/echo-in.syx" && echo "echo: came back identical"
echo "ffs-check: done"
