# Monitor windows: the points they keep and the line they draw.
mt_add_test(test_monitor_trace SOURCES unit/test_monitor_trace.cpp LIBS mtcore)
mt_add_test(test_monitor SOURCES gui/test_monitor.cpp support/app_fixture.cpp LIBS mtgui mtsim)

# Append and repaint times of full monitor windows; run by hand, not by ctest.
add_executable(monitor_bench bench/monitor_bench.cpp)
target_link_libraries(monitor_bench PRIVATE mtgui)
target_include_directories(monitor_bench PRIVATE ${CMAKE_SOURCE_DIR})

# The monitor windows under openbox on a private Xvfb, at operators' screen sizes.
mt_add_test(test_monitor_wm SOURCES gui/test_monitor_wm.cpp support/app_fixture.cpp support/layout_check.cpp
            support/x_session.cpp LIBS mtgui mtsim)
foreach(screen 1600x1000 1366x768 1280x720)
  if(screen STREQUAL 1600x1000)
    set(wm_test test_monitor_wm)
  else()
    set(wm_test test_monitor_wm-${screen})
    add_test(NAME ${wm_test} COMMAND test_monitor_wm)
  endif()
  set_tests_properties(${wm_test} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "MT_X_SCREEN=${screen};MT_SOURCE_DIR=${CMAKE_SOURCE_DIR};MT_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()

# The cascade on the calibration page under metacity, whose frames are larger
# (a 35 px title bar in a 4 px border): at these sizes no cascade leaves each
# chart 40 % in view there, but each title bar stays whole and a tenth of each
# chart in view.
foreach(screen 1366x768 1280x720)
  add_test(NAME test_monitor_wm-metacity-${screen} COMMAND test_monitor_wm --gtest_filter=MainWindow/MonitorCascadeTest.*)
  set_tests_properties(test_monitor_wm-metacity-${screen} PROPERTIES TIMEOUT 600 ENVIRONMENT
    "MT_X_WM=metacity;MT_X_SCREEN=${screen};MT_X_SHOWN_PART=0.1;MT_SOURCE_DIR=${CMAKE_SOURCE_DIR};MT_BINARY_DIR=${CMAKE_BINARY_DIR}")
endforeach()
