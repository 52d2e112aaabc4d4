# Fails when a window composes SQL: a file under a gui/ folder or under console/app/ with a
# string literal that holds a statement's keyword in capitals followed by a blank ("SELECT ",
# "UPDATE ", "INSERT INTO", "DELETE FROM"). The windows call named functions of the logic
# beside the data instead. Run with: cmake -DRAIZ=<source tree> -P sin_sql_en_ventanas.cmake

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
  if(sql)
    list(JOIN sql "\n    " lista)
    list(APPEND faltas "${relativo}:\n    ${lista}")
  endif()
endforeach()

if(faltas)
  list(JOIN faltas "\n  " lista)
  message(FATAL_ERROR "Windows that compose SQL:\n  ${lista}")
endif()
