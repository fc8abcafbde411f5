mt_add_test(test_localisation SOURCES unit/test_localisation.cpp LIBS mtplatform Qt6::Test)
