mv_add_test(test_paths GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_paths.cpp LIBS mv_platform)
# The folder the test binary runs from, to check the default program folder.
target_compile_definitions(test_paths PRIVATE MV_TEST_BINARY_DIR="$<TARGET_FILE_DIR:test_paths>")
mv_add_test(test_inifile GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_inifile.cpp LIBS mv_platform)
mv_add_test(test_secretfile GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_secretfile.cpp LIBS mv_platform Qt6::Test)
mv_add_test(test_cp1252 GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_cp1252.cpp LIBS mv_platform)
mv_add_test(test_languagefile GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_languagefile.cpp LIBS mv_platform)
