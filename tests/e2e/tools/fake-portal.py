"""A stand-in for the desktop's settings portal, for the tests: answers Read
for org.freedesktop.appearance color-scheme (wrapped in one variant more, as
older portals do) and, for each number read on standard input, takes it as
the new value and sends SettingChanged.

    python3 tests/e2e/tools/fake-portal.py INITIAL_VALUE
"""
import sys

import gi

gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib  # noqa: E402

PATH = '/org/freedesktop/portal/desktop'
IFACE = 'org.freedesktop.portal.Settings'
XML = f'''<node><interface name="{IFACE}">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>'''

value = int(sys.argv[1])
bus = None


def on_call(conn, sender, path, iface, method, params, invocation):
    ns, key = params.unpack()
    if (ns, key) == ('org.freedesktop.appearance', 'color-scheme'):
        invocation.return_value(GLib.Variant('(v)', (GLib.Variant('v', GLib.Variant('u', value)),)))
    else:
        invocation.return_dbus_error('org.freedesktop.portal.Error.NotFound', 'no such setting')


def on_bus(conn, name):
    global bus
    bus = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    conn.register_object(PATH, info, on_call, None, None)


def on_name(conn, name):
    print('ready', flush=True)


def on_input(source, condition):
    global value
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    value = int(line)
    bus.emit_signal(None, PATH, IFACE, 'SettingChanged',
                    GLib.Variant('(ssv)', ('org.freedesktop.appearance', 'color-scheme', GLib.Variant('u', value))))
    bus.flush_sync(None)
    return True


Gio.bus_own_name(Gio.BusType.SESSION, 'org.freedesktop.portal.Desktop', Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, lambda *a: sys.exit('could not own the portal name'))
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
loop = GLib.MainLoop()
loop.run()
