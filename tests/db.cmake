# Database tests against a real MariaDB server. They read the connection from
# MT_DB_* variables and fail without them: scripts/test.sh provides a scratch
# server for ctest; one binary runs by hand beside its own scratch server as
#   bash scripts/with-db.sh build/tests/test_db_rows --gtest_filter='DbRows.*'
mt_add_test(test_db_rows SOURCES db/test_db_rows.cpp db/db_env.cpp LIBS mtcore)
mt_add_test(test_db_pages SOURCES db/test_db_pages.cpp db/db_env.cpp support/app_fixture.cpp
            LIBS mtgui mtsim GUI)
mt_add_test(test_db_review SOURCES db/test_db_review.cpp db/db_env.cpp support/app_fixture.cpp
            LIBS mtgui mtsim GUI)
mt_add_test(test_db_browser SOURCES db/test_db_browser.cpp db/db_env.cpp support/app_fixture.cpp
            LIBS mtgui mtsim GUI)
# All clear and count the same tables.
set_tests_properties(test_db_rows test_db_pages test_db_review test_db_browser
                     PROPERTIES RESOURCE_LOCK production_database)
# Texts of values and times; no server.
mt_add_test(test_db_formats SOURCES db/test_db_formats.cpp LIBS mtcore)
# The run command's own database: a private MariaDB in a temporary home. Its
# cases wait for whole first set-ups of the server, slow on a loaded machine.
set(MT_SHARDS_test_run_script 8)
mt_add_test(test_run_script SOURCES db/test_run_script.cpp LIBS Qt6::Core TIMEOUT 1800)
