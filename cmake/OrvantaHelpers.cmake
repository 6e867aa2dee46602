# Each source folder becomes its own static library, so a folder being worked on
# does not hold up the others; the aggregate targets `vtlib` and `orvanta_app`
# link them all.

# orv_folder_library(<target> <folder> <include root>)
function(orv_folder_library target folder include_root)
  file(GLOB _src CONFIGURE_DEPENDS
       ${folder}/*.cpp ${folder}/*.h ${folder}/*.ui ${folder}/*.qrc)
  if(NOT _src)
    set(_dummy ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    if(NOT EXISTS ${_dummy})
      file(WRITE ${_dummy} "// empty folder\n")
    endif()
    set(_src ${_dummy})
  endif()
  add_library(${target} STATIC ${_src})
  target_include_directories(${target} PUBLIC ${ARGV2})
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
