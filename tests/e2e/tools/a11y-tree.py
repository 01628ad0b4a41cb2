#!/usr/bin/python3
# Prints, as JSON, the accessibility tree of the running application whose
# process id is given: one record per node with its role, name, description
# and depth, read over AT-SPI the way a screen reader reads it.
import json
import sys
import time

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402

pid = int(sys.argv[1])
timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0


def apps():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None:
            yield app


def walk(node, depth, out, limit=4000):
    if node is None or len(out) >= limit:
        return
    try:
        role = node.get_role_name()
        name = node.get_name() or ''
        desc = node.get_description() or ''
        count = node.get_child_count()
        pid_of = node.get_process_id()
    except Exception:  # a node that went away while we read it
        return
    text = ''
    # Cells and paragraphs carry their words as text, not as a name.
    if role in ('column header', 'row header', 'table cell', 'label', 'heading', 'status bar', 'alert', 'notification'):
        try:
            text = Atspi.Text.get_text(node, 0, -1) or ''
        except Exception:
            text = ''
    out.append({'role': role, 'name': name, 'desc': desc, 'text': text, 'depth': depth, 'pid': pid_of})
    for i in range(count):
        try:
            child = node.get_child_at_index(i)
        except Exception:
            continue
        walk(child, depth + 1, out, limit)


# The web content lives in the web process, a child of the program; its
# nodes hang below the program's window, so the program is the root to find.
deadline = time.time() + timeout
while True:
    found = [a for a in apps() if a.get_process_id() == pid]
    nodes = []
    for a in found:
        walk(a, 0, nodes)
    # The page is there once its push buttons are.
    if sum(1 for n in nodes if n['role'] in ('push button', 'button')) >= 5 or time.time() > deadline:
        break
    time.sleep(0.5)

json.dump({'apps': [a.get_name() for a in apps()], 'nodes': nodes}, sys.stdout, ensure_ascii=False)
