# Every page readable in both languages, and the windows around them.
mt_add_test(test_layout SOURCES gui/test_layout.cpp support/layout_check.cpp support/app_fixture.cpp LIBS mtgui mtsim)
