#pragma once
// Marks for the start-up benchmark. With IVRELT_PAINT_MARKS=1 the program writes
// "painted <what>" on standard output once the first frame showing a window or widget is drawn;
// without it nothing is installed.
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>

namespace ivrelt::platform {

inline bool paintMarksEnabled() { return qgetenv("IVRELT_PAINT_MARKS") == "1"; }

// `target` is a QWindow (its first exposure draws the whole window) or a widget (its first paint
// event). The line is posted, so it follows the whole frame rather than the first widget in it.
inline void markFirstPaint(QObject* target, const char* what) {
  if (!paintMarksEnabled() || target == nullptr) return;
  class Filter final : public QObject {
   public:
    Filter(QObject* parent, const char* what) : QObject(parent), what_(what) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint || event->type() == QEvent::Expose) {
        QTimer::singleShot(0, [what = what_] {
          std::printf("painted %s\n", what);
          std::fflush(stdout);
        });
        deleteLater();
        parent()->removeEventFilter(this);
      }
      return false;
    }

   private:
    const char* what_;
  };
  target->installEventFilter(new Filter(target, what));
}

}  // namespace ivrelt::platform
