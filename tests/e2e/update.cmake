# The share update end to end, against the local quote server.
if(TARGET quotelark_e2e_harness AND TARGET quoteserver_lib)
    quotelark_test(e2e_update_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/UpdateTest.cpp
        LIBS quotelark_e2e_harness quoteserver_lib)
    add_dependencies(e2e_update_test quotelark quotelark-quoteserver)
endif()
if(TARGET e2e_update_test AND TARGET quotelark_resources)
    add_dependencies(e2e_update_test quotelark_resources)
endif()

# Live prices end to end: the program against the quote server in live mode, against a fake of
# the public sources.
if(TARGET quotelark_e2e_harness AND TARGET quoteserver_lib)
    quotelark_test(e2e_live_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveUpdateTest.cpp
        LIBS quotelark_e2e_harness quoteserver_lib)
    add_dependencies(e2e_live_test quotelark quotelark-quoteserver)
    if(TARGET quotelark_resources)
        add_dependencies(e2e_live_test quotelark_resources)
    endif()
endif()
