# The system half of the Qt platform layer: transfer, connection state, clock, locale,
# settings, process, ticker and shell.
target_sources(quotelark_qt PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QtTransfer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtConnectionState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtClock.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtLocale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSettingsSource.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtProcess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtTicker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtShell.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtDiagnostics.cpp)
