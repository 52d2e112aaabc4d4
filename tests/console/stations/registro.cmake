mv_add_test(test_registro_actividad GTEST
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_registro_actividad.cpp LIBS mv_stations)
