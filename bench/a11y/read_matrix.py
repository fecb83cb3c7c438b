#!/usr/bin/python3
"""Reads the running console's matrix window as a screen reader does,
through the accessibility bus (pyatspi), and sets a cell through it.

    bench/a11y/session.sh --model cb12 -- bench/a11y/read_matrix.py

Starts `mixquill --matrix` from $CORALBEAM_BIN, finds the table on the bus,
prints its size, its column and row headers and a few cells with their
names and values, sets the cell "IN A3 to Analog Out 5" to -20 dB through
the Value interface and reads the interface's gain back with coralctl.
Exit status 0 when the table has a header for every row and column, every
cell has a name and the value reached the interface."""
import os
import subprocess
import sys
import time

import pyatspi

BIN = os.environ["CORALBEAM_BIN"]


def find_app(pid, timeout=20.0):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.5)
    return None


def find_table(node):
    if node.getRoleName() == "table":
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            found = find_table(child)
            if found is not None:
                return found
    return None


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    console = subprocess.Popen([os.path.join(BIN, "mixquill"), "--matrix"], env=env)
    try:
        app = find_app(console.pid)
        if app is None:
            print("the console did not appear on the accessibility bus")
            return 1
        table = None
        end = time.time() + 20
        while table is None and time.time() < end:
            table = find_table(app)
            time.sleep(0.5)
        if table is None:
            print("no table on the bus")
            return 1
        t = table.queryTable()
        print(f"table {table.name!r}: {t.nRows} rows, {t.nColumns} columns")
        columns = [t.getColumnHeader(c) for c in range(t.nColumns)]
        rows = [t.getRowHeader(r) for r in range(t.nRows)]
        print("column headers:", [h.name if h else None for h in columns])
        print("row headers:", [h.name if h else None for h in rows])
        unnamed = 0
        target = None
        for r in range(t.nRows):
            for c in range(t.nColumns):
                cell = t.getAccessibleAt(r, c)
                if cell is None or not cell.name:
                    unnamed += 1
                    continue
                if cell.name == "IN A3 to Analog Out 5":
                    target = cell
                if r in (0, 2) and c < 6 or r == t.nRows - 1 and c < 2:
                    value = value_of(cell)
                    shown = "" if value is None else f" value {value:g}"
                    print(f"  {r:2} {c:2} {cell.getRoleName():6} {cell.name!r}{shown}")
        missing = sum(h is None for h in columns + rows)
        print(f"{t.nRows * t.nColumns} cells, {unnamed} without a name, {missing} headers missing")
        if target is None:
            print("no cell 'IN A3 to Analog Out 5'")
            return 1
        print("setting 'IN A3 to Analog Out 5' to -20 through the Value interface")
        target.queryValue().currentValue = -20.0
        time.sleep(0.5)
        print(f"it now reads {value_of(target):g}")
        got = subprocess.run([os.path.join(BIN, "coralctl"), "--db", "get", "monitor-gain", "2", "4"],
                             capture_output=True, text=True).stdout.strip()
        print(f"the interface's monitor gain of input 2 on bus 4: {got}")
        return 0 if unnamed == 0 and missing == 0 and got.startswith("-20") else 1
    finally:
        console.terminate()
        console.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
