#pragma once
// A CUPS scheduler of the test's own: its configuration, socket, spool and output all live in a
// temporary folder, with one PDF queue (the default) whose output lands there; stopped at the
// end. Every CUPS call of the process goes to it once it is started.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>
#include <optional>

#include "support/coro.h"

namespace ivrelt::test {

class CupsScheduler {
 protected:
  // Started once per process and shared (CUPS keeps its server per thread, and pool threads keep
  // the first one they saw); a failure is reported as the calling test's fatal failure.
  static void startScheduler() {
    dir_ = new QTemporaryDir();
    ASSERT_TRUE(dir_->isValid());
    const QString root = dir_->path();
    // The scheduler runs its filters as lp: they must reach the folder.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "log", "out", "pdfspool"}) QDir(root).mkpath(sub);
    QDir(root).mkpath(QStringLiteral("tmp"));
    QFile::setPermissions(root + "/tmp", QFileDevice::Permissions(0x7777));
    QFile::setPermissions(root + "/out", QFileDevice::Permissions(0x7777));
    socket_ = root + QStringLiteral("/cups.sock");
    ASSERT_TRUE(writeFile(root + "/cupsd.conf", QStringLiteral("Listen %1\nLogLevel info\nWebInterface No\n"
                                                               "Browsing Off\nDefaultAuthType None\n"
                                                               "<Location />\n  Order allow,deny\n  Allow all\n"
                                                               "</Location>\n<Policy default>\n  <Limit All>\n"
                                                               "    Order deny,allow\n  </Limit>\n</Policy>\n")
                                                    .arg(socket_)));
    ASSERT_TRUE(writeFile(root + "/cups-files.conf",
                          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                         "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                         "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                         "User lp\nGroup lp\nSystemGroup root\nSandboxing Relaxed\n")
                              .arg(root)));
    // The PDF backend reads its settings only from the system folder, one file per queue name:
    // this run's own file sends the output into the test's folder, and goes with the test.
    pdfQueue_ = QStringLiteral("ivrelt%1").arg(QCoreApplication::applicationPid());
    // Files of earlier runs that ended without their tear-down.
    for (const QFileInfo& stale :
         QDir(QStringLiteral("/etc/cups")).entryInfoList({QStringLiteral("cups-pdf-ivrelt*.conf")})) {
      const QString pid = stale.completeBaseName().mid(QStringLiteral("cups-pdf-ivrelt").size());
      if (!QFileInfo::exists(QStringLiteral("/proc/") + pid)) QFile::remove(stale.filePath());
    }
    pdfConf_ = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(pdfQueue_);
    ASSERT_TRUE(writeFile(pdfConf_, QStringLiteral("Out %1/out\nSpool %1/pdfspool\nAnonDirName %1/out\nLabel 1\n"
                                                   "Log %1/log\nUserUMask 0000\n")
                                        .arg(root)))
        << "cannot write " << pdfConf_.toStdString();

    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
    ASSERT_FALSE(cupsd.isEmpty()) << "cupsd is missing (cups-daemon): scripts/setup installs it";
    scheduler_ = new QProcess();
    scheduler_->setProcessChannelMode(QProcess::MergedChannels);
    // Ends with this process, also when a crash skips the tear-down.
    scheduler_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    scheduler_->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + "/cupsd.conf", QStringLiteral("-s"),
                              root + "/cups-files.conf"});
    ASSERT_TRUE(scheduler_->waitForStarted(5000));
    ASSERT_TRUE(spinUntil(
        [] {
          QProcess probe;
          probe.start(QStringLiteral("lpstat"), {QStringLiteral("-h"), socket_, QStringLiteral("-r")});
          return probe.waitForFinished(2000) && probe.exitCode() == 0;
        },
        std::chrono::seconds(15)))
        << scheduler_->readAll().toStdString();
    // Every CUPS call of this process, on any thread, goes to this scheduler.
    qputenv("CUPS_SERVER", socket_.toUtf8());

    lpadmin({"-p", pdfQueue_, "-E", "-v", "cups-pdf:/" + pdfQueue_, "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd",
             "-D", "Receipt PDF"});
    lpadmin({"-d", pdfQueue_});
  }

  // A scheduler busy with its previous change may drop a connection: a few tries.
  static void lpadmin(const QStringList& args) {
    QString output;
    for (int attempt = 0; attempt < 5; ++attempt) {
      QProcess admin;
      admin.setProcessChannelMode(QProcess::MergedChannels);
      admin.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), socket_} + args);
      ASSERT_TRUE(admin.waitForFinished(15000));
      output = QString::fromUtf8(admin.readAll());
      if (admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0) return;
      spinUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    QFile log(dir_->path() + QStringLiteral("/log/error_log"));
    log.open(QIODevice::ReadOnly);
    FAIL() << "lpadmin " << args.join(' ').toStdString() << ": " << output.toStdString() << "\n"
           << log.readAll().right(3000).toStdString();
  }

  static void stopScheduler() {
    if (scheduler_) {
      scheduler_->terminate();
      if (!scheduler_->waitForFinished(10000)) scheduler_->kill();
      scheduler_->waitForFinished(5000);
      delete scheduler_;
      scheduler_ = nullptr;
    }
    if (!pdfConf_.isEmpty()) QFile::remove(pdfConf_);
    delete dir_;
    dir_ = nullptr;
  }

  // The PDFs the PDF queue wrote so far.
  static QStringList outputs() {
    QStringList out;
    for (const QFileInfo& f : QDir(dir_->path() + "/out").entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
      out << f.filePath();
    }
    return out;
  }

  // A PDF the queue wrote that is not among `known`, once it reads as a whole document (the file
  // appears while it is being written); none when none does within a minute.
  static std::optional<QByteArray> newWholePdf(const QStringList& known) {
    QByteArray bytes;
    const bool whole = spinUntil(
        [&] {
          for (const QString& path : outputs()) {
            if (known.contains(path)) continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
          }
          return bytes.contains("%%EOF");
        },
        std::chrono::seconds(60));
    if (!whole) return std::nullopt;
    return bytes;
  }

  static bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
  }

  static inline QTemporaryDir* dir_ = nullptr;
  static inline QProcess* scheduler_ = nullptr;
  static inline QString socket_;
  static inline QString pdfQueue_;
  static inline QString pdfConf_;
};

}  // namespace ivrelt::test
