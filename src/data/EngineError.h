#pragma once

#include <QString>

struct sqlite3;

// The engine's failure as the user reads it: what happened in Russian for the
// failures a user can act on (a full disk, no right to write, a file that another
// program holds or that is damaged), followed by the engine's own words.
QString engineFailure(sqlite3* db);
QString engineFailure(sqlite3* db, int resultCode);
