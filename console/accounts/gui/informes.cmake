# The reports dialog, the reorder list box and the label windows.
add_library(mv_listados_gui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UFrmlistados.cpp ${CMAKE_CURRENT_LIST_DIR}/UFrmlistados.h
  ${CMAKE_CURRENT_LIST_DIR}/UFrmLabelUsr.cpp ${CMAKE_CURRENT_LIST_DIR}/UFrmLabelUsr.h
  ${CMAKE_CURRENT_LIST_DIR}/UFrmNameObject.cpp ${CMAKE_CURRENT_LIST_DIR}/UFrmNameObject.h
  ${CMAKE_CURRENT_LIST_DIR}/UReorderListBox.cpp ${CMAKE_CURRENT_LIST_DIR}/UReorderListBox.h
)
mv_target_defaults(mv_listados_gui)
target_include_directories(mv_listados_gui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(mv_listados_gui PUBLIC mv_listados mv_platform_gui Qt6::Widgets)
