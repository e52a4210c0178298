/*
 * Shows the till's keys in a modal sheet, one grid row per entry of shortcutRows(), with the key's
 * cap on the left and its description on the right. The constructor makes the widgets and sets the
 * cap texts; render() then fills in the translated texts and the cap style, and can run again on
 * the same widgets. showShortcuts() makes a new sheet for each call and waits on it.
 */
#include "features/sell/ui/shortcuts_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/sell/model/till_keys.h"
#include "features/sell/ui/dialog_wait.h"
#include "l10n/strings.h"

namespace ivrelt {

ShortcutsDialog::ShortcutsDialog(QWidget* parent) : Live<QDialog>(parent) {
  setObjectName(QStringLiteral("shortcutsDialog"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(14);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("shortcutsTitle"));
  setTextStyle(title_, &TextTheme::titleLarge);
  column->addWidget(title_);
  auto* content = new QWidget(this);
  content->setFixedWidth(420);
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(14);
  body_ = new QLabel(content);
  body_->setTextFormat(Qt::PlainText);
  body_->setWordWrap(true);
  inner->addWidget(body_);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(8);
  int row = 0;
  // Caps get their text here, once; descriptions stay blank until render() fills them from the
  // same list by position.
  for (const ShortcutRow& r : shortcutRows()) {
    auto* cap = new QLabel(QString::fromUtf8(r.cap), content);
    cap->setObjectName(QStringLiteral("keyCap"));
    cap->setTextFormat(Qt::PlainText);
    cap->setAlignment(Qt::AlignCenter);
    cap->setFixedWidth(64);
    caps_.append(cap);
    auto* description = new QLabel(content);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    descriptions_.append(description);
    grid->addWidget(cap, row, 0);
    grid->addWidget(description, row, 1);
    ++row;
  }
  grid->setColumnStretch(1, 1);
  inner->addLayout(grid);
  column->addWidget(content);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("shortcutsClose"));
  setUiRole(close_, UiRole::textButton);
  buttons->addWidget(close_);
  column->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  // Has to come last: render() writes through title_, body_ and close_, which point nowhere valid
  // until the lines above set them.
  render();
}

void ShortcutsDialog::render() {
  const PosStrings s = t(this);
  setWindowTitle(s("keys.title"));
  title_->setText(s("keys.title"));
  body_->setText(s("keys.body"));
  const auto& rows = shortcutRows();
  // Description i takes the key of entry i, so shortcutRows() must keep the order and length it
  // had in the constructor.
  for (int i = 0; i < descriptions_.size(); ++i) descriptions_[i]->setText(s(rows[std::size_t(i)].descriptionKey));
  // The cap's thin outline follows the theme.
  const AppColors& colors = themeColorsOrLight();
  for (QLabel* cap : caps_)
    cap->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 3px 0; }")
                           .arg(colors.border.name()));
  close_->setText(buttonLabel(s("desk.close")));
}

QCoro::Task<> showShortcuts(QWidget* context) {
  if (context == nullptr) co_return;
  auto* dialog = new ShortcutsDialog(context->window());
  // The sheet deletes itself once closed, so the pointer must not be used after the wait below.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  co_await openAndWait(dialog);
}

}  // namespace ivrelt

#include "moc_shortcuts_dialog.cpp"
