# YMODEM sender against lrzsz's rb on pseudo-terminals, and its status window.
mt_add_test(test_ymodem
  SOURCES unit/test_ymodem.cpp unit/ymodem_peer.h
  LIBS mtplatform
  TIMEOUT 300)

# Throughput of our sender and of lrzsz's sb into rb; run by hand, not by ctest.
add_executable(ymodem_bench bench/ymodem_bench.cpp unit/ymodem_peer.h
  ../platform/ymodem.h ../platform/ymodem.cpp)
target_link_libraries(ymodem_bench PRIVATE mtcore Qt6::SerialPort)
target_include_directories(ymodem_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
