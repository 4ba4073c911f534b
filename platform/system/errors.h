#pragma once

#include <QString>
#include <exception>

namespace platform {

// Base of the program's own exceptions; carries a user-facing text.
class AppError : public std::exception {
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A typed text that is not a number or a date.
class ConversionError : public AppError {
public:
    using AppError::AppError;
};

// A file could not be read or written.
class FileError : public AppError {
public:
    using AppError::AppError;
};

// The disk or a folder refused the operation (no room left, a folder that cannot be
// made), whatever the data worked on.
class StorageError : public FileError {
public:
    using FileError::FileError;
};

} // namespace platform
