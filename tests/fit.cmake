mt_add_test(test_fitting_math SOURCES unit/test_fitting_math.cpp LIBS mtcore)
mt_add_test(test_inifile SOURCES unit/test_inifile.cpp LIBS mtcore)
