target_sources(quotelark_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RefreshScheduler.cpp)
