# The chart window and the full-size viewer (Qt); their rules belong to the core.
target_sources(quotelark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ChartRules.cpp)
target_sources(quotelark_qt PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FormLook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmViewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frmChart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChartWindowQt.cpp)
