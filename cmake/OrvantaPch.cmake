# Precompiled headers. Every kind of Qt compile (app folder, widget test) has one small PCH
# target whose header is built once; the targets of that kind reuse it (REUSE_FROM), so the
# standard, Eigen, Qt, QCustomPlot and GoogleTest headers are parsed once per build instead
# of once per source file. A PCH target links exactly what its users link, so the compile
# flags match and GCC accepts the header. ORV_PCH=OFF builds without them.
option(ORV_PCH "Use precompiled headers" ON)

if(ORV_PCH AND CCACHE_PROGRAM)
  # ccache caches compiles that use a precompiled header only with these relaxations; the
  # header itself is part of the hash, so a changed PCH still misses.
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
endif()

# Only what most files include: a larger header (whole Qt modules, Eigen, JSON) made a PCH of
# several hundred MB whose loading cost more per file than it saved, and for the library
# (few Qt-like heavy headers per file) a PCH was slower than none, so vtlib has none.
set(ORV_PCH_STD <algorithm> <cmath> <map> <memory> <string> <vector>)
set(ORV_PCH_QT <QDebug> <QDir> <QFile> <QFileInfo> <QList> <QMap> <QObject> <QString> <QStringList>
    <QVector> <QWidget> <QDialog> <QLabel> <QPushButton> <QMessageBox> <QTimer> <qcustomplot.h>)
set(ORV_PCH_TEST <gtest/gtest.h>)

# orv_pch_target(<name> HEADERS <header...> LIBS <library...>)
function(orv_pch_target name)
  if(NOT ORV_PCH)
    return()
  endif()
  cmake_parse_arguments(P "" "" "HEADERS;LIBS" ${ARGN})
  set(_src ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// Builds the precompiled header only.\n")
  endif()
  add_library(${name} STATIC ${_src})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  target_precompile_headers(${name} PRIVATE ${P_HEADERS})
endfunction()

# orv_use_pch(<target> <pch target>)
function(orv_use_pch target pch)
  if(ORV_PCH AND TARGET ${pch})
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endif()
endfunction()
