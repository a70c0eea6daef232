#pragma once

#include <QString>

struct sqlite3;

// The collation declared on every text column: equality ignores letter case
// (Cyrillic included) and nothing else; order is Russian alphabetical with
// Ё right after Е. Program, tools and tests all register it through here.
inline constexpr const char* kTextCollation = "RU_NOCASE";

// Registers the collation on a connection, and the quick search's function
// kleima_search(needle, text, comment, lastName, firstName, middleName): true when the needle
// is in the inscription, the comment or the owner's name (its parts joined by blanks, a null
// part read as empty), letter case ignored and Ё read as Е. Returns the SQLite result code.
int registerTextCollation(sqlite3* db);

// The text as the quick search compares it: lower case, Ё as Е.
QString searchFolded(const QString& text);

// The comparison itself, for code that sorts outside the database.
int compareText(const QString& a, const QString& b);
