# The program's start-up sequence.
quotelark_test(startup_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartApplicationTest.cpp)
