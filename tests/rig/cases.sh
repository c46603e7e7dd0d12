#!/usr/bin/env bash
# Guest script of the rig tests (run by tools/usb-midi-vm/run.sh, see run-cases.sh):
# runs the real updater under Xvfb against the emulated USB MIDI interface, one
# case after another, and leaves for each case in $RIG_OUT/<case>/:
#   received.syx/.log  what the device got, with per-read arrival times (midirecord)
#   after.syx/.log     (unplug, disappears) what the device got once plugged in again
#   result             key=value lines: exit status, times (seconds since boot), xruns;
#                      (hotplug cases) the update button's colour at each step
#   <step>.png         (hotplug cases) the main window at each step
#   dmesg.txt, app.log the kernel's and the updater's messages during the case
# The slow_ cases use the FunctionFS interface instead (see run_slow_case).
# Takes RIG_APP (the executable), RIG_IMAGES (the images of run-cases.sh),
# RIG_COLOUR_LEAD (rig.py's rule for a red or green button) and RIG_CASES
# (names of the cases to run, blank-separated; default: all).
set -euo pipefail

# shellcheck disable=SC1091 # the rig's own, found through RIG_DIR in the guest
. "$RIG_DIR/guest/gadget.sh"
# shellcheck disable=SC1091
. "$RIG_DIR/guest/ffs-device.sh"
# shellcheck disable=SC1091
. "$RIG_DIR/guest/ffs-check.sh"
recorder=$RIG_WORK/bin/midirecord
app_pid=
rec_pid=

now() {
    local up _
    read -r up _ </proc/uptime
    echo "$up"
}

display_fd=$(mktemp)
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$display_fd" >/tmp/xvfb.log 2>&1 &
for _ in $(seq 1 100); do
    [ -s "$display_fd" ] && break
    sleep 0.2
done
[ -s "$display_fd" ] || {
    echo "rig: Xvfb did not start"
    cat /tmp/xvfb.log
    exit 1
}
DISPLAY=:$(head -1 "$display_fd")
export DISPLAY

# For a click that did nothing, where it was lost: the X server's raw presses
# (xinput, stamped with the seconds since boot as they come) and the updater's
# own trace of the presses its components heard.
xinput_log=/tmp/xinput.log
export DAVIRODIR_TRACE_INPUT=/tmp/input-trace.log
: >"$DAVIRODIR_TRACE_INPUT"
if command -v xinput >/dev/null; then
    # Nothing of it may hold the script's output open: the guest waits for that
    # to close before it powers off.
    {
        xinput test-xi2 --root 2>&1 | grep --line-buffered '^EVENT' | while IFS= read -r line; do
            read -r up _ </proc/uptime
            echo "$up $line"
        done
    } >"$xinput_log" 2>/dev/null </dev/null &
    xinput_watch=$!
fi

# Centiseconds since boot, without starting a process (they start slowly here).
now_cs() {
    local up _
    read -r up _ </proc/uptime
    echo $((10#${up/./}))
}

# Starts the recorder on the device side; waits until it has the port open.
start_recorder() { # output prefix
    rec_prefix=$1
    "$recorder" "$RIG_DEVICE_MIDI" "$rec_prefix" >"$rec_prefix.out" 2>&1 &
    rec_pid=$!
    for _ in $(seq 1 100); do
        grep -q READY "$rec_prefix.out" && return 0
        kill -0 "$rec_pid" 2>/dev/null || break
        sleep 0.2
    done
    echo "rig: the recorder did not start on $RIG_DEVICE_MIDI: $(cat "$rec_prefix.out")"
    return 1
}

# Stops the recorder (if the device going away has not) and notes its summary.
stop_recorder() { # result file, key prefix
    kill -TERM "$rec_pid" 2>/dev/null || true
    wait "$rec_pid" 2>/dev/null || true
    # "midirecord: bytes N xruns X end R"
    # shellcheck disable=SC2046 # the summary's words
    set -- "$1" "$2" $(grep '^midirecord: bytes' "$rec_prefix.out" || true)
    {
        echo "${2}_bytes=${5:-}"
        echo "${2}_xruns=${7:-}"
        echo "${2}_end=${9:-}"
    } >>"$1"
}

# Waits until the device has been receiving for $2 seconds; false after $3 s without a byte.
wait_into_upload() { # recorder log, seconds after the first byte, give up after
    local give_up=$(($(now_cs) + $3 * 100)) first _
    while [ ! -s "$1" ]; do
        [ "$(now_cs)" -ge "$give_up" ] && return 1
        sleep 0.1
    done
    read -r first _ <"$1"
    first=${first%.*}
    while [ "$(now_cs)" -lt $(((first + $2) * 100)) ]; do
        sleep 0.1
    done
}

# Notes in the result file when the process ends (exited_at=); a zombie has ended.
watch_exit() { # pid, result file
    local state=R _
    while read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" && [ "$state" != Z ]; do
        sleep 0.1
    done
    echo "exited_at=$(now)" >>"$2"
}

wait_for_exit() { # pid, seconds; true when it ended
    local give_up=$(($(now_cs) + $2 * 100))
    while kill -0 "$1" 2>/dev/null; do
        [ "$(now_cs)" -ge "$give_up" ] && return 1
        sleep 0.1
    done
}

# Clicks the close button drawn at the right end of the main window's title bar,
# once the pointer is there (--sync): a click sent with the move was now and then
# lost under emulation, and the updater ran on to the end.
close_window() { # pid
    local at
    at=$(close_point "$1") || return 1
    # shellcheck disable=SC2086 # x and y
    xdotool mousemove --sync $at click 1
}

# The screen point of the main window's close button, "x y": found before it is
# needed, as finding a window takes seconds under emulation.
close_point() { # pid
    # shellcheck disable=SC2034 # set by xdotool's output, not all used
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(main_window "$1" 60) || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    echo "$((X + WIDTH - 20)) $((Y + 17))"
}

# The updater's main window (its title holds the version), once visible; false
# after $2 seconds without it.
main_window() { # pid, seconds
    local give_up=$(($(now_cs) + $2 * 100)) id
    while :; do
        for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
            if xdotool getwindowname "$id" | grep -q version; then
                echo "$id"
                return 0
            fi
        done
        [ "$(now_cs)" -ge "$give_up" ] && return 1
        sleep 0.2
    done
}

# Clicks at a point of a window; a negative x counts from its right edge.
click_in() { # window, x, y
    # shellcheck disable=SC2034 # set by xdotool's output, not all used
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local x=$2
    [ "$x" -lt 0 ] && x=$((WIDTH + x))
    xdotool mousemove $((X + x)) $((Y + $3)) click 1
}

# Where the panel's controls are in the main window (its title bar is 26 pixels
# high), and a patch of the update button's face left of its caption.
title_bar=26
selector_x=325 selector_y=$((title_bar + 140))
update_x=593 update_y=$((title_bar + 230))
button_patch=8x6+549+253

# Chooses the n-th port through the output selector: its popup lists
# "(Disconnected)" (highlighted while chosen), then the ports in order.
choose_output() { # pid, window, n
    click_in "$2" "$selector_x" "$selector_y"
    # The popup is a window of its own.
    for _ in $(seq 1 50); do
        [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -ge 2 ] && break
        sleep 0.1
    done
    sleep 0.3
    # One xdotool for all keys: each start of a process takes most of a second here.
    local keys=()
    for _ in $(seq 1 "$3"); do
        keys+=(Down)
    done
    xdotool key --delay 300 "${keys[@]}" Return
    # A click while the popup is still up would only close it.
    for _ in $(seq 1 100); do
        [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -le 1 ] && break
        sleep 0.1
    done
    sleep 1
}

# The mean colour of the update button's patch, "R,G,B"; keeps the screenshot.
patch_colour() { # window, screenshot file
    import -window "$1" "$2"
    convert "$2" -crop "$button_patch" +repage -resize '1x1!' -depth 8 txt:- |
        sed -n '2s/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# The patch's colour once it shows a red or a green face (by rig.py's lead,
# RIG_COLOUR_LEAD), or the last reading after 10 s. Under TCG the window can take
# seconds to redraw where a closed popup was: a single look once read near-white
# (the popup's face) instead of the button.
button_colour() { # window, screenshot file
    local give_up=$(($(now_cs) + 1000)) colour r g _ looks=0
    while :; do
        colour=$(patch_colour "$1" "$2")
        looks=$((looks + 1))
        IFS=, read -r r g _ <<<"$colour"
        if [ $((r - g)) -ge "$RIG_COLOUR_LEAD" ] || [ $((g - r)) -ge "$RIG_COLOUR_LEAD" ]; then
            break
        fi
        [ "$(now_cs)" -ge "$give_up" ] && break
        sleep 0.5
    done
    [ "$looks" -eq 1 ] || echo "rig: $(basename "$2") showed $colour after $looks looks" >&2
    echo "$colour"
}

wait_port_gone() { # seconds, client name (default Zodeduri)
    local give_up=$(($(now_cs) + $1 * 100))
    while grep -q "\"${2:-Zodeduri}\"" /proc/asound/seq/clients; do
        [ "$(now_cs)" -ge "$give_up" ] && return 1
        sleep 0.1
    done
}

# Waits until the device has received $2 bytes; false after $3 s.
wait_for_bytes() { # recorder bytes file, count, seconds
    local give_up=$(($(now_cs) + $3 * 100))
    while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -lt "$2" ]; do
        [ "$(now_cs)" -ge "$give_up" ] && return 1
        sleep 0.2
    done
}

run_case() { # name, image file or "builtin", action (finish | close | unplug), seconds allowed
    local name=$1 image=$2 action=$3 allowed=$4
    local dir=$RIG_OUT/$name rec=/tmp/rec-$name
    local result=$dir/result
    mkdir -p "$dir"
    echo "== $name: $image, $action"
    dmesg -C
    start_recorder "$rec" || return 1

    local id
    id=$(rig_output_id)
    local args=(--autoupdate --outputid "$id")
    if [ "$image" != builtin ]; then
        args+=(--file "$RIG_IMAGES/$image")
    fi
    {
        echo "image=$image"
        echo "output_id=$id"
        echo "port=$(rig_port)"
        echo "started=$(now)"
    } >"$result"
    "$RIG_APP" "${args[@]}" >"$dir/app.log" 2>&1 &
    app_pid=$!
    local app=$app_pid
    # The unplug case plugs the interface in again before it waits for the
    # updater, so the time the updater ends is noted as it happens.
    watch_exit "$app" "$result" &
    local watcher=$!

    case "$action" in
    close)
        if wait_into_upload "$rec.log" 3 60; then
            echo "action_at=$(now)" >>"$result"
            local since
            since=$(now)
            if close_window "$app"; then
                wait_for_exit "$app" 5 || note_click close "$(main_window "$app" 5)" "$since" "$result"
            else
                echo "rig: no main window to close" | tee -a "$dir/app.log"
            fi
        else
            echo "rig: nothing reached the device" | tee -a "$dir/app.log"
        fi
        ;;
    unplug)
        if wait_into_upload "$rec.log" 7 60; then
            echo "action_at=$(now)" >>"$result"
            rig_unplug
            # Plugged in again once the computer has seen it go: from then on the
            # device must hear nothing more.
            for _ in $(seq 1 100); do
                grep -q '"Zodeduri"' /proc/asound/seq/clients || break
                sleep 0.1
            done
            echo "port_gone_at=$(now)" >>"$result"
            stop_recorder "$result" received
            sleep 1
            rig_plug
            rig_wait_port 30 || return 1
            echo "replugged_at=$(now)" >>"$result"
            echo "port_replugged=$(rig_port)" >>"$result"
            start_recorder "/tmp/after-$name" || return 1
        else
            echo "rig: nothing reached the device" | tee -a "$dir/app.log"
        fi
        ;;
    esac

    local status=0
    if wait_for_exit "$app" "$allowed"; then
        wait "$app" || status=$?
    else
        echo "rig: the updater still ran after $allowed s; killed" | tee -a "$dir/app.log"
        kill -KILL "$app" || true
        wait "$app" 2>/dev/null || true
        status=killed
    fi
    echo "ended=$(now)" >>"$result"
    echo "status=$status" >>"$result"
    wait "$watcher" 2>/dev/null || true
    sleep 1 # bytes still on their way
    if [ "$rec_prefix" = "/tmp/after-$name" ]; then
        stop_recorder "$result" after
        cp "/tmp/after-$name.syx" "$dir/after.syx"
        cp "/tmp/after-$name.log" "$dir/after.log"
    else
        stop_recorder "$result" received
    fi
    cp "$rec.syx" "$dir/received.syx"
    cp "$rec.log" "$dir/received.log"
    dmesg >"$dir/dmesg.txt"
    echo "$name: $(tr '\n' ' ' <"$result")"
}

# The interface coming and going while the updater is open and idle (no
# --autoupdate: ports are chosen through the selector, as a user would):
#   appears     started with the interface off the bus; plugged in, chosen, updated
#   disappears  chosen and updated; taken off the bus, then plugged in again and
#               update clicked: the choice is gone, so the device must hear nothing
# Besides the recorder's files, the result holds the update button's colour at
# each step (button_<step>=R,G,B; screenshots <step>.png).
run_hotplug_case() { # name, image, action
    local name=$1 image=$2 action=$3
    local dir=$RIG_OUT/$name rec=/tmp/rec-$name
    local result=$dir/result size app window id
    mkdir -p "$dir"
    size=$(stat -c %s "$RIG_IMAGES/$image")
    echo "== $name: $image, $action"
    dmesg -C
    echo "image=$image" >"$result"
    if [ "$action" = appears ]; then
        rig_unplug
        wait_port_gone 30 || {
            echo "rig: the Zodeduri port did not go"
            return 1
        }
    else
        rig_wait_port 30 || return 1
    fi
    echo "started=$(now)" >>"$result"
    "$RIG_APP" --file "$RIG_IMAGES/$image" >"$dir/app.log" 2>&1 &
    app_pid=$!
    app=$app_pid
    window=$(main_window "$app" 60) || {
        echo "rig: no main window" | tee -a "$dir/app.log"
        return 1
    }
    sleep 1 # drawn
    if [ "$action" = appears ]; then
        echo "button_unplugged=$(button_colour "$window" "$dir/unplugged.png")" >>"$result"
        echo "plugged_at=$(now)" >>"$result"
        rig_plug
        rig_wait_port 30 || return 1
        echo "port_at=$(now)" >>"$result"
        sleep 2 # the updater looks twice a second
    fi
    start_recorder "$rec" || return 1
    id=$(rig_output_id)
    echo "port=$(rig_port)" >>"$result"
    echo "output_id=$id" >>"$result"
    choose_output "$app" "$window" "$id"
    echo "button_chosen=$(button_colour "$window" "$dir/chosen.png")" >>"$result"
    echo "update_at=$(now)" >>"$result"
    click_update "$window" "$rec.syx" "$result" || true
    wait_for_bytes "$rec.syx" "$size" 30 || echo "rig: the image did not reach the device" | tee -a "$dir/app.log"
    echo "received_at=$(now)" >>"$result"

    if [ "$action" = disappears ]; then
        sleep 6 # the updater's pause after the last message: then it is idle
        echo "button_connected=$(button_colour "$window" "$dir/connected.png")" >>"$result"
        echo "action_at=$(now)" >>"$result"
        rig_unplug
        wait_port_gone 30 || {
            echo "rig: the Zodeduri port did not go"
            return 1
        }
        echo "port_gone_at=$(now)" >>"$result"
        stop_recorder "$result" received
        sleep 2
        echo "button_unplugged=$(button_colour "$window" "$dir/unplugged.png")" >>"$result"
        rig_plug
        rig_wait_port 30 || return 1
        echo "replugged_at=$(now)" >>"$result"
        echo "port_replugged=$(rig_port)" >>"$result"
        start_recorder "/tmp/after-$name" || return 1
        sleep 2
        echo "button_replugged=$(button_colour "$window" "$dir/replugged.png")" >>"$result"
        local since
        since=$(now)
        click_in "$window" "$update_x" "$update_y"
        sleep 2 # the image would start arriving within half a second
        # Nothing may follow this click, so it must be seen to have arrived.
        note_click update "$window" "$since" "$result"
    fi

    sleep 1 # bytes still on their way
    if kill -0 "$app" 2>/dev/null; then
        echo "status=running" >>"$result"
    else
        local status=0
        wait "$app" || status=$?
        echo "status=$status" >>"$result"
    fi
    kill -TERM "$app" 2>/dev/null || true
    wait_for_exit "$app" 10 || kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "ended=$(now)" >>"$result"
    if [ "$action" = disappears ]; then
        stop_recorder "$result" after
        cp "/tmp/after-$name.syx" "$dir/after.syx"
        cp "/tmp/after-$name.log" "$dir/after.log"
    else
        stop_recorder "$result" received
    fi
    cp "$rec.syx" "$dir/received.syx"
    cp "$rec.log" "$dir/received.log"
    dmesg >"$dir/dmesg.txt"
    echo "$name: $(tr '\n' ' ' <"$result")"
}

# Cases with the FunctionFS interface ("Zodeduri Slow", ffs-device.sh), which takes
# data like hardware. Each case starts its own device program with the flags of
# its row (comma-separated) and leaves, besides result and app.log:
#   received.syx/.log  what left the device's MIDI wire, with times (ffsmidi)
#   events.txt         when the device was enabled and disabled on the bus
# and in result the device's summary (device_bytes, device_taken, device_dropped,
# device_held, device_stalled).
ffs_summary() { # result file
    ffs_stop >/tmp/ffs-summary
    # "ffsmidi: bytes W taken T dropped D held H echoed E echo_lost L stalled S"
    # shellcheck disable=SC2046 # the summary's words
    set -- "$1" $(grep '^ffsmidi: bytes' /tmp/ffs-summary || true)
    {
        echo "device_bytes=${4:-}"
        echo "device_taken=${6:-}"
        echo "device_dropped=${8:-}"
        echo "device_held=${10:-}"
        echo "device_stalled=${16:-}"
    } >>"$1"
}

ffs_results() { # device output prefix, case directory
    cp "$1.syx" "$2/received.syx"
    cp "$1.log" "$2/received.log"
    cp "$1.events" "$2/events.txt"
    dmesg >"$2/dmesg.txt"
}

# Waits until the device has taken some bytes and then nothing for 3 s; false
# after $2 s.
wait_stalled() { # device bytes file, seconds
    local give_up=$(($(now_cs) + $2 * 100)) size last=-1 since
    since=$(now_cs)
    while [ "$(now_cs)" -lt "$give_up" ]; do
        size=$(stat -c %s "$1" 2>/dev/null || echo 0)
        if [ "$size" != "$last" ]; then
            last=$size
            since=$(now_cs)
        elif [ "$size" -gt 0 ] && [ "$(now_cs)" -ge $((since + 300)) ]; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# With --autoupdate:
#   finish       the whole image must arrive
#   stall        the device stops taking data; the updater must give up by itself
#   stall_close  the same; the window is closed 3 s into the stall
run_slow_case() { # name, image or "builtin", action, seconds allowed, device flags
    local name=$1 image=$2 action=$3 allowed=$4 flags=${5//,/ }
    local dir=$RIG_OUT/$name dev=/tmp/dev-$name
    local result=$dir/result
    mkdir -p "$dir"
    echo "== $name: $image, $action, device $flags"
    dmesg -C
    # shellcheck disable=SC2086 # the device's flags
    ffs_start "$dev" $flags || return 1
    local id
    id=$(rig_output_id "$FFS_NAME")
    local args=(--autoupdate --outputid "$id")
    [ "$image" = builtin ] || args+=(--file "$RIG_IMAGES/$image")
    {
        echo "image=$image"
        echo "device_flags=$flags"
        echo "output_id=$id"
        echo "port=$(rig_port "$FFS_NAME")"
        echo "started=$(now)"
    } >"$result"
    "$RIG_APP" "${args[@]}" >"$dir/app.log" 2>&1 &
    app_pid=$!
    local app=$app_pid
    watch_exit "$app" "$result" &
    local watcher=$!
    case "$action" in
    stall | stall_close)
        local close_at=""
        [ "$action" = stall_close ] && { close_at=$(close_point "$app") || echo "rig: no main window" | tee -a "$dir/app.log"; }
        if wait_stalled "$dev.syx" 60; then
            echo "stalled_at=$(now)" >>"$result"
            if [ -n "$close_at" ]; then
                # The time the updater has is counted from the click itself.
                echo "action_at=$(now)" >>"$result"
                local since
                since=$(now)
                # shellcheck disable=SC2086 # x and y
                xdotool mousemove --sync $close_at click 1
                wait_for_exit "$app" 5 || note_click close "$(main_window "$app" 5)" "$since" "$result"
            fi
        else
            echo "rig: the device never stalled" | tee -a "$dir/app.log"
        fi
        ;;
    esac
    local status=0
    if wait_for_exit "$app" "$allowed"; then
        wait "$app" || status=$?
    else
        echo "rig: the updater still ran after $allowed s; killed" | tee -a "$dir/app.log"
        kill -KILL "$app" || true
        wait "$app" 2>/dev/null || true
        status=killed
    fi
    echo "ended=$(now)" >>"$result"
    echo "status=$status" >>"$result"
    wait "$watcher" 2>/dev/null || true
    sleep 1 # bytes still on the wire
    ffs_summary "$result"
    ffs_results "$dev" "$dir"
    echo "$name: $(tr '\n' ' ' <"$result")"
}

usb_audio=/sys/bus/usb/drivers/snd-usb-audio

# The first interface (n-1:1.0) of the USB device whose product is $1.
usb_interface() { # product
    local usb
    for usb in /sys/bus/usb/devices/*; do
        if [ "$(cat "$usb/product" 2>/dev/null)" = "$1" ]; then
            echo "$(basename "$usb"):1.0"
            return 0
        fi
    done
    return 1
}

# What a case that sent nothing needs to tell why: the sequencer's clients and
# which sound devices the updater holds open.
note_ports() { # pid, file
    {
        cat /proc/asound/seq/clients
        echo "== open by the updater"
        local fd
        for fd in /proc/"$1"/fd/*; do
            readlink "$fd"
        done 2>/dev/null | grep '^/dev/snd/' | sort -u
    } >"$2" 2>&1 || true
}

# Where each of the updater's threads waits, for a case whose bytes never came:
# the kernel's stack of each, and the program's own where gdb is installed.
note_threads() { # pid, file
    {
        local task
        for task in /proc/"$1"/task/*; do
            echo "== thread ${task##*/} $(cat "$task/comm") $(cut -d' ' -f3 "$task/stat") in $(cat "$task/wchan")"
            cat "$task/stack"
        done
        if command -v gdb >/dev/null; then
            gdb -p "$1" -batch -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread|#)'
        fi
    } >"$2" 2>&1 || true
}

# Where a click that did nothing was lost, in one line: the X server got no
# press; or it got one over another window; or over the updater's window, and
# no component of the updater heard it; or which component heard it. Reads the
# logs of the raw presses and of the updater's components since the click.
click_lost_where() { # updater's window, seconds since boot before the click
    local since=$2 under name heard
    if [ ! -s "$xinput_log" ]; then
        echo "unknown: no log of the X server's presses (is xinput installed?)"
        return
    fi
    if ! awk -v t="$since" '$1 + 0 >= t + 0 && /RawButtonPress/ { found = 1 } END { exit !found }' "$xinput_log"; then
        echo "the X server got no press"
        return
    fi
    under=$(xdotool getmouselocation --shell 2>/dev/null | sed -n 's/^WINDOW=//p')
    if [ "$under" != "$1" ]; then
        name=$(xdotool getwindowname "$under" 2>/dev/null || true)
        echo "the X server got the press over window $under (${name:-untitled}), not the updater's $1"
        return
    fi
    heard=$(awk -v t="$since" '$1 + 0 >= t + 0 && $2 == "press" { print $3 " (" $4 ")"; exit }' \
        "$DAVIRODIR_TRACE_INPUT")
    if [ -z "$heard" ]; then
        echo "the X server got the press over the updater's window; no component of the updater heard it"
    else
        echo "heard by the updater's $heard"
    fi
}

# Notes where a click went when what it should have done did not follow:
# <key>_click_lost=<where> when no component of the updater heard it (the
# case then fails on it), <key>_click_heard=<component> when one did.
note_click() { # key, updater's window, seconds since boot before the click, result file
    local where
    where=$(click_lost_where "$2" "$3")
    case "$where" in
    "heard by "*) echo "${1}_click_heard=${where#heard by }" >>"$4" ;;
    *) echo "${1}_click_lost=$where" >>"$4" ;;
    esac
}

# Clicks update once; false when the device gets no byte beyond those it has
# within 10 s, with where the click went noted (note_click). A case never
# clicks again: a lost click is a fault to find, not to hide.
click_update() { # window, recorder bytes file, result file
    local before since
    before=$(stat -c %s "$2" 2>/dev/null || echo 0)
    since=$(now)
    click_in "$1" "$update_x" "$update_y"
    wait_for_bytes "$2" $((before + 1)) 10 && return 0
    note_click update "$1" "$since" "$3"
    return 1
}

# Through the window (no --autoupdate), the interface chosen in the selector:
#   replug  update; taken off the bus at about 30 % of the image, plugged in
#           again, chosen again, update: the whole image must follow the broken part
#   rebind  the computer's driver lets go of the interface and takes it again at
#           once (what a USB reset does to snd-usb-audio): the port goes and comes
#           back under the same name at a new client number, faster than the
#           updater looks at the list; then update: the image must arrive
run_slow_window_case() { # name, image, action, device flags
    local name=$1 image=$2 action=$3 flags=${4//,/ }
    local dir=$RIG_OUT/$name dev=/tmp/dev-$name
    local result=$dir/result size app window id
    mkdir -p "$dir"
    size=$(stat -c %s "$RIG_IMAGES/$image")
    echo "== $name: $image, $action, device $flags"
    dmesg -C
    # shellcheck disable=SC2086 # the device's flags
    ffs_start "$dev" $flags || return 1
    {
        echo "image=$image"
        echo "device_flags=$flags"
        echo "started=$(now)"
    } >"$result"
    "$RIG_APP" --file "$RIG_IMAGES/$image" >"$dir/app.log" 2>&1 &
    app_pid=$!
    app=$app_pid
    window=$(main_window "$app" 60) || {
        echo "rig: no main window" | tee -a "$dir/app.log"
        return 1
    }
    sleep 1 # drawn
    id=$(rig_output_id "$FFS_NAME")
    echo "port=$(rig_port "$FFS_NAME")" >>"$result"
    echo "output_id=$id" >>"$result"
    choose_output "$app" "$window" "$id"
    echo "chosen_at=$(now)" >>"$result"
    import -window "$window" "$dir/chosen.png" || true
    case "$action" in
    replug)
        echo "update_at=$(now)" >>"$result"
        click_update "$window" "$dev.syx" "$result" || true
        if wait_for_bytes "$dev.syx" $((size * 3 / 10)) 60; then
            echo "action_at=$(now)" >>"$result"
            ffs_unplug
            wait_port_gone 30 "$FFS_NAME" || echo "rig: the $FFS_NAME port did not go" | tee -a "$dir/app.log"
            echo "port_gone_at=$(now)" >>"$result"
            sleep 2 # the updater sees its send fail
            ffs_plug
            rig_wait_port 30 "$FFS_NAME" || return 1
            echo "replugged_at=$(now)" >>"$result"
            echo "port_replugged=$(rig_port "$FFS_NAME")" >>"$result"
            sleep 2 # the updater looks twice a second
            import -window "$window" "$dir/replugged.png" || true
            local broken
            broken=$(stat -c %s "$dev.syx")
            id=$(rig_output_id "$FFS_NAME")
            echo "output_id_replugged=$id" >>"$result"
            choose_output "$app" "$window" "$id"
            import -window "$window" "$dir/chosen_again.png" || true
            note_ports "$app" "$dir/at-update.txt"
            echo "update_again_at=$(now)" >>"$result"
            click_update "$window" "$dev.syx" "$result" || true
            wait_for_bytes "$dev.syx" $((broken + size)) 60 || {
                echo "rig: the image did not follow the broken part" | tee -a "$dir/app.log"
                note_threads "$app" "$dir/threads.txt"
            }
        else
            echo "rig: 30 % of the image never reached the device" | tee -a "$dir/app.log"
        fi
        ;;
    rebind)
        # A card's number is free again once it is disconnected, the client
        # number follows the card's, and a new card takes the lowest free number:
        # with the Zodeduri card (numbered below) let go first, the port comes
        # back at another address. Two writes, no process started: the port is
        # away for less than the updater's half second between looks. The driver
        # holds both of the Zodeduri device's interfaces; its card goes only
        # once both are let go.
        # The port is away 20-70 ms: a look of the updater's that falls in that
        # gap sees a pulled port (a red button, nothing chosen), not a replug
        # between two looks. Then it is chosen again and the rebind done again.
        local slow zodeduri held attempt colour r g _ t0 t1
        for attempt in 1 2 3; do
            slow=$(usb_interface "$FFS_NAME")
            zodeduri=$(usb_interface Zodeduri)
            for held in "$usb_audio/${zodeduri%.0}".*; do
                basename "$held" >"$usb_audio/unbind"
            done
            wait_port_gone 30 || return 1
            sleep 2 # the updater has seen the other port go
            read -r t0 _ </proc/uptime
            echo "$slow" >"$usb_audio/unbind"
            echo "$slow" >"$usb_audio/bind"
            read -r t1 _ </proc/uptime
            echo "rebind_at=$t0" >>"$result"
            echo "port_back_at=$t1" >>"$result"
            echo "$zodeduri" >"$usb_audio/bind"
            rig_wait_port 10 "$FFS_NAME" || return 1
            echo "port_replugged=$(rig_port "$FFS_NAME")" >>"$result"
            sleep 2 # the updater looks twice a second
            colour=$(button_colour "$window" "$dir/replaced.png")
            IFS=, read -r r g _ <<<"$colour"
            [ $((r - g)) -ge "$RIG_COLOUR_LEAD" ] || break
            echo "rebind_seen_as_pull=$attempt" >>"$result"
            choose_output "$app" "$window" "$(rig_output_id "$FFS_NAME")"
        done
        echo "rebind_attempts=$attempt" >>"$result"
        note_ports "$app" "$dir/at-update.txt"
        echo "update_at=$(now)" >>"$result"
        click_update "$window" "$dev.syx" "$result" || true
        wait_for_bytes "$dev.syx" "$size" 30 || {
            echo "rig: the image did not reach the device" | tee -a "$dir/app.log"
            note_threads "$app" "$dir/threads.txt"
        }
        ;;
    esac
    echo "received_at=$(now)" >>"$result"
    sleep 1 # bytes still on the wire
    import -window "$window" "$dir/end.png" || true
    # Which rawmidi the updater holds open and what it wrote there, for a case that failed.
    grep -H . /proc/asound/card[0-9]*/midi[0-9]* >"$dir/rawmidi.txt" 2>&1 || true
    if kill -0 "$app" 2>/dev/null; then
        echo "status=running" >>"$result"
    else
        local status=0
        wait "$app" || status=$?
        echo "status=$status" >>"$result"
    fi
    kill -TERM "$app" 2>/dev/null || true
    wait_for_exit "$app" 10 || kill -KILL "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "ended=$(now)" >>"$result"
    ffs_summary "$result"
    ffs_results "$dev" "$dir"
    echo "$name: $(tr '\n' ' ' <"$result")"
}

# Weak interfaces: a cheap cable (ffsmidi --drop) and the updater's interface
# check through the interface's echo from OUT to IN. Each step runs the updater
# once against a freshly started interface and leaves in its own directory:
#   result       mode, speed, ids, times, status, the device's summary line
#   app.log      what the updater printed (the check's verdict)
#   inputs.txt   the updater's --list-inputs
#   received.syx/.log  what left the interface's wire
# Cases with several steps keep them in <case>/<step>/.

# The --inputid of the interface's input that carries the echo (cable 0, "MIDI
# 1"), from the updater's own list, by name.
weak_input_id() { # file to keep the list in
    "$RIG_APP" --list-inputs >"$1" 2>&1 || true
    awk -F'\t' -v name="$FFS_NAME" 'index($2, name) && index($2, "MIDI 1") { print $1; exit }' "$1"
}

weak_step() { # directory, device flags (comma-separated), seconds allowed, check | update, speed, image
    local dir=$1 flags=${2//,/ } allowed=$3 mode=$4 speed=$5 image=$6
    local dev=/tmp/dev-weak-${dir//\//_} result=$dir/result out in
    mkdir -p "$dir"
    dmesg -C
    # shellcheck disable=SC2086 # the device's flags
    ffs_start "$dev" $flags || return 1
    out=$(rig_output_id "$FFS_NAME")
    in=$(weak_input_id "$dir/inputs.txt")
    {
        echo "mode=$mode"
        echo "speed=$speed"
        echo "image=$image"
        echo "device_flags=$flags"
        echo "output_id=$out"
        echo "input_id=$in"
    } >"$result"
    local args
    if [ "$mode" = check ]; then
        args=(--check-interface --outputid "$out" --inputid "${in:-0}")
    else
        args=(--autoupdate --outputid "$out")
    fi
    args+=(--speed "$speed" --file "$RIG_IMAGES/$image")
    echo "started=$(now)" >>"$result"
    "$RIG_APP" "${args[@]}" >"$dir/app.log" 2>&1 &
    app_pid=$!
    local status=0
    if wait_for_exit "$app_pid" "$allowed"; then
        wait "$app_pid" || status=$?
    else
        echo "rig: the updater still ran after $allowed s; killed" | tee -a "$dir/app.log"
        kill -KILL "$app_pid" || true
        wait "$app_pid" 2>/dev/null || true
        status=killed
    fi
    echo "ended=$(now)" >>"$result"
    echo "status=$status" >>"$result"
    sleep 1 # bytes still on the wire
    echo "device_summary=$(ffs_stop | grep '^ffsmidi: bytes' || true)" >>"$result"
    ffs_results "$dev" "$dir"
    echo "$dir: $(tr '\n' ' ' <"$result")"
}

# The speed a failed check suggests ("Check again with --speed N"), or nothing.
suggested_speed() { # app.log
    sed -n 's/.*Check again with --speed \([0-9]*\).*/\1/p' "$1" | head -1
}

weak_check_small_buffer() { # case directory
    local flags=--drop,--buffer,16,--echo speed
    weak_step "$1/first" "$flags" 120 check 100 messages-3x2000.syx || return 1
    speed=$(suggested_speed "$1/first/app.log")
    echo "suggested=$speed" >"$1/result"
    [ -n "$speed" ] || return 0
    weak_step "$1/again" "$flags" 180 check "$speed" messages-3x2000.syx || return 1
    weak_step "$1/update" "$flags" 180 update "$speed" messages-3x2000.syx
}

weak_check_good() { weak_step "$1/check" --buffer,64,--echo 120 check 100 messages-3x2000.syx; }
weak_check_silent() { weak_step "$1/check" --buffer,64 120 check 100 messages-3x2000.syx; }

# The table of the notes: cable buffer x speed, through the check.
weak_measure() { # case directory
    local buffer speed
    for buffer in 16 32 64; do
        for speed in 100 50 25; do
            weak_step "$1/b${buffer}_s$speed" "--drop,--buffer,$buffer,--echo" 180 check "$speed" messages-3x2000.syx ||
                return 1
        done
    done
}

weak_cases=(weak_check_small_buffer weak_check_good weak_check_silent weak_measure)

selected() { [ -z "${RIG_CASES:-}" ] || [[ " $RIG_CASES " == *" $1 "* ]]; }

# name              image              action  seconds allowed for the run (autoupdate)
cases=(
    "joined_block     joined-block.syx   finish  120"
    "message_4104     message-4104.syx   finish  120"
    "messages_16165   messages-16165.syx finish  120"
    "message_104000   message-104000.syx finish  180"
    "close_mid_message message-104000.syx close  60"
    "builtin_image    builtin            finish  480"
    "unplug_mid_upload messages-16165.syx unplug 60"
    "hotplug_appears  messages-3x40.syx  appears -"
    "hotplug_disappears messages-3x40.syx disappears -"
)
# name              image              action  seconds allowed  device flags
slow_cases=(
    "slow_builtin_image builtin        finish  900 --buffer,128"
    "slow_stall_gives_up messages-16165.syx stall 150 --buffer,64,--stall-after,2048"
    "slow_stall_close   messages-16165.syx stall_close 60 --buffer,64,--stall-after,2048"
    "slow_unplug_replug messages-3x2000.syx replug - --buffer,64"
    "slow_rebind        messages-3x40.syx rebind - --buffer,64"
    "weak_builtin_cheap64 builtin      finish  900 --drop,--buffer,64"
    "weak_bank_cheap64  bank-3x4k-16k.syx finish 300 --drop,--buffer,64"
)
for c in "${cases[@]}"; do
    # shellcheck disable=SC2086 # one case's fields
    set -- $c
    selected "$1" || continue
    runner=run_case
    case "$3" in appears | disappears) runner=run_hotplug_case ;; esac
    if ! "$runner" "$@"; then
        echo "rig: case $1 could not run"
        kill -KILL "$app_pid" "$rec_pid" 2>/dev/null || true
    fi
done
# The slow interface's own modes, with amidi, before the updater meets it.
if selected slow_device_modes; then
    dmesg -C
    ffs_check "$RIG_OUT/slow_device_modes" || echo "rig: case slow_device_modes could not run"
fi
for c in "${slow_cases[@]}"; do
    # shellcheck disable=SC2086 # one case's fields
    set -- $c
    selected "$1" || continue
    if [ "$4" = - ]; then
        set -- "$1" "$2" "$3" "$5"
        runner=run_slow_window_case
    else
        runner=run_slow_case
    fi
    if ! "$runner" "$@"; then
        echo "rig: case $1 could not run"
        kill -KILL "$app_pid" 2>/dev/null || true
        ffs_stop >/dev/null 2>&1 || true
    fi
done
for c in "${weak_cases[@]}"; do
    selected "$c" || continue
    echo "== $c"
    mkdir -p "$RIG_OUT/$c"
    if ! "$c" "$RIG_OUT/$c"; then
        echo "rig: case $c could not run"
        kill -KILL "$app_pid" 2>/dev/null || true
        ffs_stop >/dev/null 2>&1 || true
    fi
done
[ -z "${xinput_watch:-}" ] || pkill -P "$xinput_watch" 2>/dev/null || true
echo "rig: all cases done"
