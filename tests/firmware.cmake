mt_add_test(test_firmware SOURCES e2e/test_firmware.cpp support/app_fixture.cpp LIBS mtgui mtsim)
target_link_libraries(test_firmware PRIVATE util)
