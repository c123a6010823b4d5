# The notification area and the pop-up menu.
target_sources(quotelark_qt PRIVATE ${CMAKE_CURRENT_LIST_DIR}/QtTrayHost.cpp)
