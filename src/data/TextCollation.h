#pragma once

#include <QString>

struct sqlite3;

// The collation declared on every text column: equality ignores letter case
// (Cyrillic included) and nothing else; order is Russian alphabetical with
// Ё right after Е. Program, tools and tests all register it through here.
inline constexpr const char* kTextCollation = "RU_NOCASE";

// Registers the collation on a connection. Returns the SQLite result code.
int registerTextCollation(sqlite3* db);

// The comparison itself, for code that sorts outside the database.
int compareText(const QString& a, const QString& b);
