mt_add_test(test_records SOURCES unit/test_records.cpp LIBS mtcore)
