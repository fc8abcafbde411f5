# The device simulator on its own: a POSIX master against the library and the program.
mt_add_test(test_simulator SOURCES unit/test_simulator.cpp LIBS mtsim)
set_target_properties(test_simulator PROPERTIES AUTOMOC OFF)
add_dependencies(test_simulator modbus-sim)
