/*
 * Drives saveCsv through its outcomes: a written file, a cancelled dialog, a failed fetch, a file
 * that can't be opened and a screen deleted midway. A scripted dialog supplies the path and
 * records what was asked, a fetch made by the test supplies the text, and the snack bar left on
 * the window is sorted into saved paths or problems. The tests then compare those lists, the fetch
 * count and the bytes on disk. The dialog's answer has to be set before each export starts.
 */
#include "core/ui/export_csv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/net/http_types.h"
#include "core/ui/feedback.h"
#include "l10n/strings.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

class ScriptedDialogs : public platform::FileDialogs {
 public:
  // Stands for the user's choice: a path, or nullopt for a cancelled dialog. It stays in force for
  // later exports until changed.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;

  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    co_return std::optional<QString>(answer);
  }
};

class SaveCsv : public ::testing::Test {
 protected:
  // A failed open marks the test as failed but doesn't stop it; the bytes then come back empty.
  QByteArray fileBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }

  SaveCsv() {
    scope_ = new PosStringsScope(&window_, PosStrings(QStringLiteral("en")));
    window_.resize(800, 600);
    window_.show();
  }

  // Runs one export whose fetch answers `csv` (or throws), counting the fetches, and records
  // what the screen showed: the saved notice's path or the problem bar's text.
  void exportWith(std::function<QCoro::Task<QString>()> fetch, QWidget* screen = nullptr) {
    QWidget* shownOn = screen != nullptr ? screen : &window_;
    // Clears the notice of an earlier export, so the bar read below can only come from this run.
    if (SnackBar* old = SnackBar::current(&window_)) old->dismiss();
    run(saveCsv(shownOn, dialogs, std::move(fetch), u"products.csv"_qs));
    // A screen passed in by the test may have been deleted by its own fetch, so nothing is read
    // back after the run.
    if (screen != nullptr) return;
    const SnackBar* bar = SnackBar::current(&window_);
    // A cancelled export shows no bar and so adds to neither list.
    if (bar == nullptr) return;
    const SnackBarContent& shown = bar->content();
    if (shown.tone == ToastTone::good) {
      EXPECT_TRUE(shown.message.startsWith(u"Saved to ")) << shown.message.toStdString();
      // "Saved to " is 9 characters long, so "Saved to /tmp/out.csv" leaves "/tmp/out.csv".
      savedPaths.push_back(shown.message.mid(9));
    } else {
      problems.push_back(shown.message);
    }
  }

  std::function<QCoro::Task<QString>()> answering(QString csv) {
    // csv is captured by value because the parameter is gone by the time the fetch is called.
    return [this, csv]() -> QCoro::Task<QString> {
      ++fetches;
      co_return csv;
    };
  }

  static void run(QCoro::Task<void>&& task) { test::run(std::move(task)); }

  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  int fetches = 0;
  std::vector<QString> savedPaths;
  std::vector<QString> problems;  // the problem bar's texts

 private:
  QWidget window_;
  PosStringsScope* scope_;
};

TEST_F(SaveCsv, WritesTheBomAndTheTextUnchangedAndReplacesAnOldFile) {
  const QString path = dir.filePath(u"out.csv"_qs);
  dialogs.answer = path;
  const QString csv = u"name;দাম\r\n\"চা, দুধ\";১২.৫০\n"_qs;
  exportWith(answering(csv));

  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].suggestedName, u"products.csv");
  ASSERT_EQ(dialogs.asked[0].types.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].types[0].label, u"CSV");
  EXPECT_EQ(dialogs.asked[0].types[0].extensions, QStringList{u"csv"_qs});
  // The three bytes are the UTF-8 byte order mark; after them the text must follow exactly, with
  // its mixed line ends, quotes and Bengali digits.
  EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF") + csv.toUtf8());
  EXPECT_EQ(savedPaths, std::vector<QString>{path});
  EXPECT_TRUE(problems.empty());

  exportWith(answering(u"a\n"_qs));
  // The literal is split because a hex escape takes every hex digit after it, and the "a" would be
  // read as part of \xBF. Exact equality also shows that nothing of the longer first file remains.
  EXPECT_EQ(fileBytes(path), QByteArray("\xEF\xBB\xBF"
                                        "a\n"));
  EXPECT_EQ(savedPaths.size(), 2u);
}

TEST_F(SaveCsv, CancellingTheDialogFetchesNothing) {
  dialogs.answer = std::nullopt;
  exportWith(answering(u"a\n"_qs));
  // No fetch at all means the path is asked for before any data is loaded.
  EXPECT_EQ(fetches, 0);
  EXPECT_TRUE(savedPaths.empty());
  EXPECT_TRUE(problems.empty());
}

TEST_F(SaveCsv, AFailedFetchIsShownAsItsProblemAndWritesNothing) {
  const QString path = dir.filePath(u"out.csv"_qs);
  dialogs.answer = path;
  exportWith([this]() -> QCoro::Task<QString> {
    ++fetches;
    throw net::HttpFailure(net::HttpFailureType::connectionError, net::RequestOptions{});
    // Never reached, but a co_return makes the lambda a coroutine, so the throw ends up in the
    // task instead of leaving the call itself.
    co_return QString();
  });
  EXPECT_EQ(fetches, 1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], u"No connection to the server.");
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_TRUE(savedPaths.empty());
}

TEST_F(SaveCsv, AFileErrorIsTheUnknownProblem) {
  // The folder is never created, so the file can't be opened although the fetch succeeds.
  dialogs.answer = dir.filePath(u"missing-folder/out.csv"_qs);
  exportWith(answering(u"a\n"_qs));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], u"Something went wrong.");
  EXPECT_TRUE(savedPaths.empty());
}

TEST_F(SaveCsv, AScreenGoneMeanwhileHearsNothing) {
  dialogs.answer = dir.filePath(u"out.csv"_qs);
  auto* screen = new QWidget;
  exportWith(
      [this, screen]() -> QCoro::Task<QString> {
        ++fetches;
        // The screen goes while the fetch is under way, after the path was chosen. The file is
        // still written in full, as the last check shows.
        delete screen;
        co_return u"a\n"_qs;
      },
      screen);
  EXPECT_EQ(fetches, 1);
  EXPECT_TRUE(savedPaths.empty());
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(fileBytes(dir.filePath(u"out.csv"_qs)), QByteArray("\xEF\xBB\xBF"
                                                               "a\n"));
}

}  // namespace
}  // namespace ivrelt
