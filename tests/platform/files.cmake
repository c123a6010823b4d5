# Files, the single-instance lock, message boxes and the program's folders, on the real system.
quotelark_test(platform_files_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtFileSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtInstanceLockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtPathsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/files_main.cpp)
