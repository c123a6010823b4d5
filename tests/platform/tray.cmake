# The notification area and the pop-up menu through Qt.
quotelark_test(platform_tray_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtTrayHostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_main.cpp)
