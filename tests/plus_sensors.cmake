# Second-generation oil-in-water and turbidity sensors and their wiper page.
mt_add_test(test_plus_values SOURCES unit/test_plus_values.cpp LIBS mtcore)
mt_add_test(test_qj_oil2 SOURCES e2e/test_qj_oil2.cpp e2e/test_plus_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_turbidity2 SOURCES e2e/test_turbidity2.cpp e2e/test_plus_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
