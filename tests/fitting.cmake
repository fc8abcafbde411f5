# Fitting workbench, coefficient sequencer and the settings files read at start.
mt_add_test(test_fitting_workbench SOURCES unit/test_fitting_workbench.cpp LIBS mtcore)
mt_add_test(test_fitting_page SOURCES gui/test_fitting_page.cpp support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_coefficients_e2e SOURCES e2e/test_coefficients_e2e.cpp support/app_fixture.cpp LIBS mtgui mtsim)
