# When the device search's probes go out, against a line where nobody answers;
# run by hand, not by ctest (it takes a minute).
add_executable(search_bench bench/search_bench.cpp)
target_link_libraries(search_bench PRIVATE mtgui mtsim Qt6::Test GTest::gtest)
target_include_directories(search_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})

# Time from exec to the main window mapped, against a bare Qt window started
# alternately beside it, on a private Xvfb under openbox; run by hand, not by ctest.
find_library(MT_XCB_LIBRARY xcb)
find_path(MT_XCB_INCLUDE_DIR xcb/xcb.h)
if(MT_XCB_LIBRARY AND MT_XCB_INCLUDE_DIR)
  add_executable(startup_bench bench/startup_bench.cpp support/x_session.cpp)
  target_link_libraries(startup_bench PRIVATE Qt6::Widgets ${MT_XCB_LIBRARY})
  target_include_directories(startup_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${MT_XCB_INCLUDE_DIR})
  target_compile_definitions(startup_bench PRIVATE MT_PROGRAM="$<TARGET_FILE:modbus-tool>")
  add_dependencies(startup_bench modbus-tool)
else()
  message(STATUS "startup_bench left out: no libxcb headers")
endif()
