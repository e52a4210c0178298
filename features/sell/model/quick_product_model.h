#pragma once
// The quick product form: what the cashier typed, when "Add and sell" may be pressed, and the
// body it sends. The dialog's key (one per opening) and the bytes it sent are the form kit's, so
// a press repeated after a lost answer cannot make the product twice.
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
};

// The product as it goes over the wire, byte for byte on every retry of one opening.
KeyedRequest quickProductRequest(const api::QuickProductDto& body);
// The item a stored product answers; none when it cannot be read.
std::optional<api::CounterItemDto> counterItemOf(const Json& record);

// The dialog's one write over the counter's client, read once when the dialog is made; the dialog
// sends it through its key and never calls the service itself.
class QuickProductCommands {
 public:
  explicit QuickProductCommands(ProviderContainer& container);
  // Its answer must read as the till's item; a reused key's product is looked up by `code` at
  // the register (none: it cannot be, and the dialog closes without one).
  KeyedWrite write(QString code, QString registerId) const;

 private:
  std::shared_ptr<api::AppPosClient> client_;
};

}  // namespace ivrelt
