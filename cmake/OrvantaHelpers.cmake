# Each source folder becomes its own static library, so a change in one folder rebuilds
# and relinks only what depends on it; the aggregate targets `vtlib` and `orvanta_app`
# link them all.

# orv_folder_library(<target> <include root> <folder>...)
function(orv_folder_library target include_root)
  set(_src "")
  foreach(folder IN LISTS ARGN)
    file(GLOB _f CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    list(APPEND _src ${_f})
  endforeach()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${include_root})
endfunction()

# orv_add_test(<name> SOURCES_DIR <dir> LIBS <libs...>)
function(orv_add_test name)
  cmake_parse_arguments(T "" "SOURCES_DIR" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${T_SOURCES_DIR}/*.cpp ${T_SOURCES_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${T_SOURCES_DIR})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Precompiled headers for the Qt folders and the tests.
include(${CMAKE_CURRENT_LIST_DIR}/OrvantaPch.cmake)
