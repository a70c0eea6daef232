#pragma once

#include <QString>

class Connection;

// Names of the catalogue file and its tables.
inline constexpr const char* kDatabaseFileName = "kilnmarksdb.mdb";

// Creates the six empty tables (and their link indexes) on an open connection.
void createCatalogueSchema(Connection& connection);

// Creates a new, empty catalogue file at path (which must not exist yet).
void createEmptyCatalogue(const QString& path);

// Checks that an opened catalogue holds every table and column the program uses, so that a
// foreign or damaged file is refused at start-up with a message naming what is missing,
// instead of failing later in the middle of some command. Throws DbError.
void verifyCatalogueSchema(Connection& connection);
