# Logins and password changes at stations, over loopback with fake agents.
foreach(prueba test_login test_setpass test_login_textos)
  mv_add_test(${prueba} QTEST
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${prueba}.cpp ${PROJECT_SOURCE_DIR}/tests/support/LoginEnRed.h
    LIBS mv_stations mv_fakes)
endforeach()
