mv_add_test(test_database GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_database.cpp LIBS mv_platform)
mv_add_test(test_daynumber GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_daynumber.cpp LIBS mv_platform)
