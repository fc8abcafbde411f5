mt_add_test(test_frames_on_line SOURCES e2e/test_frames_on_line.cpp support/app_fixture.cpp LIBS mtgui mtsim)
