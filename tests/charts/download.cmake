# The chart download.
quotelark_test(chart_download_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/ChartDownloadTest.cpp)
