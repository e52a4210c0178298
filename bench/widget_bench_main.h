#pragma once
// The main of a benchmark over the kit's widgets: an offscreen application (unless the platform
// is named) with the program's fonts and light theme, the registered benchmarks, then `report`
// printing the figures while the application still stands.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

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

}  // namespace ivrelt
