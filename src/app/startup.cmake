# The program's start-up sequence.
target_sources(quotelark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/StartApplication.cpp)
