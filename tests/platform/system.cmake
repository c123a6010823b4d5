# The system half of the Qt platform layer, on the real system (the network only on 127.0.0.1).
quotelark_test(platform_system_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/QtTransferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtConnectionStateTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSystemTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_main.cpp)
quotelark_test(wire_url_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/WireUrlTest.cpp)

# The icon files and the splash picture, and the icon file writer that makes them.
quotelark_test(resources_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IcoFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResourcesTest.cpp
    LIBS quotelark_icofile)
add_dependencies(resources_tests quotelark_resources)

# A body far beyond the cap, sent at loopback speed, ends the request with peak resident memory
# below 64 MB; the transfer runs in a child process of the test program.
quotelark_test(transfer_memory_tests QT SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TransferMemoryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_probe_main.cpp)
