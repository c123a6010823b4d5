# The refresh tick and the price cut, each beside its baseline.
quotelark_bench(quotes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/QuotesBench.cpp)

# The load of twenty shares from the local quote server, beside forty plain requests.
if(TARGET quoteserver_lib)
    quotelark_bench(load_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/LoadBench.cpp
        LIBS quotelark_qt quoteserver_lib)
endif()

# Resident memory with twenty shares, beside a bare Qt program with twenty tray icons.
if(TARGET quotelark_e2e_harness AND TARGET quotelark-e2e-trayprobe)
    quotelark_bench(memory_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MemoryBench.cpp
        LIBS quotelark_e2e_harness)
    target_compile_definitions(memory_bench PRIVATE
        QUOTELARK_BIN_DIR="${QUOTELARK_BIN_DIR}"
        QUOTELARK_E2E_PROBE="$<TARGET_FILE:quotelark-e2e-trayprobe>")
    add_dependencies(memory_bench quotelark quotelark-quoteserver quotelark-e2e-trayprobe
        quotelark_resources)
endif()

# The quote server's live mode: cached pages beside the simulated server, and the upstream calls
# of a hundred clients asking for the same twenty shares.
if(TARGET quoteserver_lib)
    quotelark_bench(gateway_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/GatewayBench.cpp
        LIBS quoteserver_lib)
    target_include_directories(gateway_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/fakes)
endif()
