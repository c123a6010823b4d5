# Files, the single-instance lock, message boxes and the program's folders.
target_sources(quotelark_qt PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QtFileSystem.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtInstanceLock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDialogs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtPaths.cpp)
