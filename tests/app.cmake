mt_add_test(test_transport SOURCES unit/test_transport.cpp LIBS mtcore)
mt_add_test(test_transport_e2e SOURCES e2e/test_transport_e2e.cpp support/app_fixture.cpp LIBS mtgui mtsim)
mt_add_test(test_mainwindow SOURCES gui/test_mainwindow.cpp support/app_fixture.cpp LIBS mtgui mtsim)
