# Every page readable in both languages, and the windows around them.
mt_add_test(test_layout SOURCES gui/test_layout.cpp support/layout_check.cpp support/app_fixture.cpp LIBS mtgui mtsim)
# The database pages with stored rows, beside a scratch server (scripts/with-db.sh).
mt_add_test(test_db_layout SOURCES db/test_db_layout.cpp db/db_env.cpp support/layout_check.cpp
            support/app_fixture.cpp LIBS mtgui mtsim GUI)
set_tests_properties(test_db_layout PROPERTIES RESOURCE_LOCK production_database)
