#pragma once
// The main of a benchmark over the kit's widgets: an offscreen application (unless the platform
// is named) with the program's fonts and light theme, the registered benchmarks, then `report`
// printing the figures while the application still stands.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"

namespace ivrelt {

inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& report) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  registerFonts();
  applyTheme(buildTheme(Brightness::light, false));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  report();
  return 0;
}

// Timed runs of one figure: the mean is held to the floor; a slowest run above it is named, as on
// a shared machine one run can lose the processor for a while.
struct FloorFigures {
  double slowestMs = -1;
  double sumMs = 0;
  int runs = 0;
  void record(double ms) {
    slowestMs = std::max(slowestMs, ms);
    sumMs += ms;
    ++runs;
  }
  double mean() const { return runs > 0 ? sumMs / runs : -1; }
};

// Prints the figure with its ratios to the floor; true when the mean meets it.
inline bool printFloorFigure(const char* what, const FloorFigures& f, double floorMs) {
  const bool met = f.mean() <= floorMs;
  std::printf("%s: mean %.3f ms (%.2f of the %.0f ms floor), slowest %.3f ms (%.2f of it) over %d runs%s%s\n", what,
              f.mean(), f.mean() / floorMs, floorMs, f.slowestMs, f.slowestMs / floorMs, f.runs,
              met ? " (floor met)" : " (FLOOR MISSED)", f.slowestMs > floorMs ? ", slowest run over the floor" : "");
  return met;
}

}  // namespace ivrelt
