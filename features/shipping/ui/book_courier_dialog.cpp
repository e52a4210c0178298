/*
 * Builds the booking dialog and runs its two requests, the estimate and the booking. What the user
 * enters goes at once into the CourierBooking, and render() draws the widgets from it and from the
 * couriers provider, so changes end in a render rather than in direct edits of the widgets. Both
 * requests read their body from the booking before they wait, and check afterwards that the dialog
 * still exists. showBookCourierDialog opens the dialog and turns its end into an awaited bool.
 */
#include "features/shipping/public/book_courier_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <utility>

#include "app/nav/nav_icons.h"
#include "core/format/money_input.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/app_colors.h"
#include "core/ui/busy_button.h"
#include "core/ui/dialog_frames.h"
#include "core/ui/feedback.h"
#include "core/ui/plain_text.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/shipping/model/courier_booking.h"
#include "features/shipping/model/shipping_providers.h"
#include "features/shipping/public/parcel.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Starts empty; the caller or render() fills in the text.
QLabel* mutedLine(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  setPlainText(label, QString());
  setTextStyle(label, &TextTheme::bodySmall);
  setInk(label, &AppColors::inkMuted);
  return label;
}

}  // namespace

BookCourierDialog::BookCourierDialog(QWidget* parent, ProviderContainer& container, const api::AppOrderDetailDto& order)
    : FormDialog(parent), container_(container), order_(order), booking_(std::make_unique<CourierBooking>(order)) {
  setObjectName(QStringLiteral("bookCourierDialog"));
  setModal(true);
  const PosStrings s = t(this);
  frame_ = new ScrollDialogFrame(this, {.width = 480, .spacing = 12});
  frame_->setTitle(booking_->title(s));
  QVBoxLayout* column = frame_->bodyColumn();

  loading_ = new QWidget(frame_->body());
  auto* spinnerRow = new QHBoxLayout(loading_);
  spinnerRow->addStretch(1);
  spinnerRow->addWidget(new Spinner(loading_, 28));
  spinnerRow->addStretch(1);
  column->addWidget(loading_);
  // Retry drops the failed result, which makes the provider load again; the watch below then
  // renders the outcome.
  error_ = new ErrorState(
      nullptr, [this] { container_.invalidate(couriersProvider); }, frame_->body());
  error_->setObjectName(QStringLiteral("bookCourierError"));
  column->addWidget(error_);
  empty_ = new EmptyState(s("m.noCouriers"), navIcon(NavIcon::shipments, themeColorsOrLight().brandInk),
                          {.body = s("m.noCouriersBody")}, frame_->body());
  empty_->setObjectName(QStringLiteral("bookCourierNone"));
  column->addWidget(empty_);

  form_ = new QWidget(frame_->body());
  auto* form = new QVBoxLayout(form_);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(10);
  bookFor_ = mutedLine(form_, "bookCourierFor");
  setPlainText(bookFor_, booking_->bookFor(s));
  form->addWidget(bookFor_);
  radioColumn_ = new QVBoxLayout;
  radioColumn_->setSpacing(4);
  form->addLayout(radioColumn_);
  group_ = new QButtonGroup(this);
  group_->setExclusive(true);

  auto* codLabel = new QLabel(s("m.codAmount"), form_);
  form->addWidget(codLabel);
  auto* codRow = new QHBoxLayout;
  auto* prefix = new QLabel(currencySymbol(order_.currency) + u' ', form_);
  cod_ = new QLineEdit(form_);
  cod_->setObjectName(QStringLiteral("bookCourierCod"));
  cod_->setValidator(moneyInputValidator());
  cod_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Set before the signal is connected, and textEdited reports only the user's typing, so the
  // prefilled amount is not written back as an edit.
  cod_->setText(booking_->cod());
  codRow->addWidget(prefix);
  codRow->addWidget(cod_, 1);
  form->addLayout(codRow);
  codHint_ = mutedLine(form_, "bookCourierCodHint");
  setPlainText(codHint_, s("desk.orders.codHint"));
  form->addWidget(codHint_);
  codProblem_ = mutedLine(form_, "bookCourierCodProblem");
  setInk(codProblem_, &AppColors::bad);
  codProblem_->hide();
  form->addWidget(codProblem_);
  // An edit hides the problem line at once; the amount is checked again when an estimate or a
  // booking is asked for. The render updates the estimate line to what the booking now holds.
  connect(cod_, &QLineEdit::textEdited, this, [this](const QString& text) {
    booking_->setCod(text);
    codProblem_->hide();
    render();
  });

  autoDetectBox_ = new QWidget(form_);
  auto* autoColumn = new QVBoxLayout(autoDetectBox_);
  autoColumn->setContentsMargins(0, 0, 0, 0);
  autoDetect_ = new QCheckBox(s("m.autoDetectLocation"), autoDetectBox_);
  autoDetect_->setObjectName(QStringLiteral("bookCourierAutoDetect"));
  autoDetectHint_ = mutedLine(autoDetectBox_, "bookCourierAutoDetectHint");
  setPlainText(autoDetectHint_, s("m.autoDetectLocationHint"));
  autoColumn->addWidget(autoDetect_);
  autoColumn->addWidget(autoDetectHint_);
  form->addWidget(autoDetectBox_);
  // toggled also fires when renderCouriers sets the box from the booking. Stopping on an equal
  // value keeps that from starting another render inside the running one.
  connect(autoDetect_, &QCheckBox::toggled, this, [this](bool on) {
    if (on == booking_->autoDetect()) return;
    booking_->setAutoDetect(on);
    render();
  });

  form->addWidget(new QLabel(s("m.noteForRider"), form_));
  note_ = new QLineEdit(form_);
  note_->setObjectName(QStringLiteral("bookCourierNote"));
  note_->setMaxLength(255);
  form->addWidget(note_);
  // No render here: nothing drawn depends on the note.
  connect(note_, &QLineEdit::textEdited, this, [this](const QString& text) { booking_->setNote(text); });

  auto* estimateRow = new QHBoxLayout;
  estimate_ = new QPushButton(buttonLabel(s("m.getQuote")), form_);
  estimate_->setObjectName(QStringLiteral("bookCourierEstimate"));
  setUiRole(estimate_, UiRole::textButton);
  connect(estimate_, &QPushButton::clicked, this, [this] { runDetached(runEstimate()); });
  estimateLine_ = new QLabel(form_);
  estimateLine_->setObjectName(QStringLiteral("bookCourierEstimateLine"));
  setPlainText(estimateLine_, QString());
  estimateRow->addWidget(estimate_);
  estimateRow->addStretch(1);
  estimateRow->addWidget(estimateLine_);
  form->addLayout(estimateRow);
  column->addWidget(form_);

  tail_ = new DialogTail(this, QStringLiteral("bookCourierCancel"), QStringLiteral("bookCourierBook"));
  actions_ = tail_->actions();
  actions_->setLabels(s("m.cancel"), s("m.bookCourier"));
  frame_->addFoot(tail_);
  guardClose(nullptr, tail_);

  // Made last, because render() touches the widgets created above.
  watch_ = new Watch(this, container_);
  watch_->on(couriersProvider, [this](const auto&) { render(); });
}

// Defined here because the header only declares CourierBooking, and the unique_ptr needs the full
// type to delete it.
BookCourierDialog::~BookCourierDialog() = default;

// Points into the provider's own value, so use it right away and do not keep it across a co_await.
// Null until a first list has arrived.
const std::vector<api::AppCourierDto>* BookCourierDialog::couriers() const {
  const AsyncValue<std::vector<api::AppCourierDto>>& value = container_.read(couriersProvider);
  return value.valueOrPrevious();
}

void BookCourierDialog::reject() {
  // The booking's answer must reach the order: no closing until it came.
  FormDialog::reject();
}

// Ignoring the event keeps the window open while a write runs, for instance when the user clicks
// the title bar's close button.
void BookCourierDialog::closeEvent(QCloseEvent* event) {
  if (writing()) {
    event->ignore();
    return;
  }
  FormDialog::closeEvent(event);
}

// Shows one of four states: the spinner with no list and no error, the error with no list, the
// empty notice for an empty list, else the form. A list from before a failed refresh still counts,
// so the form does not vanish under the user.
void BookCourierDialog::render() {
  const PosStrings s = t(this);
  const AsyncValue<std::vector<api::AppCourierDto>>& value = container_.read(couriersProvider);
  const std::vector<api::AppCourierDto>* list = value.valueOrPrevious();
  const bool failed = list == nullptr && value.hasError();
  loading_->setVisible(list == nullptr && !failed);
  error_->setVisible(failed);
  if (failed) error_->setError(value.error());
  empty_->setVisible(list != nullptr && list->empty());
  const bool ready = list != nullptr && !list->empty();
  form_->setVisible(ready);
  if (ready) {
    renderCouriers(*list);
    actions_->setAction([this] { return runBooking(); });
  } else {
    // Without connections there is nothing to book, so the action is cleared as well as its button
    // hidden.
    actions_->setAction({});
  }
  actions_->actionButton()->setVisible(ready);
  actions_->cancelButton()->setEnabled(!writing());
  estimate_->setEnabled(!quoting_);
  setPlainText(estimateLine_, booking_->estimate()
                                  ? s("m.quoteEstimated", {{QStringLiteral("amount"), *booking_->estimate()}})
                                  : QString());
  estimateLine_->setVisible(booking_->estimate().has_value());
  frame_->fitSoon();
}

// Rows belong to positions, not to connections. A new list of the same length reuses the buttons,
// and the loop at the end rewrites their label, courier name and check mark.
void BookCourierDialog::renderCouriers(const std::vector<api::AppCourierDto>& list) {
  // The list is made once per answer; a new answer with other connections makes it again.
  if (radios_.size() != list.size()) {
    // deleteLater and not delete, because this can run from a click on one of these very buttons,
    // which must live until its signal returns.
    for (QRadioButton* r : radios_) r->deleteLater();
    for (QLabel* l : radioSubs_) l->deleteLater();
    radios_.clear();
    radioSubs_.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      auto* radio = new QRadioButton(form_);
      radio->setObjectName(QStringLiteral("bookCourierConnection"));
      auto* sub = mutedLine(form_, "bookCourierConnectionSub");
      sub->setContentsMargins(24, 0, 0, 0);
      group_->addButton(radio);
      radioColumn_->addWidget(radio);
      radioColumn_->addWidget(sub);
      connect(radio, &QRadioButton::clicked, this, [this, i] {
        // The list is read anew at the click and the index checked, since it may have been
        // replaced or become shorter after the button was made.
        const std::vector<api::AppCourierDto>* now = couriers();
        if (now == nullptr || i >= now->size()) return;
        booking_->choose((*now)[i].id);
        render();
      });
      radios_.push_back(radio);
      radioSubs_.push_back(sub);
    }
  }
  const std::optional<api::AppCourierDto> selected = booking_->selected(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    radios_[i]->setText(buttonLabel(list[i].label));
    setPlainText(radioSubs_[i], courierName(enumCode(list[i].provider)));
    // The group is exclusive, so checking the chosen row also unchecks the one chosen before.
    radios_[i]->setChecked(selected && selected->id == list[i].id);
  }
  autoDetectBox_->setVisible(booking_->offersAutoDetect(list));
  autoDetect_->setChecked(booking_->autoDetect());
}

// Asks for the charge of the form as it stands. The dialog may be closed meanwhile, so the
// QPointer is checked after the wait before any member is touched.
QCoro::Task<> BookCourierDialog::runEstimate() {
  QPointer<BookCourierDialog> self(this);
  const std::vector<api::AppCourierDto>* list = couriers();
  if (list == nullptr || list->empty()) co_return;
  if (booking_->codInvalid()) {
    setPlainText(codProblem_, t(this)("m.amountInvalid"));
    codProblem_->show();
    co_return;
  }
  // Rendered before the wait, so the button is disabled and a second click cannot start another
  // request.
  quoting_ = true;
  render();
  // Body and ticket are taken together before the wait, so the ticket stands for exactly the form
  // that was sent. The list pointer is not used after this.
  const api::BookShipmentDto body = booking_->body(*list);
  const LatestOnly::Ticket ticket = booking_->estimateTicket();
  try {
    const api::AppQuoteDto quote = co_await quoteCourier(container_.read(apiProvider), order_.id, body);
    if (!self) co_return;
    // Asked for a courier or cash since changed: that charge is not this form's.
    if (ticket.current()) booking_->setEstimate(quote);
  } catch (...) {
    if (!self) co_return;
    // A failure of an outdated request is dropped silently, as its answer would have been.
    if (ticket.current()) showProblem(this, std::current_exception());
  }
  // Success, an outdated answer and a failure all come through here, so the button is enabled
  // again in each case.
  quoting_ = false;
  render();
}

// Sends the booking and closes the dialog once it is stored. On other outcomes the dialog stays
// open with what was entered.
QCoro::Task<> BookCourierDialog::runBooking() {
  QPointer<BookCourierDialog> self(this);
  const std::vector<api::AppCourierDto>* list = couriers();
  if (list == nullptr || list->empty()) co_return;
  // Copied, so the steps below work on one list whatever happens to the provider's value.
  const std::vector<api::AppCourierDto> copy = *list;
  // A retry of a booking whose outcome is unknown sends what went out: nothing typed is read.
  if (!frozen()) {
    // The user need not pick a connection: the first is chosen when none is, before the body is
    // built from the choice.
    booking_->chooseFirstIfNone(copy);
    if (booking_->codInvalid()) {
      setPlainText(codProblem_, t(this)("m.amountInvalid"));
      codProblem_->show();
      co_return;
    }
  }
  const std::optional<api::AppCourierDto> chosen = booking_->selected(copy);
  // The label is kept now for the message after the wait, when the list may be another.
  const QString courier = chosen ? chosen->label : QString();
  const KeyedRequest made = courierBookingRequest(order_.id, booking_->body(copy));
  KeyedWrite write;
  write.send = keyedSender(container_.read(apiProvider)->httpClient());
  // Tells whether an answer can be read as a booked shipment. The parsed value is thrown away;
  // what counts is whether parsing throws.
  write.readable = [](const Json& answer) {
    try {
      (void)api::AppBookedShipmentDto::fromJson(answer);
      return true;
    } catch (...) {
      return false;
    }
  };
  const std::optional<Json> stored = co_await attemptWrite(write, made);
  if (!self) co_return;
  // Comes before the early return, so that the Cancel button follows writing() after a failed
  // attempt too.
  render();
  if (!stored) co_return;
  // Must be set before accept(): the finished handler reads it to give the caller its answer.
  booked_ = true;
  // Shown on the parent, because the dialog itself closes on the next line.
  showToast(parentWidget(), t(this)("m.parcelBooked", {{QStringLiteral("courier"), courier}}), ToastTone::good);
  accept();
}

// Opens the dialog without blocking the event loop and resumes when it has finished. Gives false
// without a screen, or when the dialog closes with no booking.
QCoro::Task<bool> showBookCourierDialog(QWidget* screen, ProviderContainer& container, api::AppOrderDetailDto order) {
  if (screen == nullptr) co_return false;
  auto answer = std::make_unique<DialogAnswer>();
  auto* dialog = new BookCourierDialog(screen->window(), container, order);
  // The dialog deletes itself when closed, so its result is copied out in the finished handler and
  // not read from it after the wait.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The coroutine owns the answer object; the QPointer turns null if that goes first, and the
  // handler then emits nothing.
  QPointer<DialogAnswer> carrier(answer.get());
  auto booked = std::make_shared<bool>(false);
  // Connected before open(), so the end of the dialog cannot be missed.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, carrier, booked](int) {
    *booked = dialog->booked();
    disposeAfterDialog({dialog->codField(), dialog->noteField()});
    if (carrier) emit carrier->answered(*booked);
  });
  dialog->open();
  co_await qCoro(answer.get(), &DialogAnswer::answered);
  co_return bool(*booked);
}

}  // namespace ivrelt

#include "features/shipping/public/moc_book_courier_dialog.cpp"
