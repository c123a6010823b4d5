# The tray icons and the main controller.
target_sources(quotelark_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/TrayIcons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainController.cpp)
