# Device settings files through the "Configuration" menu.
mt_add_test(test_settings_files SOURCES e2e/test_settings_files.cpp e2e/test_settings_files_modules.cpp
  e2e/settings_menu.h e2e/test_turbidity_fixture.h e2e/test_qj_oil_fixture.h e2e/test_module_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
