# The test-protocol window, its dialogs and its openers.
mt_add_test(test_protocol_window SOURCES gui/test_protocol_window.cpp gui/protocol_window_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_protocol_openers SOURCES gui/test_protocol_openers.cpp gui/protocol_window_fixture.h
  e2e/test_lf_production_fixture.h support/app_fixture.cpp LIBS mtgui mtsim)
