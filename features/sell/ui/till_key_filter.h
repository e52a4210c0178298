#pragma once
// The till's one key handler: an event filter on the main window's QWindow, so it sees each key
// before any widget (a focused button would otherwise take a scanner's Enter as a click).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <functional>

#include "features/sell/model/till_keys.h"
#include "features/till/public/scan_buffer.h"

class QWidget;

namespace ivrelt {

class ProviderContainer;

// What the screen gives the filter. An empty isEditing asks focusIsEditable of the focused
// widget; empty toggleFullscreen, toggleRail and showShortcuts do the program's own (the window's
// full screen, the shell's rail, the sheet); any other empty function is skipped.
struct TillKeyHooks {
  std::function<bool()> isCurrent;
  std::function<bool()> isEditing;
  std::function<TillFacts()> facts;
  std::function<void(const QString& code)> scan;
  std::function<void()> focusSearch;
  std::function<void()> goPay;
  std::function<void()> hold;
  std::function<void()> toggleFullscreen;
  // F9 is taken here and toggles the rail once; the shell's own binding never sees that press.
  std::function<void()> toggleRail;
  std::function<void()> showShortcuts;
};

// Whether the widget takes typed text: a line edit, a text edit, a spin box, an editable combo.
bool focusIsEditable(const QWidget* focus);

class TillKeyFilter : public QObject {
  Q_OBJECT

 public:
  // Watches `screen`'s window from the moment the screen is shown (its QWindow exists by then)
  // until the filter goes, which is with the screen. The scan hook also records LastScan.
  TillKeyFilter(QWidget* screen, ProviderContainer& container, TillKeyHooks hooks);
  ~TillKeyFilter() override;

  const ScanBuffer& buffer() const { return buffer_; }
  QWindow* watchedWindow() const { return window_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach();
  bool onKey(QEvent* event);

  QPointer<QWidget> screen_;
  ProviderContainer& container_;
  TillKeyHooks hooks_;
  QPointer<QWindow> window_;
  ScanBuffer buffer_;
};

// Switches the window of `anyWidget` in or out of full screen and stores the choice in the
// "fullscreen" device preference.
QCoro::Task<> toggleFullscreen(QWidget* anyWidget, ProviderContainer& container);

}  // namespace ivrelt
