// Codes typed through real X key events into the guarded search field and into the till's key
// filter (a button focused), back to back as a keyboard-wedge scanner over a remote desktop sends
// them: the X back end marks a press that
// follows a release of the same key at the same time stamp as an auto-repeat, and a code with two
// equal neighbours ("00", "66") must still arrive whole. Skips without Xvfb, the X test client
// library or the X platform plugin.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <dlfcn.h>

#include <string>

#include "bench/program_environment.h"

namespace {

// The X test extension through the system's client libraries, loaded at run time so that the
// build needs neither their headers nor their presence.
class XKeys {
 public:
  ~XKeys() {
    if (display_ != nullptr) closeDisplay_(display_);
    if (xtst_ != nullptr) dlclose(xtst_);
    if (x11_ != nullptr) dlclose(x11_);
  }
  bool open(const QString& display) {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11_ == nullptr || xtst_ == nullptr) return false;
    openDisplay_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    closeDisplay_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
    keysym_ = reinterpret_cast<unsigned long (*)(const char*)>(dlsym(x11_, "XStringToKeysym"));
    keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    sync_ = reinterpret_cast<int (*)(void*, int)>(dlsym(x11_, "XSync"));
    key_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
    motion_ = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst_, "XTestFakeMotionEvent"));
    if (!openDisplay_ || !closeDisplay_ || !keysym_ || !keycode_ || !sync_ || !key_ || !motion_) return false;
    display_ = openDisplay_(display.toLocal8Bit().constData());
    return display_ != nullptr;
  }
  void pointAt(int x, int y) {
    motion_(display_, -1, x, y, 0);
    sync_(display_, 0);
  }
  // Every press and release at once, in one batch, then Enter.
  bool typeBurst(const std::string& code) {
    for (const char c : code) {
      const char name[2] = {c, 0};
      if (!press(keysym_(name))) return false;
    }
    if (!press(keysym_("Return"))) return false;
    sync_(display_, 0);
    return true;
  }

 private:
  bool press(unsigned long sym) {
    const unsigned char code = keycode_(display_, sym);
    if (code == 0) return false;
    key_(display_, code, 1, 0);
    key_(display_, code, 0, 0);
    return true;
  }

  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  void* (*openDisplay_)(const char*) = nullptr;
  int (*closeDisplay_)(void*) = nullptr;
  unsigned long (*keysym_)(const char*) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  int (*key_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

// The child's next line, or an empty one after `ms`.
QString lineFrom(QProcess& child, int ms) {
  QDeadlineTimer until(ms);
  while (!child.canReadLine() && !until.hasExpired() && child.state() == QProcess::Running) child.waitForReadyRead(50);
  if (!child.canReadLine()) return {};
  return QString::fromUtf8(child.readLine()).trimmed();
}

TEST(ScanOverX, CodesWithEqualNeighboursArriveWholeFromRealKeyEvents) {
  ivrelt::bench::XServer x(230);
  if (!x.start()) GTEST_SKIP() << "no X server (Xvfb) on this machine";
  XKeys keys;
  if (!keys.open(x.display())) GTEST_SKIP() << "no X test extension client library on this machine";
  const std::string codes[] = {"2900000005266", "8901002", "1100660099", "5000000000000"};
  for (const char* target : {"field", "till"}) {
    SCOPED_TRACE(target);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(X_SCAN_CHILD), {QString::fromLatin1(target), QString::number(std::size(codes))});
    ASSERT_TRUE(child.waitForStarted(10000));
    keys.pointAt(200, 60);
    const QString ready = lineFrom(child, 15000);
    if (ready != QStringLiteral("ready")) {
      child.kill();
      child.waitForFinished(3000);
      GTEST_SKIP() << "the window never took the keyboard focus on this X server (no X platform plugin?)";
    }
    for (const std::string& code : codes) {
      SCOPED_TRACE(code);
      ASSERT_TRUE(keys.typeBurst(code));
      EXPECT_EQ(lineFrom(child, 10000).toStdString(), "scan " + code);
    }
    child.waitForFinished(10000);
  }
}

}  // namespace
