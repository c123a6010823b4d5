# The end-to-end harness: a private X server, session bus and tray watcher for the real program.
add_executable(quotelark-e2e-grab ScreenGrab.cpp)
set_target_properties(quotelark-e2e-grab PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(quotelark-e2e-grab PRIVATE Qt6::Gui)

add_library(quotelark_e2e_harness STATIC
    DesktopSession.cpp
    StatusNotifierWatcher.cpp)
target_include_directories(quotelark_e2e_harness PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(quotelark_e2e_harness PUBLIC Qt6::Core Qt6::Gui Qt6::Network Qt6::DBus)
target_compile_definitions(quotelark_e2e_harness PRIVATE
    QUOTELARK_E2E_GRAB="$<TARGET_FILE:quotelark-e2e-grab>")
add_dependencies(quotelark_e2e_harness quotelark-e2e-grab)

add_executable(quotelark-e2e-trayprobe TrayProbe.cpp)
set_target_properties(quotelark-e2e-trayprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(quotelark-e2e-trayprobe PRIVATE Qt6::Widgets)

quotelark_test(e2e_harness_test SOURCES HarnessTest.cpp LIBS quotelark_e2e_harness)
target_compile_definitions(e2e_harness_test PRIVATE
    QUOTELARK_E2E_PROBE="$<TARGET_FILE:quotelark-e2e-trayprobe>")
add_dependencies(e2e_harness_test quotelark-e2e-trayprobe)

# The program's icons, their menu on the screen and Exit, against the local quote server.
if(TARGET quotelark-quoteserver)
    quotelark_test(e2e_share_icons_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShareIconsEndToEndTest.cpp
        LIBS quotelark_e2e_harness)
    add_dependencies(e2e_share_icons_test quotelark quotelark-quoteserver quotelark_resources)
endif()
# A notification service of its own on the private bus, which records what it is sent.
target_sources(quotelark_e2e_harness PRIVATE ${CMAKE_CURRENT_LIST_DIR}/NotificationService.cpp)
