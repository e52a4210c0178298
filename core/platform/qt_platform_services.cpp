#include "core/platform/qt_platform_services.h"

#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QStandardPaths>

#include "core/net/network_module.h"
#include "core/platform/keychain_secure_storage.h"
#include "core/platform/qt_first_frame.h"

namespace ivrelt::platform {

namespace {

#ifndef Q_OS_WIN
// A window that never shows (kept minimised, or hidden by a test) lets the keyring open after this.
constexpr std::chrono::milliseconds kKeyringAtMostAfter{1000};
#endif

}  // namespace

Reachability QtConnectivity::reachability() {
  // Loaded on first use: QtNetwork's backend may talk to the system bus, which start-up should
  // not wait for.
  if (!tried_) {
    tried_ = true;
    QLibrary library(modulePath_);
    const auto entry =
        library.load() ? reinterpret_cast<net::NetworkModuleEntry>(library.resolve(net::kNetworkModuleEntry)) : nullptr;
    // Kept loaded for the rest of the run (QLibrary does not unload on destruction).
    if (entry) module_ = entry();
    if (!module_) qWarning().noquote() << "reachability is unknown: cannot load" << modulePath_;
  }
  return module_ ? module_->reachability() : Reachability::unknown;
}

QString fileDialogFilter(const std::vector<FileTypeGroup>& types) {
  QStringList filters;
  for (const auto& group : types) {
    QStringList patterns;
    for (const auto& ext : group.extensions) patterns << QStringLiteral("*.") + ext;
    filters << QStringLiteral("%1 (%2)").arg(group.label, patterns.join(QLatin1Char(' ')));
  }
  return filters.join(QStringLiteral(";;"));
}

QCoro::Task<QStringList> QtFileDialogs::openFiles(OpenFileOptions options) {
  const QString filter = fileDialogFilter(options.types);
  if (options.multiple) {
    co_return QFileDialog::getOpenFileNames(parent_, options.title, QString(), filter);
  }
  const QString path = QFileDialog::getOpenFileName(parent_, options.title, QString(), filter);
  co_return path.isEmpty() ? QStringList() : QStringList{path};
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveFile(SaveFileOptions options) {
  QFileDialog dialog(parent_, options.title, options.suggestedName, fileDialogFilter(options.types));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // As native save dialogs do: a name typed without an extension gets the first offered one.
  if (!options.types.empty() && !options.types.front().extensions.isEmpty()) {
    dialog.setDefaultSuffix(options.types.front().extensions.front());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
  co_return dialog.selectedFiles().front();
}

namespace {

Monitor displayOf(const QScreen& screen) {
  const QRect whole = screen.geometry();
  const QRect visible = screen.availableGeometry();
  return Monitor{screen.name(),     whole.topLeft(), whole.size(),
                 visible.topLeft(), visible.size(),  screen.devicePixelRatio()};
}

}  // namespace

std::vector<Monitor> QtDisplayInfo::displays() {
  std::vector<Monitor> out;
  for (const QScreen* screen : QGuiApplication::screens()) out.push_back(displayOf(*screen));
  return out;
}

std::optional<Monitor> QtDisplayInfo::primaryDisplay() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  return displayOf(*screen);
}

QPoint QtDisplayInfo::cursorPosition() { return QCursor::pos(); }

bool QtUrlLauncher::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

void QtWindowManager::restore() {
  if (window_) window_->setWindowState(Qt::WindowNoState);
}

void QtWindowManager::setSize(QSize size) {
  if (window_) window_->resize(size);
}

void QtWindowManager::setMinimumSize(QSize size) {
  if (window_) window_->setMinimumSize(size);
}

void QtWindowManager::centre() {
  if (!window_) return;
  const auto at =
      centredPosition(displays_.displays(), displays_.primaryDisplay(), displays_.cursorPosition(), window_->size());
  if (at) window_->move(*at);
}

void QtWindowManager::setTitle(const QString& title) {
  if (window_) window_->setWindowTitle(title);
}

void QtWindowManager::show() {
  if (window_) window_->show();
}

void QtWindowManager::focus() {
  if (!window_) return;
  window_->raise();
  window_->activateWindow();
}

void QtWindowManager::setFullScreen(bool on) {
  if (!window_) return;
  const auto state = window_->windowState();
  window_->setWindowState(on ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
}

bool QtWindowManager::isFullScreen() { return window_ && window_->isFullScreen(); }

void registerQtPlatformServices(PlatformServices& services, QWidget* window, const QString& printingModule,
                                [[maybe_unused]] const QString& keyringModule, const QString& networkModule) {
  services.add(std::make_unique<QtConnectivity>(networkModule));
  services.add(std::make_unique<QtFileDialogs>(window));
#ifdef Q_OS_WIN
  services.add(std::make_unique<DpapiSecureStorage>());
#else
  // Beside the program's other files: which keys the keyring holds, so that a start with none
  // stored shows the sign-in page without connecting to the session bus. With one stored, the
  // module loads and the bus is asked after the window's first frame (the splash).
  QPointer<QWidget> gateWindow(window);
  auto gate = [gateWindow](std::function<void()> open) {
    if (gateWindow) {
      whenFirstFrameDrawn(gateWindow, std::move(open), kKeyringAtMostAfter);
    } else {
      open();
    }
  };
  services.add(std::make_unique<KeychainSecureStorage>(
      keyringModuleOpener(keyringModule, QStringLiteral("IvreltPOS")),
      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/keyring_entries.json"),
      std::move(gate)));
#endif
  services.add(std::make_unique<ModulePrinting>(window, printingModule));
  services.add(std::make_unique<QtDisplayInfo>());
  services.add(std::make_unique<QtUrlLauncher>());
  services.add(std::make_unique<QtWindowManager>(window, *services.get<DisplayInfo>()));
}

}  // namespace ivrelt::platform
