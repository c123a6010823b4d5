// SPDX-License-Identifier: GPL-3.0-or-later
// quotelark-rig-pointer: a pointer for a headless wlroots compositor, through the virtual-pointer
// protocol. Arguments: the output's width and height, then steps run in order on one pointer:
//   move X Y       the pointer to X, Y (absolute, in the output's pixels)
//   down BUTTON    press a button (left, right or middle)
//   up BUTTON      release it
//   click BUTTON   press and release it
//   wait MS        wait this many milliseconds (a step the compositor and clients see apart)
// Each step reaches the compositor before the next one starts. With "-" as the only step, the
// steps come from standard input a line at a time, all on one device, and each line is answered
// with "done" once its steps have reached the compositor ("failed" for a line it cannot read).
// (Each run of the program is a new pointer device, and the last one going away takes the
// pointer from the seat: clients hear that the pointer left their windows.)
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Runs the steps in order on the pointer; false on a step it does not know.
bool RunSteps(wl_display* display, zwlr_virtual_pointer_v1* pointer, uint32_t width,
              uint32_t height, const std::vector<std::string>& steps) {
    const std::size_t count = steps.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& step = steps[i];
        uint32_t code = 0;
        if (step == "move" && i + 2 < count) {
            zwlr_virtual_pointer_v1_motion_absolute(
                pointer, Now(), static_cast<uint32_t>(std::atoi(steps[i + 1].c_str())),
                static_cast<uint32_t>(std::atoi(steps[i + 2].c_str())), width, height);
            i += 2;
        } else if ((step == "down" || step == "up" || step == "click") && i + 1 < count &&
                   Button(steps[i + 1], code)) {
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
        } else if (step == "wait" && i + 1 < count) {
            wl_display_roundtrip(display);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(steps[i + 1].c_str())));
            i += 1;
            continue;
        } else {
            return false;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_roundtrip(display);
    }
    return true;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s WIDTH HEIGHT [move X Y | down B | up B | click B | wait MS]... | -\n",
                 self);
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

    if (argc == 4 && std::strcmp(argv[3], "-") == 0) {
        // One device for the whole session: a line of steps at a time, each answered with
        // "done" (or "failed") once it has reached the compositor.
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::vector<std::string> steps{std::istream_iterator<std::string>(words), {}};
            const bool ok = RunSteps(display, pointer, width, height, steps);
            std::printf(ok ? "done\n" : "failed\n");
            std::fflush(stdout);
        }
    } else if (!RunSteps(display, pointer, width, height,
                         std::vector<std::string>(argv + 3, argv + argc))) {
        return Usage(argv[0]);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
