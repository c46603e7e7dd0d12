#!/usr/bin/env python3
"""The rig tests' images and checks (see run-cases.sh and cases.sh).

  rig.py images <dir>                      writes the images the cases send
  rig.py check <results> <images> <case>   checks one case; exits 1 on a fault
  rig.py table <results> <images>          what each case sent and what arrived
  rig.py measure <results> <images>        the weak_measure case's table
  rig.py colour-lead                       the lead that tells a red or green button
"""
import os
import re
import sys

OVERRUN = "MIDI output buffer overrun"
# The device must hear the end of each message this long before the next begins
# (the updater waits 300 ms; the guest's timers are coarse under emulation).
MIN_GAP_S = 0.25
CLOSE_LIMIT_S = 5.0
UNPLUG_LIMIT_S = 5.0
# The slow interface logs when each byte left its wire, not when a read brought it.
SLOW_MIN_GAP_S = 0.29
WIRE_S = 0.00032
UPDATER_PAUSE_S = 0.3
# The emulated USB stack, unlike a host controller, now and then holds a
# transfer for tens of milliseconds. A message whose start was held begins
# that much late (the pause before it is longer than 300 ms), one held inside
# leaves the wire idle; either way its tail leaves late and the updater's
# pause, timed from where the tail was due, looks that much shorter at the
# device. Such a pause counts from where the tail was due; 1 in 20 may be.
# Runs showed 0 to 10 of 542; a sender that catches up after a late wake is
# held by the clock's unit tests and by the cheap cable, which drops a burst.
SLOW_HELD_SHARE = 0.05
# A stalled send must wait rather than fail at once, and give up by itself
# (the updater allows about 30 s without progress).
STALL_WAIT_MIN_S = 20.0
STALL_WAIT_MAX_S = 120.0
# Bytes the computer can hold for a stalled interface (the rawmidi buffer, the
# driver's transfers in flight): a progress line may count these as sent, no more.
HOST_HOLDS = 8192
# The update button is drawn green or red under a glass gradient, paler when
# disabled: the channel that names the colour leads the other by about 48.
COLOUR_LEAD = 24

BUILTIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "firmware", "zodeduri.syx")


def message(n, length):
    """F0 7D <n> <length - 4 data bytes> F7, as the end-to-end tests write them."""
    return bytes([0xF0, 0x7D, n & 0x7F]) + bytes((n + i) & 0x7F for i in range(length - 4)) + b"\xF7"


IMAGES = {
    # Two messages; the second holds an F0 before its F7 and must arrive as sent.
    "joined-block.syx": bytes([0xF0, 0x7D, 0x01, 0xF7, 0xF0, 0x01, 0x02, 0xF0, 0x03, 0xF7]),
    # Just past the kernel's 4096-byte buffer.
    "message-4104.syx": message(0, 4104),
    "messages-16165.syx": message(0, 16165) + message(1, 16165) + message(2, 16165),
    "message-104000.syx": message(0, 104000),
    # Short, for the cases that run through the window.
    "messages-3x40.syx": message(0, 40) + message(1, 40) + message(2, 40),
    # Long enough through the slow interface to unplug it part way.
    "messages-3x2000.syx": message(0, 2000) + message(1, 2000) + message(2, 2000),
    # A real-world bank: several messages of 4 to 16 KB.
    "bank-3x4k-16k.syx": message(0, 4104) + message(1, 9000) + message(2, 16165),
}

# case: (image, what the case does)
CASES = {
    "joined_block": ("joined-block.syx", "damaged"),
    "message_4104": ("message-4104.syx", "finish"),
    "messages_16165": ("messages-16165.syx", "finish"),
    "message_104000": ("message-104000.syx", "finish"),
    "close_mid_message": ("message-104000.syx", "close"),
    "builtin_image": ("builtin", "finish"),
    "unplug_mid_upload": ("messages-16165.syx", "unplug"),
    "hotplug_appears": ("messages-3x40.syx", "appears"),
    "hotplug_disappears": ("messages-3x40.syx", "disappears"),
    # Through the FunctionFS interface, which takes data like hardware.
    "slow_device_modes": ("builtin", "modes"),
    "slow_builtin_image": ("builtin", "slow_finish"),
    "slow_stall_gives_up": ("messages-16165.syx", "stall"),
    "slow_stall_close": ("messages-16165.syx", "stall_close"),
    "slow_unplug_replug": ("messages-3x2000.syx", "replug"),
    "slow_rebind": ("messages-3x40.syx", "rebind"),
    # A cheap cable (drops what does not fit 64 bytes) at the default pace.
    "weak_builtin_cheap64": ("builtin", "slow_finish"),
    "weak_bank_cheap64": ("bank-3x4k-16k.syx", "slow_finish"),
}

# The update button in the hotplug cases' screenshots, by action: (step, the
# colour it must show, when that was).
BUTTON_STEPS = {
    "appears": [
        ("unplugged", "red", "with no interface and nothing chosen"),
        ("chosen", "green", "once the interface plugged in after the start was chosen"),
    ],
    "disappears": [
        ("chosen", "green", "once the interface was chosen"),
        ("connected", "green", "idle after the update, before the unplug"),
        ("unplugged", "red", "2 s after the interface went"),
        ("replugged", "red", "once it was back: nothing is chosen until the user chooses again"),
    ],
}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def image_bytes(images, name):
    return read(BUILTIN if name == "builtin" else os.path.join(images, name))


def load_result(results, case):
    path = os.path.join(results, case, "result")
    if not os.path.exists(path):
        return None
    values = {}
    for line in open(path, encoding="utf-8"):
        key, _, value = line.strip().partition("=")
        values[key] = value
    return values


def arrivals(log_path):
    """(time, offset, count) of every read on the device side."""
    reads = []
    for line in open(log_path, encoding="utf-8"):
        at, offset, count = line.split("\t")
        reads.append((float(at), int(offset), int(count)))
    return reads


def time_of_byte(reads, index, spacing=0.0):
    """spacing: seconds between the bytes of one line (the slow interface's wire)."""
    for at, offset, count in reads:
        if offset <= index < offset + count:
            return at + (index - offset) * spacing
    return None


def message_ends(data):
    """Index of each message's last byte: a message runs from F0 to the first F7."""
    return [i for i, b in enumerate(data) if b == 0xF7]


def overruns(results, case):
    path = os.path.join(results, case, "dmesg.txt")
    if not os.path.exists(path):
        return None
    return sum(OVERRUN in line for line in open(path, encoding="utf-8", errors="replace"))


def seconds(result, key_from, key_to):
    try:
        return float(result[key_to]) - float(result[key_from])
    except (KeyError, ValueError):
        return None


def button_colour(result, step):
    """"red", "green" or what the step's R,G,B shows instead; None without a screenshot."""
    value = result.get(f"button_{step}")
    if not value:
        return None
    try:
        red, green, _ = (int(v) for v in value.split(","))
    except ValueError:
        return value
    if red - green >= COLOUR_LEAD:
        return "red"
    if green - red >= COLOUR_LEAD:
        return "green"
    return f"neither red nor green ({value})"


def ended_after(result, key_from):
    """Seconds from key_from to the updater's end, as noted when it happened."""
    return seconds(result, key_from, "exited_at" if "exited_at" in result else "ended")


def short_pauses(reads, sent, min_gap):
    """The pauses at the device shorter than min_gap, as texts."""
    short = []
    for n, end in enumerate(message_ends(sent)[:-1]):
        gap = time_of_byte(reads, end + 1) - time_of_byte(reads, end)
        if gap < min_gap:
            short.append(f"{gap * 1000:.0f} ms after message {n + 1}")
    return short


def pauses_after_holds(reads, sent, min_gap):
    """(short, held): pauses at the slow interface shorter than min_gap even
    counted from where the message's tail was due, and pauses shorter only
    because the message before them was held in the transport, as texts."""
    short, held = [], []
    start, late_start = 0, 0.0
    for n, end in enumerate(message_ends(sent)[:-1]):
        gap = time_of_byte(reads, end + 1, WIRE_S) - time_of_byte(reads, end, WIRE_S)
        idle = time_of_byte(reads, end, WIRE_S) - time_of_byte(reads, start, WIRE_S) - (end - start) * WIRE_S
        late = late_start + max(idle, 0.0)
        text = f"{gap * 1000:.0f} ms after message {n + 1}"
        if gap + late < min_gap:
            short.append(text)
        elif gap < min_gap:
            held.append(f"{text} (its tail {late * 1000:.0f} ms late)")
        start, late_start = end + 1, max(gap - UPDATER_PAUSE_S, 0.0)
    return short, held


def progress_lines(results, case):
    """(event, fields) of the updater's progress lines in app.log."""
    lines = []
    path = os.path.join(results, case, "app.log")
    if os.path.exists(path):
        for line in open(path, encoding="utf-8", errors="replace"):
            fields = line.rstrip("\n").split("\t")
            if fields[0] in ("start", "progress", "end") and len(fields) >= 5:
                lines.append((fields[0], fields[1:]))
    return lines


def device_events(results, case):
    """(time, event, wire offset) of the slow interface's plug events."""
    path = os.path.join(results, case, "events.txt")
    if not os.path.exists(path):
        return []
    return [(float(a), e, int(o)) for a, e, o in (line.split("\t") for line in open(path, encoding="utf-8"))]


def check_stalled(result, results, case, sent, got):
    """What every case with a stalled interface must show."""
    faults = []
    taken = int(result.get("device_taken") or 0)
    if result.get("device_stalled") != "1":
        faults.append("the interface never stopped taking data (a fault of the rig)")
    if sent[: len(got)] != got or len(got) >= len(sent):
        faults.append(f"the device got {len(got)} bytes, which are not the start of the image cut short")
    lines = progress_lines(results, case)
    claimed = max((int(fields[1]) for event, fields in lines if event != "start"), default=0)
    if claimed > taken + HOST_HOLDS:
        faults.append(f"the progress lines counted {claimed} bytes as sent; the interface took {taken} "
                      f"and the computer holds at most {HOST_HOLDS} more")
    if any(event == "end" and "completed" in fields for event, fields in lines):
        faults.append("the run ended 'completed'")
    return faults


def lost_clicks(results, case):
    """The clicks of the case that no component of the updater heard, as
    (button, where it was lost) (cases.sh note_click)."""
    path = os.path.join(results, case, "result")
    if not os.path.exists(path):
        return []
    lost = []
    for line in open(path, encoding="utf-8"):
        key, _, where = line.rstrip("\n").partition("=")
        if key.endswith("_click_lost"):
            lost.append((key[: -len("_click_lost")], where))
    return lost


def port_state(results, case):
    """What the computer had when update was clicked and at the end, for a
    case whose bytes went missing: the sequencer's clients, what the updater
    held open, and each card's output counters."""
    folder = os.path.join(results, case)
    parts = []
    at_update = os.path.join(folder, "at-update.txt")
    if os.path.exists(at_update):
        text = open(at_update, encoding="utf-8", errors="replace").read()
        clients = re.findall(r'^Client\s+(\d+) : "([^"]*)"', text, re.M)
        held = text.partition("== open by the updater")[2].split()
        parts.append("at update, clients " + ", ".join(f"{n} {name}" for n, name in clients)
                     + "; the updater held " + (", ".join(held) or "no sound device"))
    rawmidi = os.path.join(folder, "rawmidi.txt")
    if os.path.exists(rawmidi):
        cards = {}
        for line in open(rawmidi, encoding="utf-8", errors="replace"):
            where, _, text = line.rstrip("\n").partition(":")
            card = where.split("/")[3] if where.count("/") >= 4 else where
            entry = cards.setdefault(card, {"lines": []})
            entry["lines"].append(text)
        outputs = []
        for card, entry in sorted(cards.items()):
            lines = entry["lines"]
            name = lines[0].strip() if lines else "?"
            out = lines[lines.index("Output 0") + 1:] if "Output 0" in lines else []
            fields = []
            for text in out:
                if not text.startswith("  "):
                    break
                key, _, value = text.strip().partition(":")
                fields.append(f"{key.strip().lower()} {value.strip()}")
            outputs.append(f"{card} {name} ({'; '.join(fields)})")
        parts.append("at the end, " + ", ".join(outputs))
    return "; ".join(parts)


def differing_runs(got, sent):
    """[start, end) of each stretch where the bytes both hold differ, in order; empty when none do."""
    runs = []
    for i in range(min(len(got), len(sent))):
        if got[i] == sent[i]:
            continue
        if runs and runs[-1][1] == i:
            runs[-1][1] = i + 1
        else:
            runs.append([i, i + 1])
    return runs


def describe_runs(got, runs, shown=3):
    """"; bytes differ: 15 at 1140 (00 00 00 00 ...)" for the first few runs, or "" for none."""
    if not runs:
        return ""
    parts = [f"{end - start} at {start} ({got[start:min(end, start + 4)].hex(' ')}{' ...' if end - start > 4 else ''})"
             for start, end in runs[:shown]]
    more = f" and {len(runs) - shown} more runs" if len(runs) > shown else ""
    return f"; bytes differ: {', '.join(parts)}{more}"


def check_identical(got, sent):
    if got == sent:
        return []
    runs = differing_runs(got, sent)
    same = runs[0][0] if runs else min(len(got), len(sent))
    return [f"the device got {len(got)} bytes of the {len(sent)} sent; first difference at byte {same}"
            f"{describe_runs(got, runs)}"]


# amidi's 20000 bytes through a 64-byte interface: the kernel takes at most its
# 4096-byte buffer and a few packets at once, so a sender held back by flow
# control needs the wire time of the rest.
MODES_SIZE = 20000
MODES_HELD_BACK_S = 4.0


def check_modes(results, case):
    """The slow interface's modes with amidi (guest/ffs-check.sh)."""
    result = load_result(results, case)
    if result is None:
        return [f"no result for {case} in {results}: the rig did not run it (see the rig_run test's output)"]
    folder = os.path.join(results, case)
    sent = read(os.path.join(folder, "data.syx"))
    faults = []

    def got(name):
        path = os.path.join(folder, name)
        return read(path) if os.path.exists(path) else b""

    def number(key, kind=int):
        try:
            return kind(result.get(key, ""))
        except ValueError:
            return None

    if len(sent) != MODES_SIZE:
        faults.append(f"data.syx holds {len(sent)} bytes, not {MODES_SIZE}")
    faults += [f"drain: {f}" for f in check_identical(got("drain.syx"), sent)]
    if result.get("drain_amidi_status") != "0":
        faults.append(f"drain: amidi ended with status {result.get('drain_amidi_status')}")
    held = number("drain_amidi_s", float)
    if held is None or held < MODES_HELD_BACK_S:
        faults.append(f"drain: amidi was done after {held} s: the computer was not held back "
                      f"(at least {MODES_HELD_BACK_S} s)")
    stalled = got("stall.syx")
    if result.get("stall_amidi_status") != "124":
        faults.append(f"stall: amidi ended by itself (status {result.get('stall_amidi_status')}) "
                      "instead of waiting for the stalled interface")
    if result.get("stall_stalled") != "1" or not 2000 <= len(stalled) <= 2000 + 48 or sent[: len(stalled)] != stalled:
        faults.append(f"stall: the interface let out {len(stalled)} bytes (stalled {result.get('stall_stalled')}); "
                      "expected the first 2000 to 2048 and a stall")
    dropped, taken = number("drop_dropped"), number("drop_taken")
    if not dropped or taken != MODES_SIZE or len(got("drop.syx")) + dropped != MODES_SIZE:
        faults.append(f"drop: took {taken}, dropped {dropped}, let out {len(got('drop.syx'))}: "
                      f"expected drops, and what went out plus the drops to make {MODES_SIZE}")
    faults += [f"echo: {f}" for f in check_identical(got("echo.syx"), sent)]
    faults += [f"echo, what came back: {f}" for f in check_identical(got("echo-in.syx"), sent)]
    return faults


def check(results, images, case):
    """Returns the faults found; none means the case passed."""
    if case in WEAK_CASES:
        return WEAK_CASES[case](os.path.join(results, case), images)
    if case not in CASES:
        return [f"no case {case}"]
    image_name, action = CASES[case]
    if action == "modes":
        return check_modes(results, case)
    result = load_result(results, case)
    if result is None:
        return [f"no result for {case} in {results}: the rig did not run it (see the rig_run test's output)"]
    faults = []
    sent = image_bytes(images, image_name)
    got = read(os.path.join(results, case, "received.syx"))
    status = result.get("status")
    if result.get("received_xruns") not in ("0", None):
        faults.append(f"the recorder lost {result['received_xruns']} bytes itself (a fault of the rig)")
    faults += [f"the click on {button} was lost: {where}" for button, where in lost_clicks(results, case)]

    if action == "finish":
        if status != "0":
            faults.append(f"exit status {status}, expected 0")
        faults += check_identical(got, sent)
        count = overruns(results, case)
        if count:
            faults.append(f"{count} '{OVERRUN}' lines in the kernel log")
        if got == sent:
            reads = arrivals(os.path.join(results, case, "received.log"))
            short = short_pauses(reads, sent, MIN_GAP_S)
            if short:
                faults.append(f"{len(short)} of {len(message_ends(sent)) - 1} pauses shorter than "
                              f"{MIN_GAP_S * 1000:.0f} ms: " + ", ".join(short[:5]))
    elif action == "damaged":
        # A status byte inside a message cuts it short on a MIDI wire: the
        # image is refused whole, before a byte goes out.
        if status != "1":
            faults.append(f"exit status {status}, expected 1 (a damaged image)")
        if got:
            faults.append(f"{len(got)} bytes reached the device from a damaged image; nothing may be sent")
    elif action == "slow_finish":
        if status != "0":
            faults.append(f"exit status {status}, expected 0")
        faults += check_identical(got, sent)
        count = overruns(results, case)
        if count:
            faults.append(f"{count} '{OVERRUN}' lines in the kernel log")
        if result.get("device_dropped") != "0":
            cause = ("the updater handed it more than its buffer holds" if "--drop" in result.get("device_flags", "")
                     else "a fault of the rig")
            faults.append(f"the interface dropped {result.get('device_dropped')} bytes ({cause})")
        if got == sent:
            reads = arrivals(os.path.join(results, case, "received.log"))
            short, held = pauses_after_holds(reads, sent, SLOW_MIN_GAP_S)
            if short:
                faults.append(f"{len(short)} of {len(message_ends(sent)) - 1} pauses at the device shorter than "
                              f"{SLOW_MIN_GAP_S * 1000:.0f} ms: " + ", ".join(short[:5]))
            if len(held) > SLOW_HELD_SHARE * len(message_ends(sent)):
                faults.append(f"{len(held)} pauses cut short by holds in the transport, more than "
                              f"{SLOW_HELD_SHARE:.0%} of them: " + ", ".join(held[:5]))
    elif action == "stall":
        faults += check_stalled(result, results, case, sent, got)
        if status == "killed":
            faults.append("the updater never gave up on the stalled interface; killed")
        elif status != "3":
            faults.append(f"exit status {status}, expected 3 (the send made no progress)")
        reads = arrivals(os.path.join(results, case, "received.log"))
        if not reads:
            faults.append("nothing reached the device")
        elif status != "killed":
            last = reads[-1][0] + (reads[-1][2] - 1) * WIRE_S
            waited = float(result.get("exited_at", result.get("ended"))) - last
            if not STALL_WAIT_MIN_S <= waited <= STALL_WAIT_MAX_S:
                faults.append(f"the updater ended {waited:.1f} s after the interface stopped taking data "
                              f"(expected {STALL_WAIT_MIN_S:.0f} to {STALL_WAIT_MAX_S:.0f} s)")
    elif action == "stall_close":
        faults += check_stalled(result, results, case, sent, got)
        took = ended_after(result, "action_at")
        if "action_at" not in result:
            faults.append("the interface never stalled, so the window was not closed")
        elif status == "killed":
            faults.append("the updater was still running long after its window was closed")
        elif took > CLOSE_LIMIT_S:
            faults.append(f"the updater ended {took:.1f} s after its window was closed (at most {CLOSE_LIMIT_S:.0f} s)")
        if status not in ("2", "killed"):
            faults.append(f"exit status {status}, expected 2 (closed before the whole image was sent)")
    elif action in ("replug", "rebind"):
        if status != "running":
            faults.append(f"the updater ended (status {status}) while it should have kept running")
        count = overruns(results, case)
        if count:
            faults.append(f"{count} '{OVERRUN}' lines in the kernel log")
        if action == "rebind":
            if result.get("port_replugged") == result.get("port"):
                faults.append(f"the port came back at the same address {result.get('port')} (a fault of the rig)")
            away = seconds(result, "rebind_at", "port_back_at")
            where = f" (the port was away {away * 1000:.0f} ms)" if away is not None else ""
            faults += [f"after the port was replaced{where}, {fault}" for fault in check_identical(got, sent)]
        else:
            cuts = [offset for _, event, offset in device_events(results, case) if event == "disable"]
            if "action_at" not in result or not cuts:
                faults.append("the interface was never taken off the bus")
            else:
                broken, after = got[: cuts[-1]], got[cuts[-1]:]
                if sent[: len(broken)] != broken or not 0 < len(broken) < len(sent):
                    faults.append(f"before the unplug the device got {len(broken)} bytes, not the start of the image"
                                  f"{describe_runs(broken, differing_runs(broken, sent))}")
                faults += [f"after the replug, {fault}" for fault in check_identical(after, sent)]
        if got[-len(sent):] != sent:
            state = port_state(results, case)
            if state:
                faults.append(state)
    elif action == "close":
        took = ended_after(result, "action_at")
        if "action_at" not in result:
            faults.append("the upload never reached the device, so the window was not closed")
        elif status == "killed":
            faults.append("the updater was still running long after its window was closed")
        elif took > CLOSE_LIMIT_S:
            faults.append(f"the updater ended {took:.1f} s after its window was closed (at most {CLOSE_LIMIT_S:.0f} s)")
        if status not in ("2", "killed"):
            faults.append(f"exit status {status}, expected 2 (closed before the whole image was sent)")
        if sent[: len(got)] != got or len(got) >= len(sent):
            faults.append(f"the device got {len(got)} bytes, which are not the start of the image cut short")
    elif action == "unplug":
        took = ended_after(result, "action_at")
        if "action_at" not in result:
            faults.append("the upload never reached the device, so it was not unplugged")
        elif status == "killed":
            faults.append("the updater was still running long after the interface was unplugged")
        elif took > UNPLUG_LIMIT_S:
            faults.append(f"the updater ended {took:.1f} s after the unplug (at most {UNPLUG_LIMIT_S:.0f} s)")
        if status != "3":
            faults.append(f"exit status {status}, expected 3 (a send failed)")
        if sent[: len(got)] != got or len(got) >= len(sent):
            faults.append(f"before the unplug the device got {len(got)} bytes, not the start of the image")
        after = result.get("after_bytes")
        if after is None:
            faults.append("the interface was not plugged in again, so nothing could be checked after the failure")
        elif after != "0":
            faults.append(f"{after} bytes reached the device after the failure")
    elif action in BUTTON_STEPS:
        faults += [f"after update was clicked, {fault}" for fault in check_identical(got, sent)]
        for step, colour, meaning in BUTTON_STEPS[action]:
            shown = button_colour(result, step)
            if shown is None:
                faults.append(f"no screenshot of the update button {meaning} (step {step})")
            elif shown != colour:
                faults.append(f"the update button was {shown} {meaning}, expected {colour} ({step}.png)")
        if status != "running":
            faults.append(f"the updater ended (status {status}) while it should have kept running")
        count = overruns(results, case)
        if count:
            faults.append(f"{count} '{OVERRUN}' lines in the kernel log")
        if action == "disappears":
            after = result.get("after_bytes")
            if after is None:
                faults.append("the interface was not plugged in again, so the update could not be clicked then")
            elif after != "0":
                faults.append(f"{after} bytes reached the device when update was clicked after it came back")
    return faults


# The interface check (--check-interface) through a cable from OUT to IN.

def check_messages(sizes):
    """The check's test messages for an image of these message sizes, as the
    updater makes them: every size once and the largest twice more, the round
    repeated until it holds 8 KiB (at most 4 rounds); message n carries the
    number n mod 125 and counts up from one above it."""
    if not sizes:
        return []
    one_round = sorted(set(sizes))
    one_round += [one_round[-1]] * 2
    messages, total = [], 0
    for r in range(4):
        if r > 0 and total >= 8192:
            break
        for size in one_round:
            number = len(messages) % 0x7D
            body = bytes((number + 1 + i) & 0x7F for i in range(max(5, size) - 4))
            messages.append(bytes([0xF0, 0x7D, number]) + body + b"\xF7")
            total += len(messages[-1])
    return messages


def image_sizes(data):
    return [end - start + 1 for start, end in zip([0] + [e + 1 for e in message_ends(data)[:-1]], message_ends(data))]


def summary(result):
    """The device's summary line as a dict: bytes, taken, dropped, held, echoed, echo_lost, stalled."""
    words = result.get("device_summary", "").split()[1:]
    return {k: int(v) for k, v in zip(words[::2], words[1::2]) if v.lstrip("-").isdigit()}


def load_step(folder):
    result = load_result(os.path.dirname(folder), os.path.basename(folder))
    if result is None:
        return None, None, b""
    text = open(os.path.join(folder, "app.log"), encoding="utf-8", errors="replace").read() \
        if os.path.exists(os.path.join(folder, "app.log")) else ""
    wire_path = os.path.join(folder, "received.syx")
    return result, text, read(wire_path) if os.path.exists(wire_path) else b""


def first_loss(sent, wire):
    """(message from 1, byte from 1) of the first byte that did not leave the wire, or None."""
    stream = b"".join(sent)
    i = next((k for k in range(min(len(stream), len(wire))) if stream[k] != wire[k]), min(len(stream), len(wire)))
    if i >= len(stream):
        return None
    for m, message in enumerate(sent):
        if i < len(message):
            return m + 1, i + 1
        i -= len(message)
    return None


def place_named(sent, wire, text):
    """Whether a failed check's text names the message and byte the cable lost first."""
    where = first_loss(sent, wire)
    said = re.search(r"Failed: message (\d+) of \d+ .*?byte (\d+)", text)
    if where is None:
        return ["every test byte left the wire (a fault of the rig)"]
    if said is None:
        return ["the check did not name the message and byte of the first loss"]
    if (int(said.group(1)), int(said.group(2))) != where:
        return [f"the check named message {said.group(1)}, byte {said.group(2)}; the cable first lost "
                f"message {where[0]}, byte {where[1]}"]
    return []


def check_step(folder, images, expected_status, limit_s=None):
    """One run of the check; returns (faults, result)."""
    name = os.path.basename(folder)
    result, text, wire = load_step(folder)
    if result is None:
        return [f"{name}: no result: the rig did not run it (see the rig_run test's output)"], None
    faults = []
    if not result.get("input_id"):
        faults.append(f"{name}: the updater's --list-inputs did not name the interface's input (inputs.txt)")
    sent = check_messages(image_sizes(image_bytes(images, result["image"])))
    device = summary(result)
    status = result.get("status")
    if status != str(expected_status):
        verdict = next((l for l in text.splitlines() if l.startswith(("Passed", "Failed", "Nothing"))), "no verdict")
        faults.append(f"{name}: the check ended with status {status}, expected {expected_status} ({verdict})")
    if limit_s is not None and status != "killed":
        took = seconds(result, "started", "ended")
        if took is None or took > limit_s:
            faults.append(f"{name}: the check took {took} s, more than {limit_s:.0f} s")
    if device.get("echo_lost"):
        faults.append(f"{name}: the echo lost {device['echo_lost']} bytes (a fault of the rig)")
    dropped = device.get("dropped", 0)
    if expected_status == 0 and dropped:
        faults.append(f"{name}: the check {'passed, yet ' if status == '0' else 'failed: '}the cable dropped "
                      f"{dropped} bytes at {result.get('speed')} %")
    if expected_status == 7:
        if not dropped:
            faults.append(f"{name}: the cable dropped nothing, so the check had nothing to find")
        faults += [f"{name}: {f}" for f in place_named(sent, wire, text)]
    if expected_status in (0, 7) and device.get("taken") != sum(map(len, sent)):
        faults.append(f"{name}: the cable took {device.get('taken')} bytes; the check sends {sum(map(len, sent))}")
    return faults, result


# The check's time limit with silence on the input: a few seconds after its
# first message, which under emulation takes a while to start.
SILENT_LIMIT_S = 60.0


def check_small_buffer(folder, images):
    faults, _ = check_step(os.path.join(folder, "first"), images, 7)
    suggested = (load_result(os.path.dirname(folder), os.path.basename(folder)) or {}).get("suggested")
    if not suggested:
        return faults + ["the failed check suggested no --speed"]
    if not 1 <= int(suggested) < 100:
        faults.append(f"the check suggested --speed {suggested}, not a slower one")
    again, _ = check_step(os.path.join(folder, "again"), images, 0)
    faults += again
    result, _, wire = load_step(os.path.join(folder, "update"))
    if result is None:
        return faults + ["update: no result: the rig did not run it"]
    if result.get("speed") != suggested:
        faults.append(f"update: ran at --speed {result.get('speed')}, not the suggested {suggested}")
    if result.get("status") != "0":
        faults.append(f"update at --speed {suggested}: exit status {result.get('status')}, expected 0")
    faults += [f"update at --speed {suggested}: {f}" for f in check_identical(wire, image_bytes(images, result["image"]))]
    return faults


MEASURE_BUFFERS = (16, 32, 64)
MEASURE_SPEEDS = (100, 50, 25)


def measure_rows(folder, images):
    """(buffer, speed, sent, left the wire, dropped, status, verdict line) of every step."""
    rows = []
    for buffer in MEASURE_BUFFERS:
        for speed in MEASURE_SPEEDS:
            result, text, wire = load_step(os.path.join(folder, f"b{buffer}_s{speed}"))
            if result is None:
                rows.append((buffer, speed, None, None, None, None, "not run", []))
                continue
            device = summary(result)
            verdict = next((l for l in text.splitlines() if l.startswith(("Passed", "Failed", "Nothing"))), "no verdict")
            place = []
            if result.get("status") == "7":
                sent = check_messages(image_sizes(image_bytes(images, result["image"])))
                place = place_named(sent, wire, text)
            rows.append((buffer, speed, device.get("taken"), len(wire), device.get("dropped"), result.get("status"),
                         verdict, place))
    return rows


def check_measure(folder, images):
    faults = []
    for buffer, speed, taken, out, dropped, status, verdict, place in measure_rows(folder, images):
        row = f"buffer {buffer} at {speed} %"
        faults += [f"{row}: {f}" for f in place]
        if status is None:
            faults.append(f"{row}: not run")
            continue
        if taken is None or dropped is None or out + dropped != taken:
            faults.append(f"{row}: {out} B left the wire and {dropped} were dropped of {taken} taken")
        if status == "0" and dropped:
            faults.append(f"{row}: the check passed, yet the cable dropped {dropped} bytes")
        if status != "0" and not dropped:
            faults.append(f"{row}: the check failed ({verdict}) with nothing dropped")
        if buffer >= 64 and speed == 100 and status != "0":
            faults.append(f"{row}: the default pace overran a 64-byte cable: {verdict}")
    return faults


def print_measure(results, images):
    print("| cable buffer | speed | bytes sent | bytes out of the cable | dropped | check status: verdict |")
    print("|---|---|---|---|---|---|")
    for buffer, speed, taken, out, dropped, status, verdict, place in measure_rows(
            os.path.join(results, "weak_measure"), images):
        wrong = f" ({'; '.join(place)})" if place else ""
        print(f"| {buffer} B | {speed} % | {taken} | {out} | {dropped} | {status}: {verdict}{wrong} |")


WEAK_CASES = {
    "weak_check_small_buffer": check_small_buffer,
    "weak_check_good": lambda folder, images: check_step(os.path.join(folder, "check"), images, 0)[0],
    "weak_check_silent": lambda folder, images: check_step(os.path.join(folder, "check"), images, 8,
                                                           SILENT_LIMIT_S)[0],
    "weak_measure": check_measure,
}


def table(results, images):
    print("| case | sent | arrived at the device | exit status | overrun lines | lost clicks | run time |")
    print("|---|---|---|---|---|---|---|")
    for case, (image_name, action) in CASES.items():
        if action == "modes":
            faults = check_modes(results, case)
            print(f"| {case} | amidi, 20000 B per mode | {'; '.join(faults) or 'all modes as expected'} | | | | |")
            continue
        result = load_result(results, case)
        if result is None:
            print(f"| {case} | | not run | | | | |")
            continue
        sent = image_bytes(images, image_name)
        got = read(os.path.join(results, case, "received.syx"))
        arrived = f"{len(got)} B" + (" identical" if got == sent else "")
        if action in ("unplug", "disappears"):
            arrived += f", then {result.get('after_bytes', '?')} B after replugging"
        if action in BUTTON_STEPS:
            arrived += "; button " + ", ".join(
                f"{step} {button_colour(result, step)}" for step, _, _ in BUTTON_STEPS[action])
        if "device_taken" in result:
            arrived += (f"; interface took {result.get('device_taken')}, dropped {result.get('device_dropped')}, "
                        f"stalled {result.get('device_stalled')}")
        note = ""
        if action in ("close", "unplug", "stall_close") and "action_at" in result:
            note = f", ended {ended_after(result, 'action_at'):.1f} s after the {action}"
        if action == "slow_finish" and got == sent:
            reads = arrivals(os.path.join(results, case, "received.log"))
            held = pauses_after_holds(reads, sent, SLOW_MIN_GAP_S)[1]
            note = f", {len(held)} pauses cut short by holds" + (": " + ", ".join(held) if held else "")
        if action == "rebind" and "port_back_at" in result:
            note = (f", port {result.get('port')} away {seconds(result, 'rebind_at', 'port_back_at') * 1000:.0f} ms, "
                    f"back at {result.get('port_replugged')}")
        print(f"| {case} | {len(sent)} B | {arrived} | {result.get('status')}{note} | "
              f"{overruns(results, case)} | {len(lost_clicks(results, case))} | "
              f"{seconds(result, 'started', 'ended'):.1f} s |")


def main(argv):
    if len(argv) == 3 and argv[1] == "images":
        os.makedirs(argv[2], exist_ok=True)
        for name, data in IMAGES.items():
            with open(os.path.join(argv[2], name), "wb") as f:
                f.write(data)
        return 0
    if len(argv) == 5 and argv[1] == "check":
        faults = check(argv[2], argv[3], argv[4])
        for fault in faults:
            print(f"{argv[4]}: {fault}")
        if not faults:
            print(f"{argv[4]}: passed")
        return 1 if faults else 0
    if len(argv) == 4 and argv[1] == "table":
        table(argv[2], argv[3])
        return 0
    if len(argv) == 4 and argv[1] == "measure":
        print_measure(argv[2], argv[3])
        return 0
    if len(argv) == 2 and argv[1] == "colour-lead":
        print(COLOUR_LEAD)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
