#pragma once
// An order taken on the phone or in a chat, typed in and placed with the service as cash on
// delivery: the customer form and its checks, the items and their quote, the courier record of
// the typed phone, placing the order under one key for the whole screen, leaving it, and filling
// it from an order the service read out of a conversation.
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/threads.h"
#include "core/form/form_draft.h"
#include "core/form/opening_key.h"
#include "core/list/latest_only.h"
#include "core/sse/scheduler.h"
#include "features/orders/model/order_items.h"

namespace ivrelt {

class Feedback;
class Invalidator;
struct ShopAccess;

namespace api {
class AppClient;
}

enum class PhoneOrderProblem { phoneInvalid, required, emailInvalid };

// The customer fields, in the order of the panel.
namespace phone_field {
inline constexpr const char* phone = "phone";
inline constexpr const char* name = "name";
inline constexpr const char* address = "address";
inline constexpr const char* area = "area";
inline constexpr const char* city = "city";
inline constexpr const char* email = "email";
inline constexpr const char* coupon = "coupon";
inline constexpr const char* note = "note";
}  // namespace phone_field

inline constexpr int kPhoneNoteMax = 1000;
inline constexpr std::chrono::milliseconds kQuotePause{400};

// The form with its checks: a Bangladeshi mobile, a name and an address, an e-mail when given.
void addPhoneOrderFields(Draft<PhoneOrderProblem>& draft, const QString& initialName);

// The name as the field shows it while typed: each word's first letter in capitals ("rupa akter"
// shows "Rupa Akter"); scripts without capitals are left as they are.
QString capitalisedWords(const QString& text);

// The address as placed: trimmed, the phone in its international form, blanks left out.
api::ShippingAddressDto shippingAddressOf(const FormDraft& draft, const std::optional<DeliveryZone>& zone);
api::CreateManualOrderDto manualOrderBody(const FormDraft& draft, const std::vector<OrderLine>& lines,
                                          const std::optional<DeliveryZone>& zone);
api::ChatOrderDto chatOrderBody(const FormDraft& draft, const std::vector<OrderLine>& lines,
                                const std::optional<DeliveryZone>& zone);

// "The customer mentioned ৳1,500." in the currency given, without decimals when whole.
QString statedAmountText(const PosStrings& strings, const api::JsonNumber& amount, const QString& currency);
// “Blue shirt” × 2 · XL, red
QString unresolvedItemText(const api::ExtractedOrderItemDto& item);
QString candidateLabel(const api::OrderVariantPickDto& candidate);

struct PhoneOrderDeps {
  // Read at each request: the client of the shop now active.
  std::function<std::shared_ptr<api::AppClient>()> client;
  // The member's access as known now; none counts as no permission.
  std::function<std::optional<ShopAccess>()> access;
  // Shared, so that a placement that ends after the screen closed still marks the lists stale.
  std::shared_ptr<Invalidator> invalidator;
  std::shared_ptr<Feedback> feedback;
  std::shared_ptr<Scheduler> scheduler;
  // Goes to an address of the app.
  std::function<void(const QString&)> open;
};

class PhoneOrderModel : public QObject {
  Q_OBJECT

 public:
  PhoneOrderModel(PhoneOrderDeps deps, std::optional<QString> threadId, std::optional<QString> initialName,
                  QObject* parent = nullptr);
  ~PhoneOrderModel() override;

  Draft<PhoneOrderProblem>& draft() { return draft_; }
  const Draft<PhoneOrderProblem>& draft() const { return draft_; }
  // What leaving would lose: the phone, the address and the lines. The route's exit guard and
  // the back button ask while it is dirty.
  FormDraft* leaveDraft() { return &leave_; }
  const std::optional<QString>& threadId() const { return threadId_; }
  const QString& key() const { return key_.value(); }

  // Items and quote.
  const std::vector<OrderLine>& lines() const { return lines_.lines(); }
  const QString& searchText() const { return searchText_; }
  const std::optional<api::AppPhoneQuoteResultDto>& quote() const { return quote_; }
  // False once the newest quote failed: the figures on show belong to earlier lines or address.
  bool quoteCurrent() const { return quoteCurrent_; }
  bool zoneMissing() const;
  const std::optional<DeliveryZone>& zone() const { return zone_; }
  // Choosing the chosen zone again leaves none.
  void chooseZone(DeliveryZone zone);

  void searchSettled(const QString& text);
  // Enter in the search: the first sellable result of the loaded ones, if any.
  void searchSubmitted(const std::vector<api::AppVariantPickDto>* loaded);
  void add(const api::AppVariantPickDto& pick);
  void setQuantity(const api::AppVariantPickDto& pick, qint64 n);

  // Phone record.
  const std::optional<api::AppPhoneHistoryDto>& phoneRecord() const { return phoneRecord_; }
  QCoro::Task<> checkPhone(QString text);

  // Extraction.
  bool filled() const { return filled_; }
  const std::vector<api::ExtractedOrderItemDto>& unresolved() const { return unresolved_; }
  const std::optional<api::JsonNumber>& statedAmount() const { return statedAmount_; }
  void apply(const api::ExtractedOrderDto& extracted);
  void dropUnresolved(int index);
  // By value: the candidate may be an element of the list it leaves.
  void chooseCandidate(int index, api::OrderVariantPickDto candidate);

  // Placing and leaving.
  bool mayCreate() const;
  bool placing() const { return placing_; }
  bool placed() const { return placed_; }
  // An attempt's outcome is unknown: the form stays as it went out, and the next press sends it
  // again under the same key.
  bool frozen() const { return key_.pending(); }
  QCoro::Task<> place();
  // Where leaving goes: the orders list, or the chat thread the order came from.
  QString leaveTarget() const;
  // Would leaving lose typed work.
  bool leaveAsks() const;
  // The question before the loss; true: leave.
  QCoro::Task<bool> askLeave();
  QCoro::Task<> leave();

 signals:
  // Any change of what the screen shows.
  void changed();
  // The product search field should take the focus (and be emptied).
  void searchReset();
  void searchFocus();

 private:
  void draftChanged();
  void linesChanged();
  void followQuote();
  void requote();
  static QCoro::Task<> sendQuote(QPointer<PhoneOrderModel> self, std::shared_ptr<api::AppClient> client,
                                 api::AppPhoneQuoteDto body, LatestOnly::Ticket ticket);
  void syncLeave();
  void put(const char* field, const std::optional<QString>& value);

  PhoneOrderDeps deps_;
  std::optional<QString> threadId_;
  OpeningKey key_;
  Draft<PhoneOrderProblem> draft_;
  FormDraft leave_;
  OrderLines lines_;
  QString searchText_;
  std::optional<DeliveryZone> zone_;
  std::optional<api::AppPhoneQuoteResultDto> quote_;
  std::optional<QString> quoteKey_;
  LatestOnly quotes_;
  bool quoteCurrent_ = true;
  Scheduler::TimerId quoteTimer_ = 0;
  QString lastPhone_;
  std::optional<api::AppPhoneHistoryDto> phoneRecord_;
  bool applying_ = false;
  bool placing_ = false;
  bool placed_ = false;
  bool filled_ = false;
  std::vector<api::ExtractedOrderItemDto> unresolved_;
  std::optional<api::JsonNumber> statedAmount_;
};

}  // namespace ivrelt
