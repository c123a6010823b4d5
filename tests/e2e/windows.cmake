# A gallery of the windows on a real X display: pictures for a person to look at, in
# <build>/gallery.
add_executable(quotelark-window-gallery WindowGallery.cpp)
set_target_properties(quotelark-window-gallery PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(quotelark-window-gallery PRIVATE quotelark_qt quotelark_fakes)
add_test(NAME window_gallery
    COMMAND xvfb-run -a -s "-screen 0 1280x800x24"
        $<TARGET_FILE:quotelark-window-gallery> ${CMAKE_BINARY_DIR}/gallery
        ${QUOTELARK_BIN_DIR}/splash.jpg)
# The gallery only takes pictures; its windows are leak-checked by their own tests. Under the
# sanitizers, the leak check at its exit now and then crashes in the checker itself while the X
# connection's threads wind down, so it is left out here.
set_tests_properties(window_gallery PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
