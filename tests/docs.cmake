# Test values, the document layer and PDFs made by a real LibreOffice.
mt_add_test(test_test_values SOURCES unit/test_test_values.cpp LIBS mtcore)
mt_add_test(test_docx_fill SOURCES docs/test_docx_fill.cpp docs/docx_builder.h LIBS mtcore Qt6::Gui)
mt_add_test(test_pdf_documents SOURCES docs/test_pdf_documents.cpp docs/docx_builder.h LIBS mtgui TIMEOUT 900)
