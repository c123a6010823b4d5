# The refresh tick and the price cut, each beside its baseline.
quotelark_bench(quotes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuotesBench.cpp)

# The load of twenty shares from the local quote server, beside forty plain requests.
if(TARGET quoteserver_lib)
    quotelark_bench(load_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadBench.cpp
        LIBS quotelark_qt quoteserver_lib)
endif()
