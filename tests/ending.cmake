# SIGTERM, SIGINT and SIGHUP take the program's own close path: child processes
# of the test, the program itself and real LibreOffice.
mt_add_test(test_end_signals SOURCES gui/test_end_signals.cpp e2e/test_lf_production_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim GUI TIMEOUT 900)
# When a process counts as ended (threads that outlive the first one).
mt_add_test(test_processes SOURCES unit/test_processes.cpp LIBS mtcore)
