# The tray icons and the main controller.
quotelark_test(controller_tests SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TrayIconsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainControllerTest.cpp)
