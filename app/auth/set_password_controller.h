#pragma once
// The forced change of a password someone else gave: checked as a whole on submit, changed on
// the main client, then the profile and shops reloaded so the router moves on by itself.
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/auth/second_factor.h"
#include "core/api/generated/clients/app_client.h"

namespace ivrelt {

struct SetPasswordErrors {
  std::optional<QString> given;
  std::optional<QString> fresh;
  std::optional<QString> repeat;
  bool any() const { return given || fresh || repeat; }
  friend bool operator==(const SetPasswordErrors&, const SetPasswordErrors&) = default;
};

// The field rules alone, in the current language; lengths in UTF-16 units, nothing trimmed.
SetPasswordErrors validateNewPassword(const PosStrings& strings, const QString& given, const QString& fresh,
                                      const QString& repeat);

class SetPasswordController : public QObject {
  Q_OBJECT

 public:
  struct Services {
    std::shared_ptr<api::AppClient> api;  // the main client
    // Invalidates the member's access, then reloads the profile and shops.
    std::function<QCoro::Task<>()> reload;
    // Any problem but a wrong given password.
    std::function<void(const ApiProblem&)> showProblem;
  };

  SetPasswordController(Services services, StringsSource strings, QObject* parent = nullptr);

  QString given;
  QString fresh;
  QString repeat;

  bool busy() const { return busy_; }
  // The rules' messages of the last submit, and a wrong given password in `given`.
  const SetPasswordErrors& errors() const { return errors_; }

  QCoro::Task<> submit();

 signals:
  void changed();

 private:
  Services services_;
  StringsSource strings_;
  bool busy_ = false;
  SetPasswordErrors errors_;
};

}  // namespace ivrelt
