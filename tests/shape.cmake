mt_add_test(test_include_graph SOURCES unit/test_include_graph.cpp)
