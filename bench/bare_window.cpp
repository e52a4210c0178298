// The yardstick of the start-up benchmark: a bare Qt Widgets window of the program's size that
// writes "painted window" once its first frame is drawn, as the program does with
// IVRELT_PAINT_MARKS=1. It links nothing of ours. `bare_window --text` adds one line of text.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

class FirstFrame final : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Expose) return false;
    target->removeEventFilter(this);
    QTimer::singleShot(0, [] {
      std::printf("painted window\n");
      std::fflush(stdout);
    });
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.resize(1366, 800);
  // With --text the window also shapes and draws one line in the platform's fonts: the part of
  // start-up that any window with text pays and a bare one does not.
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* label = new QLabel(QStringLiteral("Sign in to your shop"), &window);
    label->move(40, 40);
  }
  FirstFrame marker;
  window.winId();  // makes the native window, to watch it before it shows
  window.windowHandle()->installEventFilter(&marker);
  window.show();
  return app.exec();
}
