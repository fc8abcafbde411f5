# Monitor windows: the points they keep and the line they draw.
mt_add_test(test_monitor_trace SOURCES unit/test_monitor_trace.cpp LIBS mtcore)
mt_add_test(test_monitor SOURCES gui/test_monitor.cpp support/app_fixture.cpp LIBS mtgui mtsim)

# Append and repaint times of full monitor windows; run by hand, not by ctest.
add_executable(monitor_bench bench/monitor_bench.cpp)
target_link_libraries(monitor_bench PRIVATE mtgui)
target_include_directories(monitor_bench PRIVATE ${CMAKE_SOURCE_DIR})
