#pragma once
// The page at "/start": a spinner until the member's access is known, then the landing page.
#include <QString>
#include <QWidget>

#include <functional>

#include "core/state/watch.h"

namespace ivrelt {

class StartScreen : public QWidget {
  Q_OBJECT

 public:
  using Navigate = std::function<void(const QString& location)>;
  StartScreen(ProviderContainer& container, Navigate navigate, QWidget* parent = nullptr);

 private:
  void decide();

  ProviderContainer& container_;
  Navigate navigate_;
  bool scheduled_ = false;
  Watch watch_;
};

}  // namespace ivrelt
