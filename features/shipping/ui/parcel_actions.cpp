/*
 * Shows the action buttons that a parcel allows, runs the request behind each of them, and draws a
 * parcel as a short list line. show() stores the parcel and the flags from parcelButtons(), and
 * later clicks work on that stored parcel. Changes reach the caller's onChanged by two routes:
 * parcelAct() runs a request and is given the callback, or a hook sends a keyed request itself and
 * settled() passes on the record it brings back. Actions that ask the user something first hold a
 * QPointer and test it after the wait, because the widget may be destroyed while the question is
 * open.
 */
#include "features/shipping/public/parcel_actions.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/format/web_link.h"
#include "core/ui/app_colors.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/flow_row.h"
#include "core/ui/glyphs.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/shipping/model/parcel_act.h"
#include "features/shipping/public/shipping_hooks.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The label starts empty because show() sets it, so the text can change with each call while the
// button stays the same.
BusyButton* parcelButton(QWidget* parent, const char* name, BusyButton::Action action) {
  auto* button = new BusyButton({}, std::move(action), {}, {.outlined = true}, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// Builds the widgets once, without texts. The order of the list that fills the row is the order on
// screen; which of them appear is left to show().
ParcelActions::ParcelActions(ParcelActionsDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), feedback_(std::make_shared<WidgetFeedback>(this)) {
  setObjectName(QStringLiteral("parcelActions"));
  auto* row = new FlowRow(8, this);
  row->setContentsMargins(0, 0, 0, 0);
  track_ = new QPushButton(this);
  track_->setObjectName(QStringLiteral("parcelTrack"));
  setUiRole(track_, UiRole::outlinedButton);
  // Reads parcel_ at the click, not when connecting, so this one connection serves whatever parcel
  // show() stored last. If safeLink() yields no link, the click does nothing.
  connect(track_, &QPushButton::clicked, this, [this] {
    const std::optional<QUrl> url = safeLink(parcel_.trackingUrl);
    if (!url) return;
    // A caller that sets openLink takes over the opening; otherwise the desktop's own handler gets
    // the link.
    if (deps_.openLink) {
      deps_.openLink(*url);
    } else {
      QDesktopServices::openUrl(*url);
    }
  });
  sync_ = parcelButton(this, "parcelSync", [this] { return sync(); });
  cancel_ = parcelButton(this, "parcelCancel", [this] { return cancelParcel(); });
  cod_ = parcelButton(this, "parcelCod", [this] { return markCod(); });
  codDone_ = new StatusBadge(QString(), Tone::good, this);
  codDone_->setObjectName(QStringLiteral("parcelCodDone"));
  collectBack_ = parcelButton(this, "parcelCollectBack", [this] { return collectBack(); });
  exchange_ = parcelButton(this, "parcelExchange", [this] { return exchange(); });
  for (QWidget* w : std::initializer_list<QWidget*>{track_, sync_, cancel_, cod_, codDone_, collectBack_, exchange_})
    row->addWidget(w);
  // Has to come after the widgets are made, since show() dereferences each of them. An empty
  // parcel gives the row a defined state until the owner passes a real one.
  show(Parcel{}, std::nullopt);
}

// canManage has three states: yes, no, and empty when the caller does not know the rights yet.
// parcelButtons() weighs it together with the parcel, and this method only carries out the flags.
// Labels and the icon are set again on each call, so calling it after a language or theme change
// is enough to update them.
void ParcelActions::show(const Parcel& parcel, std::optional<bool> canManage) {
  const PosStrings s = t(this);
  parcel_ = parcel;
  buttons_ = parcelButtons(parcel, canManage);
  track_->setText(buttonLabel(s("m.trackParcel")));
  track_->setIcon(glyphIcon(Glyph::openInNew, themeColorsOrLight().ink, 16));
  sync_->setLabel(s("m.syncStatus"));
  cancel_->setLabel(s("m.cancelParcel"));
  cod_->setLabel(s("m.codCollected"));
  codDone_->setLabel(s("m.codCollectedDone"));
  collectBack_->setLabel(s("m.collectBack"));
  exchange_->setLabel(s("m.exchangeParcel"));
  track_->setVisible(buttons_.track);
  sync_->setVisible(buttons_.sync);
  cancel_->setVisible(buttons_.cancel);
  cod_->setVisible(buttons_.codCollected);
  codDone_->setVisible(buttons_.codDoneBadge);
  collectBack_->setVisible(buttons_.collectBack);
  exchange_->setVisible(buttons_.exchange);
  // A hidden parent hides its children, so cancel, cash collected, collect back and exchange can
  // appear only when one of these three flags is set too.
  setVisible(buttons_.track || buttons_.sync || buttons_.codDoneBadge);
}

// Tells whether the widget still exists, not whether it is visible on screen. The returned
// function holds a QPointer instead of this, so it can be called after the widget is gone and then
// answers false.
std::function<bool()> ParcelActions::shownCheck() {
  QPointer<ParcelActions> self(this);
  return [self] { return !self.isNull(); };
}

// Bundles what a hook needs to send a keyed request itself: the sender, a test that an answer
// really holds a parcel, and a way to read the parcel again. The fetch lambda has its own copies
// of the client handle and the id, so it neither touches this widget later nor follows a newer
// show().
KeyedWrite ParcelActions::parcelWrite() const {
  KeyedWrite write;
  write.send = keyedSender(deps_.client->httpClient());
  write.readable = [](const Json& answer) { return parcelOf(answer).has_value(); };
  // A reused key names the parcel it made, else the parcel itself is read again.
  write.fetch = [client = deps_.client, id = parcel_.id](std::optional<QString> named) {
    return fetchParcel(client, named.value_or(id));
  };
  return write;
}

// Ends the route where a hook did the sending. A record that parcelOf() cannot read is dropped
// without a message, and onChanged may be unset.
void ParcelActions::settled(const Json& record) {
  const std::optional<api::ShipmentDto> parcel = parcelOf(record);
  if (parcel && deps_.onChanged) deps_.onChanged(*parcel);
}

// Asks nothing first, so there is no wait before the members are read and no QPointer is needed.
// This is the one action that passes parcelAct() a text for success.
QCoro::Task<> ParcelActions::sync() {
  const QString done = t(this)("desk.shipments.synced");
  co_await parcelAct(syncParcel(deps_.client, parcel_.id), deps_.onChanged, feedback_, shownCheck(), done);
}

// Ends in one of three ways: the question stored a record, which goes to settled(); it returned
// only a reason, and the cancel is sent from here; or it gave neither, and nothing is sent.
// Without the askCancel hook the button does nothing.
QCoro::Task<> ParcelActions::cancelParcel() {
  QPointer<ParcelActions> self(this);
  const PosStrings s = t(this);
  if (!shippingHooks().askCancel) co_return;
  ParcelCancelQuestion question{.title = s("m.cancelParcel"),
                                .body = s("desk.shipments.cancelBody"),
                                .reasonLabel = s("m.cancelParcelReason"),
                                .keepLabel = s("m.cancel"),
                                .requireReason = true};
  // Copied so that the request lambda can build its request while the question is open without
  // reaching into this widget.
  const QString id = parcel_.id;
  question.request = [id](const QString& reason) { return cancelParcelRequest(id, reason); };
  question.write = parcelWrite();
  // Shared between this coroutine and the stored callback, so the slot exists as long as either of
  // them still holds it.
  auto stored = std::make_shared<std::optional<Json>>();
  question.stored = [stored](const Json& record) { *stored = record; };
  const std::optional<QString> reason = co_await shippingHooks().askCancel(this, question);
  // Must stand before any use of a member, because the widget may have been destroyed during the
  // wait.
  if (!self) co_return;
  // The question sent the cancel itself: what it stored is the parcel now.
  if (*stored) {
    settled(**stored);
    co_return;
  }
  // A missing reason and an empty one both stop here, so no cancel goes out without a text.
  if (!reason || reason->isEmpty()) co_return;
  // The namespace is needed: inside this class the plain name finds the member cancelParcel(),
  // which hides the free function.
  co_await parcelAct(ivrelt::cancelParcel(deps_.client, parcel_.id, *reason), deps_.onChanged, feedback_, shownCheck(),
                     std::nullopt);
}

// Needs only a yes or no, so it uses the ordinary confirmation of feedback_ instead of a shipping
// hook. A no, or a widget that is gone, ends it before anything is sent.
QCoro::Task<> ParcelActions::markCod() {
  QPointer<ParcelActions> self(this);
  const PosStrings s = t(this);
  ConfirmRequest question;
  question.confirmLabel = s("m.codCollected");
  question.title = s("m.codCollected");
  question.body = s("desk.shipments.codCollectedBody");
  const bool yes = co_await feedback_->confirm(question);
  if (!self || !yes) co_return;
  co_await parcelAct(markParcelCod(deps_.client, parcel_.id), deps_.onChanged, feedback_, shownCheck(), std::nullopt);
}

// Prefers writeNote, which gets the request builder and the write bundle and brings back the
// stored record. Failing that, askNote returns just the text and parcelAct() does the sending.
// With neither hook set nothing happens. Unlike a cancel reason, an empty note is accepted; only a
// missing one stops the action.
QCoro::Task<> ParcelActions::collectBack() {
  QPointer<ParcelActions> self(this);
  const PosStrings s = t(this);
  if (shippingHooks().writeNote) {
    const QString id = parcel_.id;
    const std::function<KeyedRequest(const QString&)> request = [id](const QString& note) {
      return collectBackRequest(id, note);
    };
    const KeyedWrite write = parcelWrite();
    const std::optional<Json> record =
        co_await shippingHooks().writeNote(this, s("m.collectBackBody"), s("m.collectBack"), request, write);
    // No record means there is nothing to report, so onChanged is not called.
    if (!self || !record) co_return;
    settled(*record);
    co_return;
  }
  if (!shippingHooks().askNote) co_return;
  const std::optional<QString> note =
      co_await shippingHooks().askNote(this, s("m.collectBackBody"), s("m.collectBack"));
  if (!self || !note) co_return;
  co_await parcelAct(collectParcelBack(deps_.client, parcel_.id, *note), deps_.onChanged, feedback_, shownCheck(),
                     std::nullopt);
}

// Follows the same two routes as collectBack(), with the exchange request and its own texts, so a
// change to the flow of one usually belongs in both.
QCoro::Task<> ParcelActions::exchange() {
  QPointer<ParcelActions> self(this);
  const PosStrings s = t(this);
  if (shippingHooks().writeNote) {
    const QString id = parcel_.id;
    const std::function<KeyedRequest(const QString&)> request = [id](const QString& note) {
      return exchangeRequest(id, note);
    };
    const KeyedWrite write = parcelWrite();
    const std::optional<Json> record =
        co_await shippingHooks().writeNote(this, s("m.exchangeBody"), s("m.exchangeParcel"), request, write);
    if (!self || !record) co_return;
    settled(*record);
    co_return;
  }
  if (!shippingHooks().askNote) co_return;
  const std::optional<QString> note =
      co_await shippingHooks().askNote(this, s("m.exchangeBody"), s("m.exchangeParcel"));
  if (!self || !note) co_return;
  co_await parcelAct(exchangeParcel(deps_.client, parcel_.id, *note), deps_.onChanged, feedback_, shownCheck(),
                     std::nullopt);
}

ParcelLine::ParcelLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("parcelLine"));
  // A QWidget subclass does not paint a style sheet background unless this is set, and show()
  // marks the selected line with one.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new ElidedLabel(QString(), this);
  title_->setObjectName(QStringLiteral("parcelLineTitle"));
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("parcelLineSubtitle"));
  setPlainText(subtitle_, QString());
  setTextStyle(subtitle_, &TextTheme::bodySmall);
  setInk(subtitle_, &AppColors::inkMuted);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  status_ = new StatusBadge(QString(), Tone::info, this);
  row->addWidget(status_, 0, Qt::AlignVCenter);
}

// Writes every part anew, so a line reused for another shipment keeps nothing of the earlier one.
// An empty status hides the badge instead of leaving an empty pill.
void ParcelLine::show(const api::ShipmentDto& shipment, bool selected) {
  view_ = parcelLineView(t(this), shipment);
  title_->setFullText(view_.title);
  setPlainText(subtitle_, view_.subtitle);
  status_->setLabel(view_.status);
  status_->setTone(view_.tone);
  status_->setVisible(!view_.status.isEmpty());
  setProperty("selected", selected);
  const AppColors& c = themeColorsOrLight();
  // The sheet names #parcelLine so that the tint stays on the line and does not spread to the
  // labels inside it. Unselected lines get an empty sheet, which removes an earlier tint.
  setStyleSheet(selected ? QStringLiteral("#parcelLine { background: %1; border-radius: 8px; }").arg(c.brandTint.name())
                         : QString());
  // Chosen from onTap_ as it is at this call: a hand if a tap does something, otherwise the arrow.
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ParcelLine::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it. The
  // rect test therefore lets the user drag off the line to call off a tap.
  if (event->button() == Qt::LeftButton && onTap_ && rect().contains(event->position().toPoint())) onTap_();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace ivrelt

#include "features/shipping/public/moc_parcel_actions.cpp"
