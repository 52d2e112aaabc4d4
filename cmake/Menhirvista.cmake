# Sanitizers for every target, as -fsanitize takes them ("address,undefined"); empty: none.
set(MV_SANITIZE "" CACHE STRING "Sanitizers for every target (for example address,undefined)")

# The libraries compile in batches of their sources (a unity build): the Qt and standard headers
# are read once a batch instead of once a file, which takes a third of the time. OFF compiles
# file by file, as an edit-and-build cycle on one library may prefer.
option(MV_UNITY_BUILD "Compile the libraries' sources in batches" ON)

# lld links the large test programs several times faster than the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MV_LINKER_LLD)

# Compiler settings shared by every target of the project.
function(mv_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(DEFINED ENV{CI})
    # Line tables are all the debug information a failure's stack needs, at a part of the cost.
    target_compile_options(${target} PRIVATE -Werror -g1)
  endif()
  if(MV_LINKER_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
  if(MV_SANITIZE)
    # Every finding stops the program, so that a test fails on it. -O1, as the sanitizers'
    # documentation advises: whole stacks, and a build in far less time than at -O2.
    target_compile_options(${target} PRIVATE -fsanitize=${MV_SANITIZE} -fno-sanitize-recover=all
                           -fno-omit-frame-pointer $<$<NOT:$<CONFIG:Debug>>:-O1>)
    target_link_options(${target} PRIVATE -fsanitize=${MV_SANITIZE})
  endif()
  get_target_property(type ${target} TYPE)
  if(MV_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
endfunction()

# An executable that belongs in the program folder.
function(mv_program target)
  mv_target_defaults(${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${MV_PROGRAM_DIR})
endfunction()

# A test: a GoogleTest binary (GTEST) or a Qt Test binary (QTEST), registered with CTest.
function(mv_add_test name)
  cmake_parse_arguments(T "GTEST;QTEST" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  mv_target_defaults(${name})
  # The test's own code need not be fast (the libraries it tests keep their level): -O0 builds
  # it in the least time, under the sanitizers in a third less than at -O1.
  target_compile_options(${name} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O0>)
  # moc runs only where a source of the test declares a QObject (a Qt Test class, a fake peer).
  set(qobject OFF)
  foreach(source IN LISTS T_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    # moc also reads the header of the same name beside a source.
    cmake_path(REPLACE_EXTENSION path .h OUTPUT_VARIABLE header)
    foreach(file IN ITEMS ${path} ${header})
      if(EXISTS ${file})
        file(STRINGS ${file} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(found)
          set(qobject ON)
        endif()
      endif()
    endforeach()
  endforeach()
  if(NOT qobject)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
  target_link_libraries(${name} PRIVATE mv_test_support ${T_LIBS})
  if(T_GTEST)
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
  else()
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}")
  endif()
endfunction()

# Fails the configure when a logic library reaches QtWidgets through its link interface.
function(mv_check_no_widgets)
  foreach(target IN LISTS ARGN)
    set(pending ${target})
    set(seen)
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      if(current STREQUAL "Qt6::Widgets")
        message(FATAL_ERROR "${target} must not link QtWidgets")
      endif()
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND pending ${aliased})
      endif()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
      get_target_property(type ${current} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${current} LINK_LIBRARIES)
        if(links)
          list(APPEND pending ${links})
        endif()
      endif()
    endwhile()
  endforeach()
endfunction()

# Fails the configure when a source or header under folder includes a header of the folder
# forbidden (matched by file name: no two headers of the project share one). ALLOWED: files,
# relative to the source tree, that may still do it until they are mended.
function(mv_check_no_includes folder forbidden)
  cmake_parse_arguments(C "" "" "ALLOWED" ${ARGN})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${forbidden}/*.h")
  set(names)
  foreach(header IN LISTS headers)
    get_filename_component(name "${header}" NAME)
    list(APPEND names "${name}")
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h" "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
  set(found)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${file}")
    if(relative IN_LIST C_ALLOWED)
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
      get_filename_component(name "${included}" NAME)
      if(name IN_LIST names)
        list(APPEND found "${relative}: ${included}")
      endif()
    endforeach()
  endforeach()
  if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "${folder} must not include the headers of ${forbidden}:\n  ${text}")
  endif()
endfunction()
