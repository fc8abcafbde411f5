# First-generation turbidity sensor (109) and crude-oil sensor (114).
mt_add_test(test_turbidity_values SOURCES unit/test_turbidity_values.cpp LIBS mtcore)
foreach(name test_turbidity_pages test_turbidity_writes test_rohoel)
  mt_add_test(${name} SOURCES e2e/${name}.cpp e2e/test_turbidity_fixture.h e2e/test_qj_oil_fixture.h
    support/app_fixture.cpp LIBS mtgui mtsim)
endforeach()
