#pragma once
// Every folder the program makes and every file it writes is its user's alone (0700 and 0600):
// they hold the cached profile, contacts, bills and what the service sent.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <cstddef>

class QSaveFile;

namespace ivrelt {

inline constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;

// Makes the folder and each missing parent owner-only; the folder itself is the program's own and
// is narrowed when it already exists, where it may be (parents that exist are left alone). False
// when it cannot be made.
bool makePrivateFolder(const QString& path);

// Narrows an existing file to owner-only; false when it is not there or cannot be changed.
bool makePrivateFile(const QString& path);

// Opens a save file for writing, owner-only from the start: what it replaces is narrowed too.
bool openPrivate(QSaveFile& file);

// Writes the file whole or not at all, owner-only.
bool writePrivateFile(const QString& path, const QByteArray& bytes);

// The same without Qt or allocation, for a process that is about to end (not atomic).
bool writePrivateFileNow(const char* path, const char* data, std::size_t size) noexcept;

}  // namespace ivrelt
