/*
 * Builds a fresh empty catalogue file in a temporary folder and opens a Connection on it. Beside
 * that it offers raw SQLite access: exec runs a statement, scalar reads one value and setPhoto
 * stores a blob, so tests can seed and check rows without going through the data module. makeJpeg
 * supplies small JPEG bytes that are not one flat colour, for photograph tests.
 */
#pragma once

#include "Connection.h"
#include "JpegCodec.h"
#include "Schema.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

// An empty catalogue in a temporary folder, with plain-SQL helpers to fill
// and inspect it behind the data layer's back.
struct DataFixture {
    // Declared before connection, so it is destroyed after it: the connection goes before the
    // folder holding its file is removed.
    QTemporaryDir dir;
    QString path;
    Connection connection;

    DataFixture()
    {
        path = dir.filePath(QStringLiteral("kilnmarksdb.mdb"));
        createEmptyCatalogue(path);
        connection.openOrCreate(path);
    }

    void exec(const QString& sql) { connection.exec(sql); }

    // Returns the first column of the first row. No row, or a NULL, gives an invalid QVariant. A
    // prepare failure comes back as an error string, so a QCOMPARE prints it instead of passing
    // silently. Floats fall through to the text branch.
    QVariant scalar(const QString& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(connection.handle(), sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return QStringLiteral("error: %1").arg(sqlite3_errmsg(connection.handle()));
        QVariant result;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            switch (sqlite3_column_type(stmt, 0)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                result = qlonglong(sqlite3_column_int64(stmt, 0));
                break;
            case SQLITE_BLOB:
                result = QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                    sqlite3_column_bytes(stmt, 0));
                break;
            default:
                result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            }
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // Stores a photograph with plain SQL.
    void setPhoto(int idKleimo, const QByteArray& bytes)
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(connection.handle(), "update Kleima set tPhoto=? where idKleimo=?", -1, &stmt, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the bytes before the bind returns.
        sqlite3_bind_blob(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, idKleimo);
        QCOMPARE(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }
};

inline QByteArray makeJpeg(int width, int height, QColor color = QColor(170, 70, 50))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    // A dark red block over the middle half keeps the picture from being one colour; for 64 x 48
    // it covers 32 x 24 at (16, 12).
    painter.fillRect(width / 4, height / 4, width / 2, height / 2, Qt::darkRed);
    painter.end();
    return jpeg::encode(image, 80);
}
