#pragma once
// The keys every list of the kit takes, checked on a shown list: Tab from the search reaches the
// rows and makes one current, Down from the search enters them, Up/Down move, Enter opens the
// current row, Escape goes back to the search and F5 refreshes. The window must be active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <vector>

#include "core/ui/data_table.h"
#include "support/coro.h"

namespace ivrelt::test {

struct ListKeys {
  QLineEdit* search;
  DataTable* table;
  // The ids (or addresses) opened so far, and a count that grows with each refresh (requests sent will do).
  std::function<std::vector<QString>()> opened;
  std::function<int()> refreshes;
};

inline void expectListKeys(const ListKeys& list) {
  ASSERT_GE(list.table->model()->rowCount(), 2) << "two rows at least";
  const QString second = list.table->tableModel()->ids().value(1);

  list.search->setFocus(Qt::OtherFocusReason);
  bool reached = false;
  for (int step = 0; step < 40 && !reached; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached = QApplication::focusWidget() == list.table;
  }
  EXPECT_TRUE(reached) << "Tab from the search reaches the rows";
  if (reached) {
    EXPECT_EQ(list.table->currentIndex().row(), 0) << "and makes the first current, so it shows";
  }

  list.search->setFocus(Qt::OtherFocusReason);
  list.table->setCurrentIndex(QModelIndex());
  QTest::keyClick(list.search, Qt::Key_Down);
  ASSERT_EQ(QApplication::focusWidget(), list.table) << "Down from the search enters the rows";
  EXPECT_EQ(list.table->currentIndex().row(), 0);
  QTest::keyClick(list.table, Qt::Key_Down);
  EXPECT_EQ(list.table->currentIndex().row(), 1);
  QTest::keyClick(list.table, Qt::Key_Up);
  EXPECT_EQ(list.table->currentIndex().row(), 0);
  QTest::keyClick(list.table, Qt::Key_Down);
  const std::size_t openedBefore = list.opened().size();
  QTest::keyClick(list.table, Qt::Key_Return);
  ASSERT_EQ(list.opened().size(), openedBefore + 1) << "Enter opens the current row";
  EXPECT_TRUE(list.opened().back().endsWith(second)) << "the second row, by its id or its address";

  list.table->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(list.table, Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), list.search) << "Escape goes back to the search";

  const int refreshesBefore = list.refreshes();
  list.table->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(list.table, Qt::Key_F5);
  EXPECT_TRUE(spinUntil([&] { return list.refreshes() > refreshesBefore; })) << "F5 refreshes";
}

}  // namespace ivrelt::test
