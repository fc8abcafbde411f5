# Configuration reads that stall and start again, and the one reading state of the read toggles.
set(MT_SHARDS_test_reads 3)
mt_add_test(test_reads SOURCES e2e/test_reads.cpp e2e/test_plus_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
mt_add_test(test_module_reads SOURCES e2e/test_module_reads.cpp e2e/test_module_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
