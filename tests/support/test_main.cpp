#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef IVRELT_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
  // Tests never need a display; widget tests render offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleMock(&argc, argv);
  TestApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
