# Precompiled headers: the standard library, Qt, JSON and QCoro are parsed once per kind of
# target instead of once per unit. A unit of the core spent some 60 % of its
# time, and a third of it in the kernel, reading these headers again.
#
# Two sets, each compiled by one target and reused by others:
#   core     ivrelt_core, reused by the benchmarks
#   widgets  ivrelt_ui, reused by the frame and every feature
# The tests use none: their units spend their time instantiating and generating the test bodies,
# and loading a set of a quarter of a gigabyte cost them more (in the kernel) than it saved.
# A target reusing a set must compile with the same options and define every macro its donor
# defined (it may define more); g++ refuses a precompiled header otherwise, and -Winvalid-pch
# (which CMake adds) makes that an error in the ci build. So a donor defines as little as it can:
# the core's set serves anything that links the core.
# Only headers outside the project go in: a change of ours never rebuilds a set.
# Off by default: a whole cold build of the tree measured 52.7 CPU-minutes without the sets
# against some 70 with them (each unit reading a set of hundreds of megabytes at -O0 cost more,
# most of it in the kernel, than parsing what it includes); on a single unit they can still win.
option(IVRELT_PCH "Compile the third-party headers once per kind of target" OFF)

set(IVRELT_PCH_CORE
  <algorithm> <atomic> <chrono> <coroutine> <cstdint> <exception> <functional> <map> <memory> <mutex>
  <optional> <set> <stdexcept> <string> <string_view> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDebug> <QDir> <QFile> <QHash> <QList> <QObject> <QPointer> <QSet>
  <QString> <QStringList> <QTimer> <QUrl> <QUrlQuery> <QRegularExpression> <QImage>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <nlohmann/json.hpp> <gmpxx.h>
  <qcoro/qcorotask.h> <qcoro/qcorosignal.h> <qcoro/qcorotimer.h> <qcoro/qcoronetworkreply.h>)
set(IVRELT_PCH_WIDGETS ${IVRELT_PCH_CORE}
  <QApplication> <QWidget> <QLabel> <QPushButton> <QToolButton> <QLineEdit> <QComboBox> <QCheckBox>
  <QBoxLayout> <QDialog> <QFrame> <QScrollArea> <QStackedWidget> <QMenu> <QPainter> <QKeyEvent>
  <QMouseEvent>)

# ivrelt_pch(<target> <set>): <target> compiles the set (CORE or WIDGETS).
function(ivrelt_pch target set)
  if(IVRELT_PCH)
    target_precompile_headers(${target} PRIVATE ${IVRELT_PCH_${set}})
  endif()
endfunction()

# ivrelt_pch_reuse(<target> <donor>): <target> compiles with the set <donor> compiled.
function(ivrelt_pch_reuse target donor)
  if(IVRELT_PCH)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# ivrelt_pch_reuse_in(<dir> <donor>): every compiled target defined in <dir> or below it that
# links one of our layers (or the test support) and has no set of its own reuses <donor>'s
# (the benchmarks).
function(ivrelt_pch_reuse_in dir donor)
  if(NOT IVRELT_PCH)
    return()
  endif()
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR t STREQUAL donor)
      continue()
    endif()
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT libs MATCHES "(^|;)ivrelt_(core|ui|frame|feature_[a-z_]+|features|test_support)(;|$)")
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT own AND NOT reused)
      target_precompile_headers(${t} REUSE_FROM ${donor})
    endif()
  endforeach()
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    ivrelt_pch_reuse_in(${sub} ${donor})
  endforeach()
endfunction()
