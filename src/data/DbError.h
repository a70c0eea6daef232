#pragma once

#include <QString>
#include <stdexcept>

// An error of the database layer. Carries the engine's own message so the
// frame can show it to the user unchanged.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A stored or picked photograph that cannot be read as a picture.
class PhotoError : public DbError {
public:
    using DbError::DbError;
};
