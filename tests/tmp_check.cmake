# The test command's check of what the suite left in /tmp; beside the scratch
# server, whose folder in /tmp it must tell from a dead one.
mt_add_test(test_tmp_check SOURCES unit/test_tmp_check.cpp LIBS Qt6::Core)
