#pragma once

#include <QString>

// The three place dictionaries as one chain: a country (level 0) holds
// provinces (level 1), a province holds cities (level 2). One table of what
// differs between them drives the tab's lists and its add, edit and delete.
struct SprKind {
    int level;
    // "Strana", "Gubernia", "Gorod": the table is spr+kind, its key id+kind, its name t+kind.
    QString kind;
    // The column that links an entry to its parent's key; empty for countries.
    QString parentLink;

    // The commands' statements spell the table and field names as they always have.
    QString insertTable;
    QString updateTable;
    QString updateWord; // the update sets t+word where id+word=:ID+word

    QString deleteQuestion;
    // Shown when a command needs this dictionary's current entry and the list shows none.
    QString selectEntry;

    // The tab's controls.
    const char* groupBox;
    QString caption;
    const char* grid;
    const char* view;
    const char* column;
    QString columnCaption;
    int columnWidth;
    const char* toolBar;
    const char* addButton;
    const char* deleteButton;
    const char* editButton;
    const char* showAllButton; // nullptr: the list has none (countries)

    QString table() const { return QStringLiteral("spr") + kind; }
    QString keyField() const { return QStringLiteral("id") + kind; }
    QString nameField() const { return QStringLiteral("t") + kind; }
    // The insert's field list: the name, then the parent link.
    QString insertFields() const
    {
        return parentLink.isEmpty() ? nameField() : nameField() + QLatin1Char(',') + parentLink;
    }
    QString updateField() const { return QStringLiteral("t") + updateWord; }
    QString updateKeyParam() const { return QStringLiteral("ID") + updateWord; }
    QString updateTail() const
    {
        return QStringLiteral(" where id") + updateWord + QStringLiteral("=:") + updateKeyParam();
    }
};

inline constexpr int kSprLevels = 3;

// Level 0 to 2: countries, provinces, cities.
const SprKind& sprKind(int level);
