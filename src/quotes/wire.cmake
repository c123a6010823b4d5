# The wire form of request addresses.
target_sources(quotelark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WireUrl.cpp)
