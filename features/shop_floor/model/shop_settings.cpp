/*
 * Loads a shop's counter settings, turns them into a record of plain JSON values for a form draft
 * to edit, and sends the edited body back. The record's keys become the draft's fields, and the
 * draft's body is what the save sends. Between the two, small helpers read typed and stored
 * numbers and list the choices a field can take. A successful save ends by invalidating the
 * counter context, so whatever depends on that context sees the new settings.
 */
#include "features/shop_floor/model/shop_settings.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/form/form_draft.h"
#include "core/format/contact.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "features/pos/public/pos_context_controller.h"

namespace ivrelt {

namespace {

// Watching the client, rather than reading it once, ties the settings to it, so a replaced client
// leads to a new load.
QCoro::Task<api::ShopSettingsDto> loadShopSettings(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPosShopSettings());
}

// A header or footer of blanks only is no text; any other goes as typed, blanks and all.
Json receiptTextSent(const Json& value) {
  // Anything that is not a string, null included, goes out as "" so the field keeps one type.
  if (!value.is_string()) return Json("");
  const QString text = QString::fromStdString(value.get<std::string>());
  // Trimming only decides whether there is text: "   " goes out as "", while " Thanks " keeps its
  // blanks.
  return text.trimmed().isEmpty() ? Json("") : value;
}

// An enumeration's number as the service sent it; a catch-all made in code has none.
template <class E>
Json enumNumber(const E& value) {
  if (value.isUnknown() && !value.unknownValue()) return Json(nullptr);
  return value.toJson();
}

}  // namespace

const FutureProvider<api::ShopSettingsDto> shopSettingsProvider{"shopSettingsProvider", loadShopSettings,
                                                                Lifetime::autoDispose};

int clampInt(const QString& text, int max) {
  static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
  const QString folded = asciiDigits(text.trimmed());
  if (!whole.match(folded).hasMatch()) return 0;
  // Long runs of digits would overflow: anything past the maximum's width is above it.
  if (folded.size() > 9) return std::max(0, max);
  // At most nine digits get here, so even 999999999 fits an int; with a max of 100, "150" gives
  // 100. A negative max is raised to 0 because std::clamp needs a lower bound that is not above
  // the upper one.
  return std::clamp(folded.toInt(), 0, std::max(0, max));
}

// Characters that are not digits are skipped without using up the limit: "a4b57" with a limit of 2
// gives "45".
QString percentInputText(const QString& typed, int digits) {
  QString out;
  for (const QChar c : asciiDigits(typed)) {
    if (c >= u'0' && c <= u'9' && out.size() < digits) out.append(c);
  }
  return out;
}

QString percentText(const Json& value) {
  if (const std::optional<api::JsonNumber> n = api::JsonNumber::fromJson(value)) {
    return QString::number(n->toInt64());
  }
  // A value that is not readable as a number leaves the input empty rather than showing 0.
  return QString();
}

Json shopSettingsRecord(const api::ShopSettingsDto& s) {
  Json record = Json::object();
  record["receiptPaper"] = enumNumber(s.receiptPaper);
  record["receiptHeader"] = s.receiptHeader.value_or(QString()).toStdString();
  record["receiptFooter"] = s.receiptFooter.value_or(QString()).toStdString();
  record["receiptLogo"] = s.receiptLogo;
  record["receiptBarcode"] = s.receiptBarcode;
  record["cashierDiscountCap"] = s.cashierDiscountCap.toJson();
  record["sellBeyondStock"] = s.sellBeyondStock;
  record["requireSaleCustomer"] = s.requireSaleCustomer;
  // An absent flag is settled as false here, so the draft starts from a real boolean.
  record["editItemOnAdd"] = s.editItemOnAdd.value_or(false);
  record["targetMarginPct"] = s.targetMarginPct.toJson();
  record["priceRoundTo"] = enumNumber(s.priceRoundTo);
  record["defaultLocationId"] = s.defaultLocationId ? Json(s.defaultLocationId->toStdString()) : Json(nullptr);
  return record;
}

void addShopSettingsFields(FormDraft& draft, const api::ShopSettingsDto& settings) {
  const Json record = shopSettingsRecord(settings);
  for (auto it = record.begin(); it != record.end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    const bool text = key == u"receiptHeader" || key == u"receiptFooter";
    // Only the two receipt texts carry a send function, so the draft can hold blanks as typed
    // while the blank rule applies to what goes out.
    draft.addField(key, it.value(), text ? FormDraft::Send(receiptTextSent) : FormDraft::Send());
  }
}

Json shopSettingsBody(const FormDraft& draft) { return draft.body(); }

// A4 has the value 0, so 0 is a real choice here; choiceValue reports a missing one as no value
// instead.
std::vector<SettingsChoice> paperChoices() {
  return {{"sf.settings.paper80", "sf.settings.paper80.desc", 80},
          {"sf.settings.paper58", "sf.settings.paper58.desc", 58},
          {"sf.settings.paperA4", "sf.settings.paperA4.desc", 0}};
}

std::vector<SettingsChoice> roundingChoices() {
  // A null title key marks a step whose label roundingLabel writes from the number itself.
  return {{"sf.settings.round1", nullptr, 1}, {nullptr, nullptr, 10}, {nullptr, nullptr, 50}, {nullptr, nullptr, 100}};
}

QString roundingLabel(const PosStrings& strings, const SettingsChoice& choice) {
  if (choice.titleKey != nullptr) return strings(choice.titleKey);
  return QStringLiteral("\u09F3") + QString::number(choice.value);
}

std::optional<int> choiceValue(const Json& value) {
  const std::optional<api::JsonNumber> n = api::JsonNumber::fromJson(value);
  // A fraction such as 10.5 gives no value rather than a cut-off 10, which would mark the wrong
  // row as chosen.
  if (!n || !n->isInteger()) return std::nullopt;
  return n->toInt();
}

std::vector<LocationChoice> locationChoices(const PosStrings& strings, const std::vector<api::LocationDto>* locations) {
  // The main location goes in before the null check, so the list has at least this entry.
  std::vector<LocationChoice> out{{strings("sf.settings.locationMain"), QString()}};
  if (locations == nullptr) return out;
  for (const api::LocationDto& location : *locations) {
    if (location.isActive) out.push_back({location.name, location.id});
  }
  return out;
}

// The parameters are taken by value because the coroutine outlives the call: they live in its
// frame while the request is under way.
QCoro::Task<api::ShopSettingsDto> saveShopSettings(ShopSettingsSave save, Json body, net::RequestExtras extras) {
  // Read once to check every key's type; a body it refuses is never sent.
  const api::UpdateShopSettingsDto update = api::UpdateShopSettingsDto::fromJson(body);
  const std::shared_ptr<api::AppPosClient> client = save.client;
  const std::shared_ptr<Invalidator> invalidator = save.invalidator;
  // A failed call throws here, so the context is invalidated only after the service has accepted
  // the change.
  api::ShopSettingsDto saved = co_await apiCall(client->appPosUpdateShopSettings(update, extras));
  // The till must work with the new cap and stock rule whether or not the page still stands.
  if (invalidator) invalidator->invalidate(posContextProvider);
  co_return saved;
}

}  // namespace ivrelt
