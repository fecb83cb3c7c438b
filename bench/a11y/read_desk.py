#!/usr/bin/python3
"""Reads the running console's desk as a screen reader does, through the
accessibility bus (pyatspi), and sets a fader through it.

    bench/a11y/session.sh [--model cb8|cb12] -- bench/a11y/read_desk.py

Starts mixquill from $CORALBEAM_BIN, waits for it on the bus, prints every
slider, button, tab, indicator and level bar with its role, name and value,
counts those without a name, sets the first input fader to -20 dB through
the Value interface and reads the interface's gain back with coralctl.
Exit status 0 when every control has a name and the fader reached the
interface."""
import os
import subprocess
import sys
import time

import pyatspi

BIN = os.environ["CORALBEAM_BIN"]
# The desk's controls as a screen reader names their roles; "filler" is
# what an unnamed bitmap widget shows as.
ROLES = {"slider", "push button", "toggle button", "check box", "page tab", "page tab list",
         "progress bar", "level bar", "led", "indicator", "filler"}


def find_app(pid, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.5)
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def value_of(node):
    try:
        v = node.queryValue()
        return v.currentValue
    except NotImplementedError:
        return None


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    console = subprocess.Popen([os.path.join(BIN, "mixquill")], env=env)
    try:
        app = find_app(console.pid)
        if app is None:
            print("the console did not appear on the accessibility bus")
            return 1
        time.sleep(1.0)
        controls, unnamed, fader = 0, 0, None
        for node, depth in walk(app):
            role = node.getRoleName()
            # The controls, and whatever else carries a name but a label's.
            if role not in ROLES and (not node.name or role == "label"):
                continue
            controls += 1
            name = node.name
            states = node.getState()
            checked = " checked" if states.contains(pyatspi.STATE_CHECKED) else ""
            value = value_of(node)
            shown = "" if value is None else f" value {value:g}"
            print(f"{role:14} {name!r}{shown}{checked}")
            if not name:
                unnamed += 1
            if fader is None and role == "slider" and name.endswith(", gain"):
                fader = node
        print(f"{controls} controls, {unnamed} without a name")
        if fader is None:
            print("no input fader found")
            return 1
        print(f"setting {fader.name!r} to -20 through the Value interface")
        fader.queryValue().currentValue = -20.0
        time.sleep(0.5)
        print(f"it now reads {value_of(fader):g}")
        got = subprocess.run([os.path.join(BIN, "coralctl"), "--db", "get", "monitor-gain", "0", "0"],
                             capture_output=True, text=True).stdout.strip()
        print(f"the interface's monitor gain of input 0 on bus 0: {got}")
        return 0 if unnamed == 0 and got.startswith("-20") else 1
    finally:
        console.terminate()
        console.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
