# The test-protocol window, its dialogs and its openers.
mt_add_test(test_protocol_window SOURCES gui/test_protocol_window.cpp gui/protocol_window_fixture.h
  support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_protocol_openers SOURCES gui/test_protocol_openers.cpp gui/protocol_window_fixture.h
  e2e/test_lf_production_fixture.h support/app_fixture.cpp LIBS mtgui mtsim)
# The writer's hand-over, beside the scratch server.
mt_add_test(test_db_protocol_window SOURCES db/test_db_protocol_window.cpp db/db_env.cpp support/app_fixture.cpp
  LIBS mtgui mtsim GUI)
set_tests_properties(test_db_protocol_window PROPERTIES RESOURCE_LOCK production_database)
# The coil test and the range change against a simulated conductivity sensor.
mt_add_test(test_coil_test SOURCES e2e/test_coil_test.cpp e2e/test_lf_fixture.h support/app_fixture.cpp
  LIBS mtgui mtsim)
# The document buttons driven through the window, with PDFs from a real LibreOffice.
mt_add_test(test_protocol_documents SOURCES gui/test_protocol_documents.cpp docs/document_templates.h
  e2e/test_lf_fixture.h support/app_fixture.cpp LIBS mtgui mtsim TIMEOUT 900)
# Documents that write the production record, beside the scratch server.
mt_add_test(test_db_documents SOURCES db/test_db_documents.cpp db/db_env.cpp docs/document_templates.h
  e2e/test_lf_production_fixture.h support/app_fixture.cpp LIBS mtgui mtsim GUI TIMEOUT 900)
set_tests_properties(test_db_documents PROPERTIES RESOURCE_LOCK production_database)
