# Test values, the document layer and PDFs made by a real LibreOffice.
mt_add_test(test_test_values SOURCES unit/test_test_values.cpp LIBS mtcore)
mt_add_test(test_document_fields SOURCES docs/test_document_fields.cpp LIBS mtcore)
mt_add_test(test_docx_fill SOURCES docs/test_docx_fill.cpp docs/docx_builder.h LIBS mtcore Qt6::Gui)
mt_add_test(test_pdf_documents SOURCES docs/test_pdf_documents.cpp docs/document_templates.h LIBS mtgui TIMEOUT 900)

# Time per PDF, converter start and filling; run by hand, not by ctest.
add_executable(docs_bench bench/docs_bench.cpp docs/docx_builder.h)
target_link_libraries(docs_bench PRIVATE mtgui Qt6::Test GTest::gtest)
target_include_directories(docs_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
