#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Qt defines QT_WIDGETS_LIB for a target that links its widgets.
#ifdef QT_WIDGETS_LIB
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include "core/net/qt_network.h"

int main(int argc, char** argv) {
  // Tests never need a display; widget tests render offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleMock(&argc, argv);
  TestApplication app(argc, argv);
  ivrelt::net::useNetworkModule(&ivrelt::net::qtNetworkModule());
  return RUN_ALL_TESTS();
}
