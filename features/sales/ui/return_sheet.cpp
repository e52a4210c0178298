#include "features/sales/ui/return_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/wrap_grid.h"

namespace ivrelt {

namespace {

QLabel* sheetLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QString freshKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace

ReturnSheet::ReturnSheet(ProviderContainer& container, api::SaleDetailDto sale, const PosContext& context,
                         QWidget* parent)
    : Live<QDialog>(parent), container_(container), draft_(std::move(sale), context, freshKey()) {
  setObjectName(QStringLiteral("returnSheet"));
  setModal(true);
  setFixedWidth(540);
  choices_ = draft_.tenderChoices();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 12);
  column->setSpacing(10);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  title_ = sheetLabel(content);
  description_ = sheetLabel(content);
  column->addWidget(title_);
  column->addWidget(description_);

  for (const ReturnLine& line : draft_.lines()) {
    LineRow row;
    row.id = line.id;
    row.serials = draft_.soldSerialsOf(line.id);
    auto* box = new QWidget(content);
    auto* lineColumn = new QVBoxLayout(box);
    lineColumn->setContentsMargins(0, 4, 0, 4);
    lineColumn->setSpacing(4);
    row.name = new ElidedLabel(line.name, box);
    if (!row.serials.isEmpty()) {
      lineColumn->addWidget(row.name);
      row.hint = sheetLabel(box);
      lineColumn->addWidget(row.hint);
      // Wide enough for a full IMEI after the "S/N" label.
      auto* chips = new WrapGrid([](int width) { return std::max(1, width / 230); }, 6, box);
      for (const QString& serial : row.serials) {
        auto* chip = new QPushButton(box);
        chip->setCheckable(true);
        chip->setObjectName(QStringLiteral("serialChip"));
        const QString id = line.id;
        connect(chip, &QPushButton::toggled, this, [this, id, serial] {
          if (filling_) return;
          draft_.toggleSerial(id, serial);
          render();
        });
        chips->addWidget(chip);
        row.chips.push_back(chip);
      }
      lineColumn->addWidget(chips);
    } else {
      auto* counter = new QHBoxLayout;
      counter->setSpacing(6);
      counter->addWidget(row.name, 1);
      row.each = sheetLabel(box);
      row.each->setWordWrap(false);
      counter->addWidget(row.each);
      row.less = new QToolButton(box);
      row.less->setText(QString(QChar(0x2212)));
      row.less->setToolTip(QString(QChar(0x2212)));
      row.count = sheetLabel(box);
      row.count->setFixedWidth(28);
      row.count->setAlignment(Qt::AlignCenter);
      row.more = new QToolButton(box);
      row.more->setText(QStringLiteral("+"));
      row.more->setToolTip(QStringLiteral("+"));
      const QString id = line.id;
      connect(row.less, &QToolButton::clicked, this, [this, id] {
        draft_.less(id);
        render();
      });
      connect(row.more, &QToolButton::clicked, this, [this, id] {
        draft_.more(id);
        render();
      });
      counter->addWidget(row.less);
      counter->addWidget(row.count);
      counter->addWidget(row.more);
      lineColumn->addLayout(counter);
    }
    column->addWidget(box);
    lines_.push_back(row);
  }

  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  auto* refundRow = new QHBoxLayout;
  refundLabel_ = sheetLabel(content);
  refund_ = sheetLabel(content);
  refund_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  refundRow->addWidget(refundLabel_, 1);
  refundRow->addWidget(refund_);
  column->addLayout(refundRow);

  tenderLabel_ = sheetLabel(content);
  tender_ = new QComboBox(content);
  tender_->setObjectName(QStringLiteral("returnTender"));
  column->addWidget(tenderLabel_);
  column->addWidget(tender_);
  connect(tender_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (filling_ || index < 0 || index >= static_cast<int>(choices_.size())) return;
    draft_.setTender(choices_[static_cast<std::size_t>(index)]);
    render();
  });
  note_ = sheetLabel(content);
  note_->setObjectName(QStringLiteral("returnSplitNote"));
  column->addWidget(note_);

  drawerPart_ = new QWidget(content);
  auto* drawerColumn = new QVBoxLayout(drawerPart_);
  drawerColumn->setContentsMargins(0, 0, 0, 0);
  drawerColumn->setSpacing(4);
  drawerLabel_ = sheetLabel(drawerPart_);
  drawer_ = new QComboBox(drawerPart_);
  drawer_->setObjectName(QStringLiteral("returnDrawer"));
  for (const ReturnDrawer& d : draft_.drawers()) drawer_->addItem(d.name, d.id);
  drawerHint_ = sheetLabel(drawerPart_);
  drawerColumn->addWidget(drawerLabel_);
  drawerColumn->addWidget(drawer_);
  drawerColumn->addWidget(drawerHint_);
  column->addWidget(drawerPart_);
  connect(drawer_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    const QVariant data = drawer_->currentData();
    draft_.setDrawer(data.isValid() ? std::optional<QString>(data.toString()) : std::nullopt);
    render();
  });

  restock_ = new QCheckBox(content);
  restock_->setChecked(draft_.restock());
  restockHint_ = sheetLabel(content);
  column->addWidget(restock_);
  column->addWidget(restockHint_);
  connect(restock_, &QCheckBox::toggled, this, [this](bool on) {
    draft_.setRestock(on);
    render();
  });

  reasonLabel_ = sheetLabel(content);
  reason_ = new QLineEdit(content);
  reason_->setObjectName(QStringLiteral("returnReason"));
  reason_->setMaxLength(kReturnReasonLength);
  reasonCount_ = sheetLabel(content);
  reasonCount_->setAlignment(Qt::AlignRight);
  column->addWidget(reasonLabel_);
  column->addWidget(reason_);
  column->addWidget(reasonCount_);
  connect(reason_, &QLineEdit::textChanged, this, [this](const QString& text) {
    draft_.setReason(text);
    render();
  });
  problemText_ = sheetLabel(content);
  problemText_->setObjectName(QStringLiteral("returnProblem"));
  column->addWidget(problemText_);
  column->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(24, 8, 24, 20);
  buttons->addStretch(1);
  cancel_ = new QPushButton(this);
  setUiRole(cancel_, UiRole::textButton);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  submit_ = new BusyButton({}, {}, {}, {}, this);
  submit_->setObjectName(QStringLiteral("returnSubmit"));
  buttons->addWidget(cancel_);
  buttons->addWidget(submit_);
  outer->addLayout(buttons);
  render();
}

QToolButton* ReturnSheet::moreButton(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return row.more;
  }
  return nullptr;
}

QList<QPushButton*> ReturnSheet::chips(const QString& lineId) const {
  for (const LineRow& row : lines_) {
    if (row.id == lineId) return QList<QPushButton*>(row.chips.begin(), row.chips.end());
  }
  return {};
}

QCoro::Task<> ReturnSheet::submit() {
  problem_.reset();
  render();
  const std::shared_ptr<api::AppPosClient> client = container_.read(posApiProvider);
  QPointer<ReturnSheet> self(this);
  const QString currency = draft_.sale().currency;
  try {
    const api::ReturnResultDto result = co_await sendReturn(client, draft_);
    if (!self) co_return;
    QWidget* over = parentWidget() != nullptr ? parentWidget() : this;
    showToast(over, returnDoneText(t(this), result, currency), ToastTone::good);
    accept();
  } catch (const ApiProblem& problem) {
    if (!self) co_return;
    problem_ = problem;
    render();
  }
}

void ReturnSheet::render() {
  const PosStrings strings = t(this);
  const QString& currency = draft_.sale().currency;
  setWindowTitle(strings("ret.title", {{QStringLiteral("number"), draft_.sale().orderNumber}}));
  title_->setText(strings("ret.title", {{QStringLiteral("number"), draft_.sale().orderNumber}}));
  setTextStyle(title_, &TextTheme::titleLarge);
  description_->setText(strings("ret.description"));
  setTextStyle(description_, &TextTheme::bodySmall);
  setInk(description_, &AppColors::inkMuted);

  filling_ = true;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    LineRow& row = lines_[i];
    const ReturnLine& line = draft_.lines()[i];
    if (row.hint != nullptr) {
      row.hint->setText(strings("ret.serialsHint"));
      setTextStyle(row.hint, &TextTheme::bodySmall);
      setInk(row.hint, &AppColors::inkMuted);
      const QStringList picked = draft_.pickedSerials(row.id);
      for (std::size_t c = 0; c < row.chips.size(); ++c) {
        const QString& serial = row.serials[static_cast<qsizetype>(c)];
        row.chips[c]->setText(strings("receipt.serial") + QLatin1Char(' ') + serial);
        const bool on = picked.contains(serial);
        row.chips[c]->setChecked(on);
        setUiRole(row.chips[c], on ? UiRole::filledButton : UiRole::outlinedButton);
      }
    } else {
      row.each->setText(formatMoney(line.each, currency, {.locale = QStringLiteral("bn")}) + QLatin1Char(' '));
      row.count->setText(QString::number(draft_.picked(row.id)));
      row.less->setEnabled(draft_.canLess(row.id));
      row.more->setEnabled(draft_.canMore(row.id));
    }
  }

  refundLabel_->setText(strings("ret.refund"));
  refund_->setText(money(draft_.refundTotal(), currency));
  setTextStyle(refund_, &TextTheme::titleMedium);
  tenderLabel_->setText(strings("ret.giveBackAs"));
  // Refilled only for a new language: the choices are fixed for the sheet's opening.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    const QString label = ReturnDraft::tenderLabel(strings, choices_[i]);
    if (static_cast<int>(i) >= tender_->count()) {
      tender_->addItem(label);
    } else if (tender_->itemText(static_cast<int>(i)) != label) {
      tender_->setItemText(static_cast<int>(i), label);
    }
  }
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    if (choices_[i] == draft_.tender()) tender_->setCurrentIndex(static_cast<int>(i));
  }
  const std::optional<QString> note = draft_.splitNote(strings);
  note_->setText(note.value_or(QString()));
  note_->setVisible(note.has_value());
  setInk(note_, &AppColors::inkMuted);

  drawerPart_->setVisible(draft_.showsDrawerChoice());
  drawerLabel_->setText(strings("ret.fromDrawer"));
  drawerHint_->setText(strings("ret.fromDrawerHint"));
  setTextStyle(drawerHint_, &TextTheme::bodySmall);
  setInk(drawerHint_, &AppColors::inkMuted);
  if (draft_.drawer()) drawer_->setCurrentIndex(drawer_->findData(*draft_.drawer()));
  filling_ = false;

  restock_->setText(strings("exchange.restock"));
  restockHint_->setText(strings("ret.restockHint"));
  setTextStyle(restockHint_, &TextTheme::bodySmall);
  setInk(restockHint_, &AppColors::inkMuted);
  reasonLabel_->setText(strings("exchange.reason"));
  reason_->setPlaceholderText(strings("exchange.reasonPlaceholder"));
  reasonCount_->setText(QStringLiteral("%1/%2").arg(reason_->text().size()).arg(kReturnReasonLength));
  setTextStyle(reasonCount_, &TextTheme::labelSmall);
  setInk(reasonCount_, &AppColors::inkMuted);

  problemText_->setVisible(problem_.has_value());
  if (problem_) problemText_->setText(describeProblem(strings, *problem_));
  setInk(problemText_, &AppColors::bad);

  cancel_->setText(buttonLabel(strings("desk.cancel")));
  submit_->setLabel(strings("ret.trigger"));
  // Without an action the busy button is disabled; a running one keeps its spinner.
  if (draft_.canSubmit()) {
    submit_->setAction([this] { return submit(); });
  } else {
    submit_->setAction({});
  }
}

}  // namespace ivrelt
