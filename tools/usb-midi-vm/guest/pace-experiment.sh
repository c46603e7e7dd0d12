#!/usr/bin/env bash
# Guest script: does a cheap cable (64 bytes, drops what does not fit) lose bytes
# because of how the sender times its pieces? Sends RIG_PACE_FILE with pacedsend,
# timed from each message's start and from the wire's end, twice each, and writes
# the sender's and the cable's summaries to $RIG_OUT/pace.txt.
set -euo pipefail
# shellcheck disable=SC1091 # the rig's own, found through RIG_DIR in the guest
. "$RIG_DIR/guest/gadget.sh"
# shellcheck disable=SC1091
. "$RIG_DIR/guest/ffs-device.sh"
: >"$RIG_OUT/pace.txt"
for round in 1 2; do
    for mode in anchored reanchored; do
        ffs_start "/tmp/pace-$mode-$round" --drop --buffer 64
        "$RIG_WORK/bin/pacedsend" "$(ffs_card)" "$RIG_PACE_FILE" "$mode" >>"$RIG_OUT/pace.txt" 2>&1
        sleep 1 # bytes still on the wire
        echo "$mode $round: $(ffs_stop)" >>"$RIG_OUT/pace.txt"
    done
done
cat "$RIG_OUT/pace.txt"
