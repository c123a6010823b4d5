# The tray icons, their menu and Exit end to end.
if(TARGET quotelark_e2e_harness)
    quotelark_test(e2e_tray_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/TrayEndToEndTest.cpp
        LIBS quotelark_e2e_harness)
    add_dependencies(e2e_tray_test quotelark)
endif()
