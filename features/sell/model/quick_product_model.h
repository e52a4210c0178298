#pragma once
// The quick product form: what the cashier typed, when "Add and sell" may be pressed, and the
// body it sends. The form makes its idempotency key when it is made, once per opening of the
// dialog, so that a press repeated after a lost answer cannot make the product twice.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/form/opening_key.h"
#include "features/sell/model/gadget_finder_model.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}
class ProviderContainer;

inline constexpr int kQuickNameMax = 250;
inline constexpr int kQuickQuantityMax = 1000000;

// The quantity field's text as a whole number from 0 to kQuickQuantityMax; none otherwise
// (an empty field included).
std::optional<int> readQuickQuantity(const QString& text);

class QuickProductForm {
 public:
  QuickProductForm();

  QString name;
  QString price;
  QString cost;
  QString quantity = QStringLiteral("1");
  std::optional<GadgetChoice> gadget;

  // A name of two characters or more, a price that reads, a quantity in range. The cost takes
  // no part: a blank or unreadable one is left out of the body.
  bool ready() const;
  // The request, or none while not ready.
  std::optional<api::QuickProductDto> body(const QString& registerId, const QString& code) const;
  // A choice sets the name to the finder's; none (a new search, the details dropped) keeps it.
  void choose(std::optional<GadgetChoice> choice);
  const QString& key() const { return key_.value(); }

 private:
  OpeningKey key_;
};

// The dialog's one request over the counter's client, read once when the dialog is made; the
// dialog calls it and never the service itself.
class QuickProductCommands {
 public:
  explicit QuickProductCommands(ProviderContainer& container);
  QCoro::Task<api::CounterItemDto> make(api::QuickProductDto body, QString key) const;

 private:
  std::shared_ptr<api::AppPosClient> client_;
};

// POSTs the product with the form's key. Arguments by value: they outlive the wait.
QCoro::Task<api::CounterItemDto> sendQuickProduct(std::shared_ptr<api::AppPosClient> client, api::QuickProductDto body,
                                                  QString key);

}  // namespace ivrelt
