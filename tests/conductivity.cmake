# Conductivity sensor, the page handler families, the write-changes run, the
# measurement log and the settings files.
mt_add_test(test_lf_values SOURCES unit/test_lf_values.cpp LIBS mtcore)
mt_add_test(test_families SOURCES unit/test_families.cpp support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_lf_config SOURCES e2e/test_lf_config.cpp e2e/test_lf_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_lf_writes SOURCES e2e/test_lf_writes.cpp e2e/test_lf_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_lf_settings SOURCES e2e/test_lf_settings.cpp e2e/test_lf_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
