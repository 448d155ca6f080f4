#!/usr/bin/env python3
"""Reads the installer's window through the accessibility bus as a screen
reader does: finds its controls by role and name, checks their states, and
presses the main button through its action. Usage: atspi_probe.py TITLE
BUTTON_NAME. Exit 0 when all was found and the action was taken."""
import sys
import time

import pyatspi

title, button = sys.argv[1], sys.argv[2]


def find_frame():
    for _ in range(300):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for frame in app:
                if frame is not None and frame.name == title:
                    return frame
        time.sleep(0.1)
    return None


def walk(node, out):
    for child in node:
        if child is None:
            continue
        out.append(child)
        walk(child, out)
    return out


frame = find_frame()
if frame is None:
    print("FAILED: no frame named %r on the accessibility bus" % title)
    sys.exit(1)
items = []
for _ in range(300):
    items = walk(frame, [])
    if any(i.getRoleName() == "push button" and i.name == button for i in items):
        break
    time.sleep(0.1)
for i in items:
    states = i.getState()
    print("%s %r%s%s" % (i.getRoleName(), i.name,
                         " enabled" if states.contains(pyatspi.STATE_ENABLED) else "",
                         " checked" if states.contains(pyatspi.STATE_CHECKED) else ""))
expected = [("push button", button), ("check box", "Custom"), ("push button", "Close"),
            ("push button", "Minimize"), ("panel", title), ("text", "Install folder")]
missing = [e for e in expected if not any(i.getRoleName() == e[0] and i.name == e[1] for i in items)]
if missing:
    print("FAILED: not found: %r" % missing)
    sys.exit(1)
custom = next(i for i in items if i.getRoleName() == "check box" and i.name == "Custom")
if custom.getState().contains(pyatspi.STATE_CHECKED):
    print("FAILED: the Custom box is checked while the panel is closed")
    sys.exit(1)
main = next(i for i in items if i.getRoleName() == "push button" and i.name == button)
if not main.getState().contains(pyatspi.STATE_ENABLED):
    print("FAILED: the main button is not enabled")
    sys.exit(1)
action = main.queryAction()
names = [action.getName(k) for k in range(action.nActions)]
if "click" not in names:
    print("FAILED: the main button has no click action: %r" % names)
    sys.exit(1)
extents = main.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
print("main button extents in the window: %d,%d %dx%d" % (extents.x, extents.y, extents.width, extents.height))
action.doAction(names.index("click"))
print("PRESSED: %s" % button)
