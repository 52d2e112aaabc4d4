mv_add_test(test_schema GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_schema.cpp LIBS mv_console_core)
