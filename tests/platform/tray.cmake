# The notification area and the pop-up menu through Qt.
find_package(Qt6 REQUIRED COMPONENTS Test)
quotelark_test(platform_tray_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtTrayHostTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_main.cpp
    LIBS Qt6::Test)
