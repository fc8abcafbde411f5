# Conductivity production: the production page, resistor switching, the head
# test, the calibration and the customer test loop.
mt_add_test(test_lf_production SOURCES unit/test_lf_production.cpp LIBS mtcore)
mt_add_test(test_lf_production_page SOURCES e2e/test_lf_production_page.cpp e2e/test_lf_production_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_lf_runs SOURCES e2e/test_lf_runs.cpp e2e/test_lf_production_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_lf_wizard SOURCES e2e/test_lf_wizard.cpp e2e/test_lf_production_fixture.h
  gui/protocol_window_fixture.h support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_lf_run_lock SOURCES e2e/test_lf_run_lock.cpp e2e/test_lf_production_fixture.h
  gui/protocol_window_fixture.h support/app_fixture.cpp LIBS mtgui mtsim)
