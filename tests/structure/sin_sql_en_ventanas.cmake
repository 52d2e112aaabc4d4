# Fails when a window composes SQL: a file under a gui/ folder or under console/app/ with a
# string literal that holds a statement's keyword in capitals followed by a blank ("SELECT ",
# "UPDATE ", "INSERT INTO", "DELETE FROM"). The windows call named functions of the logic
# beside the data instead. Run with: cmake -DRAIZ=<source tree> -P sin_sql_en_ventanas.cmake

# Windows that still compose SQL until their statements move; each entry says why it is here.
set(permitidos
  # The account editor: its logic leaves the window on another branch.
  console/accounts/gui/Umodusr.cpp
  # The station actions of the main window: another branch is editing them now.
  console/app/AccionesEquipos.cpp
  console/app/AccionesSupervision.cpp
)

cmake_minimum_required(VERSION 3.25)

if(NOT RAIZ)
  message(FATAL_ERROR "RAIZ (the source tree) is not set")
endif()

set(ficheros)
foreach(carpeta console platform ocularo plugins tools)
  file(GLOB_RECURSE encontrados "${RAIZ}/${carpeta}/*.cpp" "${RAIZ}/${carpeta}/*.h")
  list(APPEND ficheros ${encontrados})
endforeach()

set(faltas)
set(limpios)
foreach(fichero IN LISTS ficheros)
  file(RELATIVE_PATH relativo "${RAIZ}" "${fichero}")
  if(NOT relativo MATCHES "(^|/)gui/" AND NOT relativo MATCHES "^console/app/")
    continue()
  endif()
  file(READ "${fichero}" texto)
  # Semicolons would split the text as a CMake list; character literals would pair quotes.
  string(REPLACE ";" "," texto "${texto}")
  string(REGEX REPLACE "'([^'\\\\]|\\\\.)'" "''" texto "${texto}")
  string(REGEX MATCHALL "\"([^\"\\\\\n]|\\\\.)*\"" literales "${texto}")
  set(sql)
  foreach(literal IN LISTS literales)
    if(literal MATCHES "(^\"|[^A-Za-z0-9_])(SELECT|UPDATE|INSERT|DELETE)[ \t]")
      list(APPEND sql "${literal}")
    endif()
  endforeach()
  if(relativo IN_LIST permitidos)
    if(NOT sql)
      list(APPEND limpios "${relativo}")
    endif()
  elseif(sql)
    list(JOIN sql "\n    " lista)
    list(APPEND faltas "${relativo}:\n    ${lista}")
  endif()
endforeach()

if(limpios)
  list(JOIN limpios "\n  " lista)
  message(STATUS "Allowed but composing no SQL any more (take them off the list):\n  ${lista}")
endif()
if(faltas)
  list(JOIN faltas "\n  " lista)
  message(FATAL_ERROR "Windows that compose SQL:\n  ${lista}")
endif()
