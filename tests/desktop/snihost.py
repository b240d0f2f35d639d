"""A stand-in for a desktop that draws tray icons and their menus itself
(KDE, XFCE, GNOME with the indicator extension): it owns the status
notifier watcher's name on the session bus, says a host is registered,
and clicks an entry of a registered icon's menu when told.
    snihost.py   (prints "ready" once it owns the name; then reads lines:
                  "click <label>" clicks the first entry with that label
                  and prints "clicked" or "no <label>")
"""

import sys
import threading

from gi.repository import Gio, GLib

WATCHER = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        name = parameters.unpack()[0]
        # An item may give its object path alone: it lives at the sender.
        items.append((sender, name) if name.startswith("/") else (name, "/StatusNotifierItem"))
    invocation.return_value(None)


def on_get(connection, sender, path, interface, prop):
    if prop == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if prop == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return GLib.Variant("as", ["%s%s" % item for item in items])


def entries(layout):
    """(id, label) of every entry of a menu layout, depth first."""
    ident, props, children = layout
    yield ident, props.get("label", "").replace("&", "")
    for child in children:
        yield from entries(child.unpack() if isinstance(child, GLib.Variant) else child)


def click(bus, label):
    for service, path in items:
        menu = bus.call_sync(service, path, "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")),
                             GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        layout = bus.call_sync(service, menu, "com.canonical.dbusmenu", "GetLayout",
                               GLib.Variant("(iias)", (0, -1, [])), None, Gio.DBusCallFlags.NONE, 5000,
                               None).unpack()[1]
        for ident, text in entries(layout):
            if text == label:
                # As a panel does: the click is sent, not waited for.
                bus.call(service, menu, "com.canonical.dbusmenu", "Event",
                         GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)), None,
                         Gio.DBusCallFlags.NO_AUTO_START, 5000, None, None, None)
                bus.flush_sync(None)
                return True
    return False


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_get, None)
    loop = GLib.MainLoop()
    owned = threading.Event()
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: owned.set(), lambda *a: loop.quit())

    def commands():
        owned.wait()
        print("ready", flush=True)
        for line in sys.stdin:
            word, _, label = line.strip().partition(" ")
            if word == "click":
                done = threading.Event()
                result = []

                def act():
                    try:
                        result.append(click(bus, label))
                    except GLib.Error as error:
                        result.append(error.message)
                    done.set()
                    return False
                GLib.idle_add(act)
                done.wait()
                print("clicked" if result[0] is True else "no %s (%s)" % (label, result[0]), flush=True)
            elif word == "items":
                print(len(items), flush=True)
        GLib.idle_add(loop.quit)

    threading.Thread(target=commands, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()
