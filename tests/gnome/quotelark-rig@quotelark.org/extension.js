// SPDX-License-Identifier: GPL-3.0-or-later
/* The GNOME desktop test's eyes and hands, for the test rig only: on the session bus, at
 * org.gnome.Shell /org/quotelark/Rig, it tells what the top bar shows (the buttons of the
 * status area, each with its icons and texts, as placed on the screen) and what the open menu
 * shows, and moves and clicks a pointer of its own through the compositor's input stack, as a
 * user's mouse would. It reads only what the shell draws, never the items on the bus. */
const { Clutter, Gio, GLib, Meta, Shell, St } = imports.gi;
const Main = imports.ui.main;

const kInterface = `<node><interface name="org.quotelark.Rig">
  <method name="Ready"><arg type="b" direction="out"/></method>
  <method name="TopBar"><arg type="s" direction="out"/></method>
  <method name="OpenMenu"><arg type="s" direction="out"/></method>
  <method name="X11Environment"><arg type="s" direction="out"/></method>
  <method name="Windows"><arg type="s" direction="out"/></method>
  <method name="Colour">
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="s" direction="out"/>
  </method>
  <method name="Move"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Click">
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="in"/>
  </method>
</interface></node>`;

function box(actor) {
    const extents = actor.get_transformed_extents();
    return {
        x: Math.round(extents.origin.x), y: Math.round(extents.origin.y),
        w: Math.round(extents.size.width), h: Math.round(extents.size.height),
    };
}

// Every shown actor of a kind below (and including) an actor, in drawing order.
function shown(actor, kind, found = []) {
    if (!actor.visible)
        return found;
    if (actor instanceof kind)
        found.push(actor);
    for (const child of actor.get_children())
        shown(child, kind, found);
    return found;
}

// An icon counts as drawn when it is on the stage with a picture and a size.
function iconDrawn(icon) {
    const { w, h } = box(icon);
    return icon.mapped && w > 0 && h > 0 &&
        (icon.gicon !== null || icon.get_n_children() > 0 || icon.content !== null);
}

class Rig {
    constructor() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    }

    // Whether the desktop is up as a user sees it after logging in: started, and the overview
    // that GNOME shows at the start closed (as Escape would).
    Ready() {
        if (Main.layoutManager._startingUp)
            return false;
        if (Main.overview.visible && !Main.overview.animationInProgress)
            Main.overview.hide();
        return !Main.overview.visible;
    }

    // The status area's buttons, left to right: the name the panel keeps it under, where it
    // lies, whether it is on the screen, its icons (drawn or not) and its texts.
    TopBar() {
        const buttons = Object.entries(Main.panel.statusArea)
            .filter(([, button]) => button)
            .map(([name, button]) => ({
                name,
                ...box(button),
                mapped: button.mapped,
                icons: shown(button, St.Icon).map(iconDrawn),
                texts: shown(button, St.Label).map(label => label.text).filter(t => t),
            }))
            .sort((a, b) => a.x - b.x);
        return JSON.stringify(buttons);
    }

    // The open menu of the top bar, or null: the texts of the button it opened from, and each
    // entry's text, where it lies, whether it can be chosen.
    OpenMenu() {
        const menu = Main.panel.menuManager.activeMenu;
        if (!menu || !menu.isOpen)
            return 'null';
        // Still sliding in: its entries are not yet where they will be.
        const frame = menu._boxPointer ?? menu.actor;
        if (['opacity', 'translation-x', 'translation-y'].some(p => frame.get_transition(p)))
            return 'null';
        const entries = menu._getMenuItems()
            .filter(item => item.visible && item.mapped)
            .map(item => ({
                text: shown(item, St.Label).map(label => label.text).filter(t => t).join(' '),
                sensitive: item.reactive,
                ...box(item),
            }));
        const source = menu.sourceActor
            ? shown(menu.sourceActor, St.Label).map(label => label.text).filter(t => t).join(' ')
            : '';
        return JSON.stringify({ source, entries });
    }

    // Where XWayland's clients connect: DISPLAY and XAUTHORITY as the shell set them, for env
    // ("DISPLAY=:0 XAUTHORITY=/run/...").
    X11Environment() {
        return ['DISPLAY', 'XAUTHORITY'].map(name => `${name}=${GLib.getenv(name) ?? ''}`).join(' ');
    }

    // The windows the compositor manages: title, class, whether through XWayland, where, and
    // whether its actor is on the stage (shown, with a picture of the window).
    Windows() {
        const windows = global.get_window_actors()
            .filter(actor => actor.meta_window && !actor.meta_window.minimized)
            .map(actor => ({ actor, window: actor.meta_window }))
            .map(({ actor, window }) => ({
                title: window.get_title(),
                // How the shell's log names it ("0x600006" for a window through XWayland).
                description: window.get_description(),
                onStage: actor.mapped && actor.opacity > 0,
                wmClass: window.get_wm_class(),
                xwayland: window.get_client_type() === Meta.WindowClientType.X11,
                x: window.get_frame_rect().x,
                y: window.get_frame_rect().y,
                w: window.get_frame_rect().width,
                h: window.get_frame_rect().height,
            }));
        return JSON.stringify(windows);
    }

    // The colour the screen shows at a place, as "r g b": what the compositor has drawn there.
    ColourAsync([x, y], invocation) {
        new Shell.Screenshot().pick_color(x, y, (screenshot, result) => {
            try {
                const [, colour] = screenshot.pick_color_finish(result);
                invocation.return_value(new GLib.Variant('(s)',
                    [`${colour.red} ${colour.green} ${colour.blue}`]));
            } catch (e) {
                invocation.return_dbus_error('org.quotelark.Rig.Error', `${e}`);
            }
        });
    }

    Move(x, y) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    }

    // A press and a release of a button (1 left, 2 middle, 3 right) at a place.
    Click(x, y, button) {
        this.Move(x, y);
        this._pointer.notify_button(GLib.get_monotonic_time(), button,
            Clutter.ButtonState.PRESSED);
        this._pointer.notify_button(GLib.get_monotonic_time(), button,
            Clutter.ButtonState.RELEASED);
    }
}

class Extension {
    enable() {
        this._rig = new Rig();
        this._exported = Gio.DBusExportedObject.wrapJSObject(kInterface, this._rig);
        this._exported.export(Gio.DBus.session, '/org/quotelark/Rig');
    }

    disable() {
        this._exported.unexport();
        this._exported = null;
        this._rig = null;
    }
}

function init() {
    return new Extension();
}
