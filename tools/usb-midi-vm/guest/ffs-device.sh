#!/usr/bin/env bash
# Source in the guest after gadget.sh: the second emulated interface, "Zodeduri
# Slow", which takes data like hardware (src/ffsmidi.c on FunctionFS, on the
# second UDC). It is off the bus until ffs_start plugs it in with a device program
# of its own; ffs_stop pulls it out and prints the program's summary.
#
# Debian 12's FunctionFS refuses the Audio-class MIDI descriptors, so the
# interface is vendor-specific and snd-usb-audio takes it through new_id, with
# the driver data of a table entry that drives a fixed-endpoint MIDI interface
# (0582:0065: interface 0, one cable out, two in) and names no product, so the
# card is named after our product string.
# Functions: ffs_start <prefix> [ffsmidi flags], ffs_stop, ffs_plug, ffs_unplug,
# and FFS_NAME (the sequencer client's name).

FFS_NAME="Zodeduri Slow"
FFS_UDC_NAME=dummy_udc.1
ffs_gadget=/sys/kernel/config/usb_gadget/zodeduri_slow
ffs_mount=/dev/ffs-slow
ffs_pid=
ffs_out=

modprobe usb_f_fs
mkdir -p "$ffs_gadget/strings/0x409" "$ffs_gadget/configs/c.1/strings/0x409" "$ffs_gadget/functions/ffs.slow"
echo 0x1d6b >"$ffs_gadget/idVendor" # Linux Foundation: a test id, not a product's
echo 0x0105 >"$ffs_gadget/idProduct"
echo "Davirodir rig" >"$ffs_gadget/strings/0x409/manufacturer"
echo "$FFS_NAME" >"$ffs_gadget/strings/0x409/product"
echo "0002" >"$ffs_gadget/strings/0x409/serialnumber"
echo "MIDI" >"$ffs_gadget/configs/c.1/strings/0x409/configuration"
# Full speed, as cheap interfaces are: 64-byte packets of 16 events.
echo full-speed >"$ffs_gadget/max_speed"
ln -sf "$ffs_gadget/functions/ffs.slow" "$ffs_gadget/configs/c.1/"
mkdir -p "$ffs_mount"
mountpoint -q "$ffs_mount" || mount -t functionfs slow "$ffs_mount"
echo "1d6b 0105 ff 0582 0065" >/sys/bus/usb/drivers/snd-usb-audio/new_id

ffs_plug() { echo "$FFS_UDC_NAME" >"$ffs_gadget/UDC"; }
ffs_unplug() { echo "" >"$ffs_gadget/UDC"; }

# Starts a device program and plugs the interface in; waits for its port.
ffs_start() { # output prefix, ffsmidi flags...
    local prefix=$1
    shift
    ffs_out=$prefix.out
    "$RIG_WORK/bin/ffsmidi" "$ffs_mount" "$prefix" "$@" >"$ffs_out" 2>&1 &
    ffs_pid=$!
    for _ in $(seq 1 100); do
        grep -q READY "$ffs_out" && break
        kill -0 "$ffs_pid" 2>/dev/null || break
        sleep 0.1
    done
    grep -q READY "$ffs_out" || {
        echo "rig: the FunctionFS device did not start: $(cat "$ffs_out")"
        return 1
    }
    ffs_plug || return 1
    rig_wait_port 30 "$FFS_NAME"
}

# Ends the device program (which takes the interface off the bus) and waits
# until the computer has seen it go; prints the program's summary line.
ffs_stop() {
    [ -n "$ffs_pid" ] || return 0
    kill -TERM "$ffs_pid" 2>/dev/null || true
    wait "$ffs_pid" 2>/dev/null || true
    ffs_pid=
    echo "" >"$ffs_gadget/UDC" 2>/dev/null || true
    for _ in $(seq 1 100); do
        grep -q "\"$FFS_NAME\"" /proc/asound/seq/clients || break
        sleep 0.1
    done
    grep '^ffsmidi: bytes' "$ffs_out" || echo "rig: no summary from the FunctionFS device: $(cat "$ffs_out")"
}

# The rawmidi device of the computer's side of the interface, e.g. hw:2,0.
ffs_card() {
    awk -v name="$FFS_NAME" 'index($0, name) && /^ *[0-9]+ \[/ { print "hw:" $1 ",0"; exit }' /proc/asound/cards
}
