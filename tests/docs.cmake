# Test values, the document layer and PDFs made by a real LibreOffice.
mt_add_test(test_test_values SOURCES unit/test_test_values.cpp LIBS mtcore)
