# Oil-in-water sensor and the sensor production-page families.
mt_add_test(test_sensor_values SOURCES unit/test_sensor_values.cpp LIBS mtcore)
mt_add_test(test_qj_oil_pages SOURCES e2e/test_qj_oil_pages.cpp e2e/test_qj_oil_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_qj_oil_writes SOURCES e2e/test_qj_oil_writes.cpp e2e/test_qj_oil_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
