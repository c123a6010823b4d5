# The refresh cycle.
quotelark_test(scheduler_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/RefreshSchedulerTest.cpp)
