// quotelark-rig-pointer: a pointer for a headless wlroots compositor, through the virtual-pointer
// protocol. Arguments: the output's width and height, then steps run in order on one pointer:
//   move X Y       the pointer to X, Y (absolute, in the output's pixels)
//   down BUTTON    press a button (left, right or middle)
//   up BUTTON      release it
//   click BUTTON   press and release it
//   wait MS        wait this many milliseconds (a step the compositor and clients see apart)
// Each step reaches the compositor before the next one starts.
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

uint32_t Now() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Button(const std::string& name, uint32_t& code) {
    if (name == "left")
        code = BTN_LEFT;
    else if (name == "right")
        code = BTN_RIGHT;
    else if (name == "middle")
        code = BTN_MIDDLE;
    else
        return false;
    return true;
}

int Usage(const char* self) {
    std::fprintf(
        stderr, "usage: %s WIDTH HEIGHT [move X Y | down B | up B | click B | wait MS]...\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage(argv[0]);
    const uint32_t width = static_cast<uint32_t>(std::atoi(argv[1]));
    const uint32_t height = static_cast<uint32_t>(std::atoi(argv[2]));
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no Wayland display\n", argv[0]);
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "%s: the compositor offers no virtual pointer\n", argv[0]);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    wl_display_roundtrip(display);

    for (int i = 3; i < argc; ++i) {
        const std::string step = argv[i];
        uint32_t code = 0;
        if (step == "move" && i + 2 < argc) {
            zwlr_virtual_pointer_v1_motion_absolute(
                pointer, Now(), static_cast<uint32_t>(std::atoi(argv[i + 1])),
                static_cast<uint32_t>(std::atoi(argv[i + 2])), width, height);
            i += 2;
        } else if ((step == "down" || step == "up" || step == "click") && i + 1 < argc &&
                   Button(argv[i + 1], code)) {
            if (step != "up")
                zwlr_virtual_pointer_v1_button(pointer, Now(), code,
                                               WL_POINTER_BUTTON_STATE_PRESSED);
            if (step == "click") {
                zwlr_virtual_pointer_v1_frame(pointer);
                wl_display_roundtrip(display);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (step != "down")
                zwlr_virtual_pointer_v1_button(pointer, Now(), code,
                                               WL_POINTER_BUTTON_STATE_RELEASED);
            i += 1;
        } else if (step == "wait" && i + 1 < argc) {
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[i + 1])));
            i += 1;
            continue;
        } else {
            return Usage(argv[0]);
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
