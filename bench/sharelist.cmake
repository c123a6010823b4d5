# Loading the share list against one plain read of the same file.
quotelark_bench(sharelist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ShareListBench.cpp
    LIBS quotelark_qt)
