# Chart pictures of this run and device only, clean openings of the test-protocol
# window, and the help window beside it.
mt_add_test(test_protocol_clean_runs SOURCES gui/test_protocol_clean_runs.cpp gui/protocol_window_fixture.h
  e2e/test_lf_production_fixture.h support/app_fixture.cpp LIBS mtgui mtsim)
# The record writer's hand-over of the oil and plus sensors, beside the scratch server.
mt_add_test(test_protocol_handover SOURCES gui/test_protocol_handover.cpp db/db_env.cpp docs/document_templates.h
  support/app_fixture.cpp LIBS mtgui mtsim GUI TIMEOUT 900)
set_tests_properties(test_protocol_handover PROPERTIES RESOURCE_LOCK production_database)
