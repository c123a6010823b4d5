# The chart download belongs to the core (no Qt).
target_sources(quotelark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ChartDownload.cpp)
