# The analysis modules, their shared production page and the serial/date writes.
mt_add_test(test_modules SOURCES e2e/test_modules.cpp e2e/test_module_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_module_production SOURCES e2e/test_module_production.cpp e2e/test_module_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_o2_calibration SOURCES unit/test_o2_calibration.cpp LIBS mtcore)
mt_add_test(test_o2_module SOURCES e2e/test_o2_module.cpp e2e/test_module_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_input_modules SOURCES e2e/test_input_modules.cpp e2e/test_module_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_output_modules SOURCES e2e/test_output_modules.cpp e2e/test_module_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_io_modules SOURCES e2e/test_io_modules.cpp e2e/test_module_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
