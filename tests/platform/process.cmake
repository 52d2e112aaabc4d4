# A small library for the by-name loader to find in a program folder.
add_library(mv_test_plugin SHARED ${CMAKE_CURRENT_SOURCE_DIR}/test_plugin.cpp)
set_target_properties(mv_test_plugin PROPERTIES OUTPUT_NAME testplugin)

mv_add_test(test_process GTEST SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_process.cpp LIBS mv_platform)
target_compile_definitions(test_process PRIVATE MV_TEST_PLUGIN="$<TARGET_FILE:mv_test_plugin>")
add_dependencies(test_process mv_test_plugin)
