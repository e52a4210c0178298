#pragma once
// How every widget follows the interface language and the theme. The app object announces a
// change to the whole widget tree once the new strings or the new theme are in place: the
// language as Qt's own QEvent::LanguageChange, the theme as themeChangeEvent(). A widget that
// shows texts or theme colours derives from Live<Base> and puts everything that depends on them
// into render(); it is called again for every change, with nothing to register.
//
//   class OrdersScreen : public Live<QWidget> {
//     ...
//     void render() override { title_->setText(t(this)("desk.orders.title")); }
//   };
//
// render() only sets properties of widgets made once; it never deletes and rebuilds them, so
// focus, selection and scroll positions stay.
#include <QEvent>
#include <QWidget>

namespace ivrelt {

// The event type of a theme change (registered once).
QEvent::Type themeChangeEvent();

// Sends QEvent::LanguageChange to every window, which passes it on to all its widgets, before
// it returns (Qt's own delivery is posted, so a screen would show the old language for a turn).
void announceLanguageChange();
// Sends themeChangeEvent() to every widget, before it returns; applyTheme calls it.
void announceThemeChange();

// True for the events after which a widget shows its texts or colours anew.
inline bool isAppearanceChange(const QEvent* event) {
  return event->type() == QEvent::LanguageChange || event->type() == themeChangeEvent();
}

template <class Base = QWidget>
class Live : public Base {
 public:
  using Base::Base;

 protected:
  // Everything shown that depends on the language or the theme; called by the subclass once
  // its widgets exist, and again after every change.
  virtual void render() = 0;

  bool event(QEvent* event) override {
    const bool handled = Base::event(event);
    // QWidget::event hands LanguageChange to changeEvent and on to the children itself.
    if (isAppearanceChange(event)) render();
    return event->type() == themeChangeEvent() ? true : handled;
  }
};

}  // namespace ivrelt
