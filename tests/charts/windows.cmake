# The chart window, the full-size viewer and their rules.
quotelark_test(chart_windows_tests QT
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/widget_test_main.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ChartRulesTest.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ChartWindowTest.cpp)
