# The refresh tick and the price cut, each beside its baseline.
quotelark_bench(quotes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuotesBench.cpp)
