# When the device search's probes go out, against a line where nobody answers;
# run by hand, not by ctest (it takes a minute).
add_executable(search_bench bench/search_bench.cpp)
target_link_libraries(search_bench PRIVATE mtgui mtsim Qt6::Test GTest::gtest)
target_include_directories(search_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
