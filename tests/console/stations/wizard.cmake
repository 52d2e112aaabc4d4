# The action wizard: its key sequences as one table of cases, and its window driven offscreen.
mv_add_test(test_asistente_acciones GTEST
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_asistente_acciones.cpp
          ${PROJECT_SOURCE_DIR}/tests/support/SalaAsistente.h
  LIBS mv_stations)
mv_add_test(test_frm_open QTEST
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/test_frm_open.cpp ${PROJECT_SOURCE_DIR}/tests/support/SalaAsistente.h
  LIBS mv_stations_gui)
