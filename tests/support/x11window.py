#!/usr/bin/python3
"""Finds and closes the top-level X windows of one process, as a user's close button does.

Usage: x11window.py find PID TITLE     prints the ids of the process's windows with that title
       x11window.py close PID TITLE    asks each of them to close (WM_DELETE_WINDOW)
Exit status 0 when at least one window matched, 1 when none did.
"""
import sys

from Xlib import X, display, protocol


def _top_levels(dpy, net_pid, parent=None, depth=3):
    """The windows of the root and, under a window manager, those inside its frames (a
    frame, and a container in it, hold the program's window, which names its process)."""
    parent = parent or dpy.screen().root
    for window in parent.query_tree().children:
        try:
            if window.get_full_property(net_pid, X.AnyPropertyType) is not None:
                yield window
            elif depth > 1:
                yield from _top_levels(dpy, net_pid, window, depth - 1)
        except Exception:  # a window that went away while we looked
            continue


def windows_of(dpy, pid, title):
    net_pid = dpy.intern_atom('_NET_WM_PID')
    net_name = dpy.intern_atom('_NET_WM_NAME')
    utf8 = dpy.intern_atom('UTF8_STRING')
    found = []
    for window in _top_levels(dpy, net_pid):
        try:
            owner = window.get_full_property(net_pid, X.AnyPropertyType)
            if owner is None or owner.value[0] != pid:
                continue
            attributes = window.get_attributes()
            if attributes.map_state != X.IsViewable:
                continue
            name = window.get_full_property(net_name, utf8)
            text = name.value.decode('utf-8') if name is not None else window.get_wm_name()
            if text == title:
                found.append(window)
        except Exception:  # a window that went away while we looked
            continue
    return found


def main():
    command, pid, title = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    dpy = display.Display()
    found = windows_of(dpy, pid, title)
    if command == 'find':
        for window in found:
            print(window.id)
    if command == 'close':
        protocols = dpy.intern_atom('WM_PROTOCOLS')
        delete = dpy.intern_atom('WM_DELETE_WINDOW')
        for window in found:
            event = protocol.event.ClientMessage(
                window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            window.send_event(event)
        dpy.flush()
    return 0 if found else 1


if __name__ == '__main__':
    sys.exit(main())
