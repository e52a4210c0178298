/*
 * Turns the process's arguments into UTF-8 texts, skipping the first entry, the program's path. On
 * Windows the system splits the wide command line and each piece is converted; elsewhere argv's
 * bytes are checked and copied unchanged. Either way a bad argument leaves an empty text, so later
 * positions hold.
 */
#include "host/host_arguments.h"

#include <QByteArrayView>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <shellapi.h>
#include <windows.h>

#include <cwchar>
#endif

namespace ivrelt::host {

#ifdef Q_OS_WIN

std::string utf8FromWide(const wchar_t* text) {
  if (text == nullptr) return {};
  const int units = static_cast<int>(wcsnlen(text, 32767));
  // This call only measures. With WC_ERR_INVALID_CHARS a lone surrogate makes it return 0 instead
  // of being replaced.
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, nullptr, 0, nullptr, nullptr);
  if (length == 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, units, out.data(), length, nullptr, nullptr) == 0) {
    return {};
  }
  return out;
}

std::vector<std::string> commandLineArguments(int, const char* const*) {
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return {};
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(utf8FromWide(split[i]));
  LocalFree(split);
  return out;
}

#else

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    // A new decoder each time keeps one argument's error from marking the next.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString text = decoder.decode(QByteArrayView(argv[i]));
    out.push_back(decoder.hasError() ? std::string() : std::string(argv[i]));
  }
  return out;
}

#endif

}  // namespace ivrelt::host
