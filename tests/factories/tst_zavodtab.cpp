/*
 * Drives the factories tab of the real main window end to end, with mouse and key events on its
 * grid, buttons, tab bar and fields. init seeds a fresh catalogue with two countries, three
 * provinces, four cities, four factories and four stamps, each stamp with one collection record.
 * It then starts the shown program with a scripted window system that records every dialog and
 * answers questions from a queue, and moves to tab 1. Each test checks three views together: rows
 * read back with plain SQL, the grid's focused and marked row with the details panel's texts and
 * appearance, and the questions recorded by the window system. cleanup fails a test that showed an
 * error or left a queued answer unused, then tears everything down in reverse order of creation.
 */
#include "ChoiceList.h"
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "MainWindow.h"
#include "MemoEdit.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "FieldLook.h"
#include "ShownProgram.h"
#include "factories/ZavodStrip.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "factories/ZavodList.h"
#include "factories/ZavodTab.h"
#include "factories/ZavodWriter.h"

#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;
using Answer = WindowSystem::Answer;

// Registers Answer with the meta-type system; the data-driven guard tests need this so their
// QFETCH columns can hold QList<Answer>.
Q_DECLARE_METATYPE(Answer)

// The "Заводы" tab used through the real window: the list, the details panel,
// its edit mode and guards, save, add and delete. Questions are answered by
// the scripted window system; the catalogue is checked with plain SQL.
class tst_ZavodTab : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before, and cleanup after, each test function and each data row, so every
    // row starts from a freshly seeded catalogue and a newly started program.
    void init();
    void cleanup();

    void listStatement();
    void listSortedByCountry();
    // Each _data slot supplies the rows that QtTest runs its same-named test function with, one
    // full init/cleanup cycle per row.
    void ownerColumn_data();
    void ownerColumn();
    void detailsOfTheClickedFactory_data();
    void detailsOfTheClickedFactory();
    void appearance_data();
    void appearance();
    void doubleClick_data();
    void doubleClick();
    void clickOnTheEditedRowReloads();
    void focusGuard_data();
    void focusGuard();
    void focusGuardWhileAdding_data();
    void focusGuardWhileAdding();
    void focusGuardSaveReordersTheList_data();
    void focusGuardSaveReordersTheList();
    void tabGuard_data();
    void tabGuard();
    void leavingOtherTabsNeverAsks_data();
    void leavingOtherTabsNeverAsks();
    void keyboardMoveThenEditSavesTheShownFactory();
    void addAndSave_data();
    void addAndSave();
    void addAndCancel();
    void placeQuestions_data();
    void placeQuestions();
    void newCountryThenNoToTheProvince();
    void updateRewritesCodeAndDate();
    void deleteFactory_data();
    void deleteFactory();
    void deleteAnsweredNo();
    void failureLeavesNothingHalfDone_data();
    void failureLeavesNothingHalfDone();
    void longTextsShowTheirBeginning();
    void noCurrentFactory_data();
    void noCurrentFactory();

private:
    // Reads through the program's context, so these accessors are valid only between a successful
    // init and cleanup, which resets m_program.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    ZavodTab* tab() const { return window()->TabSheet2(); }
    // Finds a widget by object name anywhere below the main window. qFatal ends the whole run
    // rather than one check, so a missing or renamed widget stops everything instead of letting
    // later checks read null.
    template <typename T> T* find(const QString& name) const
    {
        T* found = window()->findChild<T*>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }
    // Each named lookup goes through find, so it aborts the run if its widget is absent.
    GridView* grid() const { return find<GridView>(QStringLiteral("cxGridDBTableView1")); }
    QGroupBox* details() const { return find<QGroupBox>(QStringLiteral("grpZavodInfo")); }
    ChoiceList* place(const char* name) const { return find<ChoiceList>(QString::fromLatin1(name)); }
    QLineEdit* edit(const char* name) const { return find<QLineEdit>(QString::fromLatin1(name)); }
    MemoEdit* comment() const { return find<MemoEdit>(QStringLiteral("ZavodComment")); }
    QAbstractButton* button(const char* name) const { return find<QAbstractButton>(QString::fromLatin1(name)); }

    // The user's gestures.
    void click(const char* buttonName);
    // Both row gestures take grid rows as rowOf returns them and fail on a negative row, which is
    // rowOf's answer for a key that is no longer listed.
    void clickRow(int row);
    void doubleClickRow(int row);
    // Гучков in the edit appearance with a typed address (and country, when given), the guard's answers queued.
    void editGuchkovPending(const QString& country, const QList<Answer>& answers);
    // Index 1 is the factories tab and index 0 the stamps tab, going by the rows of
    // leavingOtherTabsNeverAsks_data.
    void switchTab(int index);
    void type(QLineEdit* field, const QString& text);
    void type(ChoiceList* list, const QString& text);

    // Position of a factory key in the list query's records, or -1 when the key is not listed.
    int rowOf(qint64 key) const;
    // Key of the list query's current record; after a keyboard move this can differ from the
    // factory the panel shows.
    qint64 currentKey() const;
    // Converted to int so it compares directly with the int expectedMode columns of the data rows.
    int mode() const { return int(tab()->ZavodMode); }
    QStringList items(const QComboBox* list) const;
    QStringList column(int column) const;
    // The stored columns of one factory, in the order the save writes them.
    QVariantList stored(qint64 key) const;
    int count(const QString& table) const;
    // Key of a dictionary entry by name, or 0 when the query finds no row; the place tests read 0
    // as "not in the dictionary".
    qint64 idOf(const QString& kind, const QString& name) const;
    void checkAppearance(bool editing) const;
    void checkListOn(qint64 key) const;
    // The panel's texts: three places, address, three name parts, comment.
    QStringList shownTexts() const;

    // Members are destroyed in cleanup in reverse order: spy, program, window system, catalogue,
    // so nothing outlives what it points into.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // Counts openings of the factory list query. It is created after start-up, so it sees only
    // reopenings caused by the test itself.
    std::unique_ptr<QSignalSpy> m_reopened;

    // Keys returned by the inserts in init; they stay 0 until init runs.
    qint64 m_russia = 0, m_poland = 0;
    qint64 m_moscowProvince = 0, m_tverProvince = 0, m_warsawProvince = 0;
    qint64 m_moscow = 0, m_klin = 0, m_tver = 0, m_warsaw = 0;
    // Factories: Гучков (Russia, two stamps), Шульц (Poland, one stamp),
    // Бергъ (links to nothing, null first name), Морозов (Russia, after Шульц).
    qint64 m_guchkov = 0, m_schulz = 0, m_berg = 0, m_morozov = 0;
    // Stamp keys are kept so tests can rewrite a specific stamp's text.
    qint64 m_guchkovStamps[2] = {0, 0};
    qint64 m_schulzStamp = 0, m_ownerlessStamp = 0;
};

namespace {

// Text of the information shown when delete, edit or double click find no current factory.
const QString kChooseFactory = QStringLiteral("Выберите завод, в который хотите внести изменения");
// Text of the guard's Yes/No/Cancel question, asked when focus or the tab leaves a pending edit.
const QString kUnsaved = QStringLiteral("Вы не сохранили изменения. Сохранить?");
const QString kUnsavedCaption = QStringLiteral("Несохраненная запись");
// Matches Гучков's seeded address, so a reloaded panel or an unsaved catalogue row can be told
// apart from kTypedAddress.
const QString kGuchkovAddress = QStringLiteral("Москва, Садовая 1");
const QString kTypedAddress = QStringLiteral("Ильинка 5");

// Expected lines of the list query, compared verbatim, trailing blanks included. The query joins
// country, province and city by their links and orders by country name; tOwner glues the three
// name parts with single blanks.
const QStringList kListStatement = {
    QStringLiteral("select Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,"
                   "Zavod.tFName,Zavod.tMName,Zavod.idZavod,Zavod.mComment,(tLName+' '+tFName+' '+tMName)as tOwner, "),
    QStringLiteral("sprStrana.tStrana,sprGorod.tGorod,sprGubernia.tGubernia "),
    QStringLiteral("From ((Zavod left join sprStrana on Zavod.lnkStrana=sprStrana.idStrana) "),
    QStringLiteral("     left join sprGubernia on Zavod.lnkGubernia=sprGubernia.idGubernia) "),
    QStringLiteral("     left join sprGorod on Zavod.lnkGorod=sprGorod.idGorod order by sprStrana.tStrana asc"),
};

// Parses dtCreated as the catalogue stores it. Any other format yields an invalid QDateTime, which
// the callers reject through isValid.
QDateTime storedTime(const QVariant& value)
{
    return QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void tst_ZavodTab::init()
{
    // A new catalogue per test, so inserts, deletes and triggers from one row never reach the
    // next.
    m_catalogue = std::make_unique<TestCatalogue>();
    // A failed check inside init skips the test function, and cleanup still runs with whatever was
    // created.
    QVERIFY(m_catalogue->isValid());
    // Written before start-up so the program reads it; the user name matches the tOwner value put
    // into ItemsCol below.
    m_catalogue->writeFile(QStringLiteral("conf.ini"), "[Kleima]\r\nUsername=tester\r\n");
    TestCatalogue& c = *m_catalogue;
    const QString strana = QStringLiteral("insert into sprStrana (tStrana) values (?)");
    const QString gubernia = QStringLiteral("insert into sprGubernia (tGubernia, lnkStrana) values (?, ?)");
    const QString gorod = QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (?, ?)");
    // The place chains are Россия > Московская > Москва and Клин, Россия > Тверская > Тверь, and
    // Польша > Варшавская > Варшава; each province links its country and each city its province.
    m_russia = c.insert(strana, {QStringLiteral("Россия")});
    m_poland = c.insert(strana, {QStringLiteral("Польша")});
    m_moscowProvince = c.insert(gubernia, {QStringLiteral("Московская"), m_russia});
    m_tverProvince = c.insert(gubernia, {QStringLiteral("Тверская"), m_russia});
    m_warsawProvince = c.insert(gubernia, {QStringLiteral("Варшавская"), m_poland});
    m_moscow = c.insert(gorod, {QStringLiteral("Москва"), m_moscowProvince});
    m_klin = c.insert(gorod, {QStringLiteral("Клин"), m_moscowProvince});
    m_tver = c.insert(gorod, {QStringLiteral("Тверь"), m_tverProvince});
    m_warsaw = c.insert(gorod, {QStringLiteral("Варшава"), m_warsawProvince});

    // The ten columns are bound in the same order that ZavodWriter::kColumns and stored() use.
    const QString zavod = QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tAddress, tLName, "
                                         "tFName, tMName, mComment, tCode, dtCreated) values (?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?)");
    // The first name saved empty: the stored single blank.
    m_guchkov = c.insert(zavod, {m_russia, m_moscowProvince, m_moscow, kGuchkovAddress, QStringLiteral("Гучков"),
                                 QStringLiteral(" "), QStringLiteral("Иванович"),
                                 QStringLiteral("Первая строка\r\nВторая строка"), QStringLiteral("K-1"),
                                 QStringLiteral("2001-02-03 04:05:06")});
    // Шульц's code is a single blank, the same value a save writes into tCode.
    m_schulz =
        c.insert(zavod, {m_poland, m_warsawProvince, m_warsaw, QStringLiteral("Варшава, Вольская 3"),
                         QStringLiteral("Шульц"), QStringLiteral("Карл"), QStringLiteral("Фридрих"),
                         QStringLiteral("Кирпич красный"), QStringLiteral(" "), QStringLiteral("2002-03-04 05:06:07")});
    // Бергъ's place links 99, 98 and 97 find no dictionary entry, so the left joins give null
    // names and his row sorts first; address, first name, comment, code and date are null.
    m_berg = c.insert(zavod, {99, 98, 97, QVariant(), QStringLiteral("Бергъ"), QVariant(), QStringLiteral("Петрович"),
                              QVariant(), QVariant(), QVariant()});
    // Морозов is in Russia and was inserted after Гучков, so among Russia's factories he comes
    // right after him in the database's order.
    m_morozov = c.insert(zavod, {m_russia, m_tverProvince, m_tver, QStringLiteral("Тверь, Заволжье"),
                                 QStringLiteral("Морозов"), QStringLiteral("Савва"), QStringLiteral("Тимофеевич"),
                                 QString(), QStringLiteral(" "), QStringLiteral("2003-04-05 06:07:08")});

    // Each stamp gets one Kleima row and one ItemsCol row, and the stamp then links back to its
    // record, giving four rows in each table that the delete tests count against.
    const auto stamp = [&c](const QString& text, qint64 factory) {
        const qint64 id =
            c.insert(QStringLiteral("insert into Kleima (lnkZavod, tText) values (?, ?)"), {factory, text});
        const qint64 item = c.insert(
            QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, 0, 'tester')"), {id});
        c.exec(QStringLiteral("update Kleima set lnkItemsCol = %1 where idKleimo = %2").arg(item).arg(id));
        return id;
    };
    m_guchkovStamps[0] = stamp(QStringLiteral("Гучковъ"), m_guchkov);
    m_guchkovStamps[1] = stamp(QStringLiteral("Г.И."), m_guchkov);
    m_schulzStamp = stamp(QStringLiteral("Шульцъ"), m_schulz);
    // A stamp whose factory link reads 0: a delete without a current factory must leave it.
    m_ownerlessStamp = stamp(QStringLiteral("Ничей"), 0);

    // startShownProgram fills m_program. A failure is reported through the test state rather than
    // a return value, so the early return keeps the tab switch from touching a program that never
    // started.
    m_ws = std::make_unique<ScriptedWindowSystem>();
    startShownProgram(m_program, *m_ws, *m_catalogue);
    if (QTest::currentTestFailed())
        return;
    // Clicks the factories tab the way a user would, so every test starts there.
    switchTab(1);
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    // Start-up and the first entry into the tab must ask nothing, which lets the tests treat every
    // recorded call as their own.
    QVERIFY(m_ws->calls.isEmpty());
    m_reopened = std::make_unique<QSignalSpy>(&data().ADOZavod, &Query::opened);
}

void tst_ZavodTab::cleanup()
{
    // m_ws is null when init stopped before creating it, and then there is nothing to check.
    if (m_ws) {
        // Any error dialog shown during a test fails it here, unless the test removed the recorded
        // calls itself.
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
        verifyEveryQuestionAnswered(*m_ws);
    }
    // The spy is connected to a query owned by the program, so it goes first; the program is then
    // destroyed before the window system and catalogue it uses.
    m_reopened.reset();
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

// ---------------------------------------------------------------- helpers

void tst_ZavodTab::click(const char* buttonName)
{
    // Requires the button to be visible and enabled, so clicking a hidden Save or a disabled Edit
    // fails instead of silently doing nothing.
    QAbstractButton* b = button(buttonName);
    QVERIFY2(b->isVisible() && b->isEnabled(), buttonName);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

void tst_ZavodTab::clickRow(int row)
{
    // A failed check here returns only from the helper; the test function continues, but QtTest
    // has already recorded the failure.
    QVERIFY(row >= 0);
    GridGestures::clickRow(grid(), row);
}

void tst_ZavodTab::editGuchkovPending(const QString& country, const QList<Answer>& answers)
{
    // Shows Гучков, enters edit mode with the button and replaces the address, so the edit is
    // pending with known values.
    clickRow(rowOf(m_guchkov));
    click("btnZavodEditZavod");
    type(edit("ZavodAddress"), kTypedAddress);
    if (!country.isEmpty())
        type(place("ZavodStrana"), country);
    // Answers are queued after the typing, in the order of the questions to come: the guard's
    // first, then any question asked by the save it starts.
    for (const Answer answer : answers)
        m_ws->queueAnswer(answer);
}

void tst_ZavodTab::doubleClickRow(int row)
{
    QVERIFY(row >= 0);
    GridGestures::doubleClickRow(grid(), row);
}

void tst_ZavodTab::switchTab(int index)
{
    // Clicks the centre of the tab's own rectangle, so the switch goes through the tab bar's mouse
    // handling and the guard runs as for a user.
    QTabBar* bar = window()->PageControl1()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void tst_ZavodTab::type(QLineEdit* field, const QString& text)
{
    // Focus and select-all make the typed text replace the whole content. For example, with
    // "Москва, Садовая 1" selected, typing "Ильинка 5" leaves exactly "Ильинка 5".
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    // Nothing would be typed for empty text, so Backspace deletes the selection and leaves the
    // field empty.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        typeText(field, text);
    // Confirms the field now holds exactly the requested text, so later checks never start from a
    // half-typed value.
    QCOMPARE(field->text(), text);
}

void tst_ZavodTab::type(ChoiceList* list, const QString& text)
{
    list->setFocus(Qt::MouseFocusReason);
    // The list's line edit takes the keys; the list's own text is checked as well, because the
    // panel reads places through it.
    type(list->lineEdit(), text);
    QCOMPARE(list->text(), text);
}

int tst_ZavodTab::rowOf(qint64 key) const
{
    // Scans the query's records in order, and these are the grid's rows: checkListOn compares the
    // grid's focused row with this index.
    const Query& q = data().ADOZavod;
    const int column = q.fieldIndex(QStringLiteral("idZavod"));
    for (int row = 0; row < q.recordCount(); ++row) {
        if (q.valueAt(row, column).toLongLong() == key)
            return row;
    }
    return -1;
}

qint64 tst_ZavodTab::currentKey() const
{
    return data().ADOZavod.value(QStringLiteral("idZavod")).toLongLong();
}

QStringList tst_ZavodTab::items(const QComboBox* list) const
{
    QStringList result;
    // Every entry in order, including a "Все" entry where the list has one.
    for (int i = 0; i < list->count(); ++i)
        result << list->itemText(i);
    return result;
}

QStringList tst_ZavodTab::column(int column) const
{
    QStringList cells;
    // Reads display texts from the grid's model, so null fields come back as empty strings.
    const QAbstractItemModel* model = grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        cells << model->data(model->index(row, column)).toString();
    return cells;
}

QVariantList tst_ZavodTab::stored(qint64 key) const
{
    // Indexes of the result: 0 country, 1 province, 2 city, 3 address, 4 surname, 5 first name, 6
    // patronymic, 7 comment, 8 code, 9 date.
    const QList<QVariantList> rows = m_catalogue->rows(
        QStringLiteral("select lnkStrana, lnkGubernia, lnkGorod, tAddress, tLName, tFName, tMName, mComment, tCode, "
                       "dtCreated from Zavod where idZavod = ?"),
        {key});
    // An empty list means the factory is no longer stored; the delete tests check for exactly
    // that.
    return rows.isEmpty() ? QVariantList() : rows.first();
}

int tst_ZavodTab::count(const QString& table) const
{
    // The table name is appended directly, so callers pass only fixed table names.
    return m_catalogue->scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

qint64 tst_ZavodTab::idOf(const QString& kind, const QString& name) const
{
    // kind fills the id, table and name columns, so "Strana" reads idStrana from sprStrana by
    // tStrana. Ordering by key returns the earliest entry when a name appears twice.
    return m_catalogue->scalar(QStringLiteral("select id%1 from spr%1 where t%1 = ? order by id%1").arg(kind), {name})
        .toLongLong();
}

QStringList tst_ZavodTab::shownTexts() const
{
    // The order matches the expected lists in detailsOfTheClickedFactory_data and addAndSave.
    return {place("ZavodStrana")->text(), place("ZavodGubernia")->text(), place("ZavodGorod")->text(),
            edit("ZavodAddress")->text(), edit("ZavodLName")->text(),     edit("ZavodFName")->text(),
            edit("ZavodMName")->text(),   comment()->memoText()};
}

void tst_ZavodTab::checkListOn(qint64 key) const
{
    // The key must be listed, and the query's current record, the grid's focused row, its current
    // index and its one marked row must all agree on it.
    const int row = rowOf(key);
    QVERIFY(row >= 0);
    QCOMPARE(currentKey(), key);
    QCOMPARE(grid()->focusedRow(), row);
    QCOMPARE(grid()->currentIndex().row(), row);
    // The marked row, as soon as the gesture is over.
    QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid()->selectionModel()->selectedRows().first().row(), row);
}

void tst_ZavodTab::checkAppearance(bool editing) const
{
    QGroupBox* box = details();
    // Edit mode shows itself through the "* " prefix on the title and a red caption; viewing shows
    // the plain title in black.
    QCOMPARE(box->title(), editing ? QStringLiteral("* Подробные данные") : QStringLiteral("Подробные данные"));
    QCOMPARE(box->palette().color(QPalette::WindowText), editing ? QColor(Qt::red) : QColor(Qt::black));
    // Only the caption turns red: the controls inside keep their own text colour.
    for (const char* name : {"Label14", "Label20", "Label19"})
        QCOMPARE(find<QLabel>(QString::fromLatin1(name))->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));

    // While editing, Add, Edit and Delete are disabled and only Save and Cancel are shown and
    // usable; viewing is the reverse.
    for (const char* name : {"btnZavodAddZavod", "btnZavodEditZavod", "btnZavodDelZavod"})
        QVERIFY2(button(name)->isEnabled() == !editing, name);
    for (const char* name : {"btnZavodSave", "btnZavodCancel"}) {
        QVERIFY2(button(name)->isVisible() == editing, name);
        QVERIFY2(button(name)->isEnabled() == editing, name);
    }

    // Editing: white fields. Viewing: the fields read as labels, on the box's own background as drawn.
    const auto checkBackground = [&](QWidget* field) {
        // Compares the colours as actually drawn, the field's against the box's, so the check
        // holds whatever palette or style produced them.
        const FieldColours seen = fieldColours(box, field);
        QVERIFY2(seen.field == (editing ? QColor(Qt::white) : seen.box), qPrintable(field->objectName()));
    };
    // Place lists are disabled in view mode, whereas the line edits below stay enabled but
    // read-only and frameless.
    for (const char* name : {"ZavodStrana", "ZavodGubernia", "ZavodGorod"}) {
        QVERIFY2(place(name)->isEnabled() == editing, name);
        checkBackground(place(name));
    }
    for (const char* name : {"ZavodAddress", "ZavodLName", "ZavodFName", "ZavodMName"}) {
        QVERIFY2(edit(name)->palette().color(QPalette::Text) == QApplication::palette().color(QPalette::Text), name);
        QVERIFY2(edit(name)->isReadOnly() == !editing, name);
        QVERIFY2(edit(name)->hasFrame() == editing, name);
        QVERIFY2(edit(name)->isEnabled(), name);
        checkBackground(edit(name));
    }
    QCOMPARE(comment()->isReadOnly(), !editing);
    QCOMPARE(comment()->frameShape() != QFrame::NoFrame, editing);
    checkBackground(comment());
}

// ---------------------------------------------------------------- the list

void tst_ZavodTab::listStatement()
{
    Query& q = data().ADOZavod;
    // sqlLines must match line by line; sqlText is the same lines joined with CRLF, with a final
    // CRLF.
    QCOMPARE(q.sqlLines(), kListStatement);
    QCOMPARE(q.sqlText(), kListStatement.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // The grid must be bound to the same data source whose query the tests read through
    // data().ADOZavod.
    QCOMPARE(grid()->dataSource(), &data().DSZavod);

    // Columns and their fields.
    const QStringList captions = {QStringLiteral("Страна"), QStringLiteral("Губерния"), QStringLiteral("Город/Уезд"),
                                  QStringLiteral("Владелец завода")};
    const QStringList fields = {QStringLiteral("tStrana"), QStringLiteral("tGubernia"), QStringLiteral("tGorod"),
                                QStringLiteral("tOwner")};
    const int widths[] = {86, 105, 91, 67};
    QCOMPARE(grid()->columns().size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(grid()->columns().at(i)->caption(), captions.at(i));
        QCOMPARE(grid()->columns().at(i)->field(), fields.at(i));
        QCOMPARE(grid()->columns().at(i)->width(), widths[i]);
    }
    // The grid never edits cells and marks whole rows, which the selectedRows checks in
    // checkListOn depend on.
    QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid()->selectionBehavior(), QAbstractItemView::SelectRows);

    // The ten columns every factory save writes, in this order.
    QCOMPARE(ZavodWriter::kColumns,
             QStringLiteral("lnkStrana,lnkGubernia,lnkGorod,tAddress,tLName,tFName,tMName,mComment,tCode,dtCreated"));
}

void tst_ZavodTab::listSortedByCountry()
{
    // Links that find no country come first (null sorts first); one country's factories in the database's order.
    QCOMPARE(column(0),
             QStringList({QString(), QStringLiteral("Польша"), QStringLiteral("Россия"), QStringLiteral("Россия")}));
    QCOMPARE(column(1), QStringList({QString(), QStringLiteral("Варшавская"), QStringLiteral("Московская"),
                                     QStringLiteral("Тверская")}));
    QCOMPARE(column(2),
             QStringList({QString(), QStringLiteral("Варшава"), QStringLiteral("Москва"), QStringLiteral("Тверь")}));
    // Гучков was inserted before Морозов, so within Russia he comes first: row 2, then row 3.
    QCOMPARE(rowOf(m_guchkov), 2);
    QCOMPARE(rowOf(m_morozov), 3);

    // After start-up (and each entry into the tab) the first row is focused and shown in the view appearance.
    checkListOn(m_berg);
    QCOMPARE(tab()->shownZavodKey(), m_berg);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Бергъ"));
    QCOMPARE(mode(), int(EditMode::None));
    checkAppearance(false);
}

void tst_ZavodTab::ownerColumn_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("owner");

    QTest::newRow("three name parts") << QStringLiteral("Шульц") << QStringLiteral("Шульц Карл Фридрих");
    // The stored single blank sits between the two separating blanks.
    QTest::newRow("first name stored as a single blank")
        << QStringLiteral("Гучков") << QStringLiteral("Гучков   Иванович");
    QTest::newRow("null first name") << QStringLiteral("Бергъ") << QString();
}

void tst_ZavodTab::ownerColumn()
{
    QFETCH(QString, factory);
    QFETCH(QString, owner);

    // Surnames are unique in the seed, so the lookup finds one key.
    const qint64 key =
        m_catalogue->scalar(QStringLiteral("select idZavod from Zavod where tLName = ?"), {factory}).toLongLong();
    const int row = rowOf(key);
    QVERIFY(row >= 0);
    QCOMPARE(column(3).at(row), owner);
    // tOwner is null exactly when the expected owner text is empty, which here is Бергъ's row with
    // its null first name.
    QCOMPARE(data().ADOZavod.valueAt(row, data().ADOZavod.fieldIndex(QStringLiteral("tOwner"))).isNull(),
             owner.isEmpty());
}

void tst_ZavodTab::detailsOfTheClickedFactory_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("every field") << QStringLiteral("Гучков")
                                 << QStringList{
                                        QStringLiteral("Россия"),   QStringLiteral("Московская"),
                                        QStringLiteral("Москва"),   kGuchkovAddress,
                                        QStringLiteral("Гучков"),   QStringLiteral(" "),
                                        QStringLiteral("Иванович"), QStringLiteral("Первая строка\r\nВторая строка")};
    // Links that find no dictionary entry show as empty text; null columns as empty text.
    QTest::newRow("orphan place links, null fields")
        << QStringLiteral("Бергъ") << QStringList{QString(),
                                                  QString(),
                                                  QString(),
                                                  QString(),
                                                  QStringLiteral("Бергъ"),
                                                  QString(),
                                                  QStringLiteral("Петрович"),
                                                  QString()};
}

void tst_ZavodTab::detailsOfTheClickedFactory()
{
    QFETCH(QString, factory);
    QFETCH(QStringList, expected);

    // Start from another factory, so the click has something to replace.
    clickRow(rowOf(m_schulz));
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Шульц"));

    const qint64 key =
        m_catalogue->scalar(QStringLiteral("select idZavod from Zavod where tLName = ?"), {factory}).toLongLong();
    // The second click replaces Шульц's details with the chosen factory's, without any question,
    // since nothing is being edited.
    clickRow(rowOf(key));
    QCOMPARE(shownTexts(), expected);
    QCOMPARE(tab()->shownZavodKey(), key);
    checkListOn(key);
    checkAppearance(false);
    QCOMPARE(mode(), int(EditMode::None));
    QVERIFY(m_ws->calls.isEmpty());
}

// ---------------------------------------------------------------- appearance and edit mode

void tst_ZavodTab::appearance_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("expectedMode");

    QTest::newRow("start-up") << "start-up" << false << int(EditMode::None);
    QTest::newRow("double click") << "double click" << true << int(EditMode::Editing);
    QTest::newRow("Изменить завод") << "edit" << true << int(EditMode::Editing);
    QTest::newRow("Доб.завод") << "add" << true << int(EditMode::Adding);
    QTest::newRow("Отменить after an edit") << "edit, cancel" << false << int(EditMode::None);
    QTest::newRow("Отменить after an add") << "add, cancel" << false << int(EditMode::None);
    QTest::newRow("Сохранить") << "edit, save" << false << int(EditMode::None);
    QTest::newRow("click on the edited row") << "edit, click" << false << int(EditMode::Editing);
}

void tst_ZavodTab::appearance()
{
    QFETCH(QString, action);
    QFETCH(bool, editing);
    QFETCH(int, expectedMode);

    // The action string is matched by prefix and suffix, so "edit, save" clicks Edit and then
    // Save, and "edit, click" clicks Edit and then the same row again.
    const int row = rowOf(m_guchkov);
    clickRow(row);
    if (action == QLatin1String("double click"))
        doubleClickRow(row);
    if (action.startsWith(QLatin1String("edit")))
        click("btnZavodEditZavod");
    if (action.startsWith(QLatin1String("add")))
        click("btnZavodAddZavod");
    if (action.endsWith(QLatin1String(", cancel")))
        click("btnZavodCancel");
    if (action.endsWith(QLatin1String(", save")))
        click("btnZavodSave");
    if (action.endsWith(QLatin1String(", click")))
        clickRow(row);

    // For "edit, click" the appearance returns to viewing while the mode stays Editing; the
    // clickOnTheEditedRowReloads test follows that case further.
    checkAppearance(editing);
    QCOMPARE(mode(), expectedMode);
    QVERIFY(m_ws->calls.isEmpty());
}

void tst_ZavodTab::doubleClick_data()
{
    QTest::addColumn<bool>("onAnotherRow");
    QTest::newRow("on the focused row") << false;
    QTest::newRow("on another row") << true;
}

void tst_ZavodTab::doubleClick()
{
    QFETCH(bool, onAnotherRow);

    // Either Гучков is already shown, or Шульц is shown and the press below moves to Гучков.
    clickRow(rowOf(onAnotherRow ? m_schulz : m_guchkov));
    const int row = rowOf(m_guchkov);
    QWidget* viewport = grid()->viewport();
    // A press and release before the double click reproduce what a real double click delivers: a
    // first click, then the double-click event and its release.
    const QPoint pos = grid()->visualRect(grid()->model()->index(row, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    QCOMPARE(tab()->shownZavodKey(), m_guchkov);
    // Something the double click must not reload: it keeps the values shown.
    edit("ZavodAddress")->setText(kTypedAddress);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);

    // The status panel shows "dblclick", which lets the test tell that the double-click handler
    // ran.
    QCOMPARE(window()->statusPanel()->text(), QStringLiteral("dblclick"));
    QCOMPARE(mode(), int(EditMode::Editing));
    // The click that ended the double click was swallowed: edit appearance and the value survive it.
    QVERIFY(!tab()->SkipZavodCellClick);
    checkAppearance(true);
    QCOMPARE(edit("ZavodAddress")->text(), kTypedAddress);
    QCOMPARE(tab()->shownZavodKey(), m_guchkov);
    checkListOn(m_guchkov);
    // QTRY_VERIFY waits for the focus to reach the country list, since the move may take effect
    // only after pending events run.
    QTRY_VERIFY(place("ZavodStrana")->hasFocus());
    QVERIFY(m_ws->calls.isEmpty());

    // The next click is a click again: no change of focus, so no question; the stored values come back.
    clickRow(row);
    // Гучков's stored address is back: the plain click reloaded the panel and dropped the typed
    // value.
    QCOMPARE(edit("ZavodAddress")->text(), kGuchkovAddress);
    checkAppearance(false);
    QCOMPARE(mode(), int(EditMode::Editing));
}

void tst_ZavodTab::clickOnTheEditedRowReloads()
{
    const int row = rowOf(m_guchkov);
    clickRow(row);
    click("btnZavodEditZavod");
    type(edit("ZavodAddress"), kTypedAddress);
    // A country missing from the dictionary would trigger a question on save; the click asks
    // nothing, which shows that no save ran.
    type(place("ZavodStrana"), QStringLiteral("Атлантида"));

    clickRow(row);
    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(edit("ZavodAddress")->text(), kGuchkovAddress);
    QCOMPARE(place("ZavodStrana")->text(), QStringLiteral("Россия"));
    checkAppearance(false);
    QCOMPARE(mode(), int(EditMode::Editing));

    // The mode was kept, so the next change of focus asks again.
    m_ws->queueAnswer(Answer::No);
    // The answer No declines the guard's save, so the mode ends and the panel moves on to Шульц.
    clickRow(rowOf(m_schulz));
    QCOMPARE(m_ws->texts(Kind::MessageBox), QStringList{kUnsaved});
    QCOMPARE(mode(), int(EditMode::None));
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Шульц"));
    // The address typed earlier was never written.
    QCOMPARE(stored(m_guchkov).at(3).toString(), kGuchkovAddress);
}

// ---------------------------------------------------------------- guards

void tst_ZavodTab::focusGuard_data()
{
    QTest::addColumn<QString>("gesture");       // "click" on Морозов's row or "arrow key" down to it
    QTest::addColumn<QList<Answer>>("answers"); // the guard's, then the save's own questions
    QTest::addColumn<QString>("country");       // typed into ZavodStrana; empty: left as shown
    QTest::addColumn<bool>("saved");            // Гучков holds the typed address
    QTest::addColumn<int>("expectedMode");
    QTest::addColumn<QString>("panel");  // "other" (Морозов), "typed" or "stored" (Гучков)
    QTest::addColumn<QString>("listOn"); // "edited" (Гучков) or "other"

    // Each list holds the answers for one row, in the order the questions come.
    const QList<Answer> yes{Answer::Yes}, no{Answer::No}, cancel{Answer::Cancel};
    const QList<Answer> yesThenNo{Answer::Yes, Answer::No};
    const QString shown;
    const QString atlantis = QStringLiteral("Атлантида");
    const int none = int(EditMode::None), editing = int(EditMode::Editing);
    // The two gestures times four answer cases give eight rows.
    for (const char* gesture : {"click", "arrow key"}) {
        // As the save button: the list ends on the saved factory and the panel shows it, whatever the gesture.
        QTest::addRow("%s, Yes", gesture) << gesture << yes << shown << true << none << "stored"
                                          << "edited";
        // Cancelling refills the panel from the list's current row.
        QTest::addRow("%s, No", gesture) << gesture << no << shown << false << none << "other"
                                         << "other";
        QTest::addRow("%s, Cancel", gesture) << gesture << cancel << shown << false << editing << "typed"
                                             << "edited";
        // Yes starts the save, and No to adding Атлантида as a new country stops it, so the edit
        // stays pending with the list back on Гучков.
        QTest::addRow("%s, Yes, the save stops at a place question", gesture)
            << gesture << yesThenNo << atlantis << false << editing << "typed"
            << "edited";
    }
}

void tst_ZavodTab::focusGuard()
{
    QFETCH(QString, gesture);
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, country);
    QFETCH(bool, saved);
    QFETCH(int, expectedMode);
    QFETCH(QString, panel);
    QFETCH(QString, listOn);

    // Морозов is the row below Гучков.
    QCOMPARE(rowOf(m_morozov), rowOf(m_guchkov) + 1);
    // Снимок of Морозов's row before the gesture: the guard must never write into the factory the
    // focus moves to.
    const QVariantList morozovBefore = stored(m_morozov);
    editGuchkovPending(country, answers);
    // With the grid focused, the Down key moves the current row from Гучков to Морозов, the row
    // below.
    if (gesture == QLatin1String("arrow key")) {
        grid()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(grid(), Qt::Key_Down);
    } else {
        clickRow(rowOf(m_morozov));
    }

    // Exactly one recorded call per queued answer: every answer was used and nothing more was
    // asked.
    QCOMPARE(m_ws->calls.size(), answers.size());
    const ScriptedWindowSystem::Call question = m_ws->calls.first();
    QCOMPARE(question.kind, Kind::MessageBox);
    QCOMPARE(question.text, kUnsaved);
    QCOMPARE(question.caption, kUnsavedCaption);
    QCOMPARE(question.buttons, WindowSystem::Buttons::YesNoCancel);
    if (answers.size() > 1)
        QCOMPARE(m_ws->calls.at(1).caption, QStringLiteral("Новая страна"));

    // Only Yes with no further question writes the typed address into Гучков's row.
    QCOMPARE(stored(m_guchkov).at(3).toString(), saved ? kTypedAddress : kGuchkovAddress);
    QCOMPARE(stored(m_morozov), morozovBefore);
    QCOMPARE(count(QStringLiteral("Zavod")), 4);
    // Two countries still, so answering No to the country question added nothing.
    QCOMPARE(count(QStringLiteral("sprStrana")), 2);
    QCOMPARE(mode(), expectedMode);
    checkAppearance(expectedMode != int(EditMode::None));
    // After Yes or Cancel the list is back on Гучков; after No it stays on Морозов.
    checkListOn(listOn == QLatin1String("edited") ? m_guchkov : m_morozov);
    QVERIFY(!tab()->SkipZavodCellClick);
    if (panel == QLatin1String("other")) {
        QCOMPARE(tab()->shownZavodKey(), m_morozov);
        QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Морозов"));
        return;
    }
    QCOMPARE(tab()->shownZavodKey(), m_guchkov);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Гучков"));
    QCOMPARE(edit("ZavodAddress")->text(), kTypedAddress);
    // After a completed save there is nothing left to finish.
    if (expectedMode == int(EditMode::None))
        return;

    // The edit kept is saved into the factory it belongs to.
    if (!country.isEmpty())
        type(place("ZavodStrana"), QStringLiteral("Россия"));
    click("btnZavodSave");
    // The second save asked nothing: the call count is unchanged from the guard step.
    QCOMPARE(m_ws->calls.size(), answers.size());
    QCOMPARE(stored(m_guchkov).at(3).toString(), kTypedAddress);
    QCOMPARE(stored(m_morozov), morozovBefore);
    QCOMPARE(mode(), int(EditMode::None));
    checkListOn(m_guchkov);
}

void tst_ZavodTab::focusGuardWhileAdding_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("questions"); // the double click's second press asks again

    QTest::newRow("click") << "click" << 1;
    QTest::newRow("arrow key") << "arrow key" << 1;
    QTest::newRow("double click") << "double click" << 2;
}

void tst_ZavodTab::focusGuardWhileAdding()
{
    QFETCH(QString, gesture);
    QFETCH(int, questions);

    // Rows of the four seeded factories, to prove that the add never writes into one of them.
    QList<QVariantList> before;
    for (const qint64 key : {m_guchkov, m_schulz, m_berg, m_morozov})
        before << stored(key);
    clickRow(rowOf(m_guchkov));
    click("btnZavodAddZavod");
    type(place("ZavodStrana"), QStringLiteral("Польша"));
    type(place("ZavodGubernia"), QStringLiteral("Варшавская"));
    type(place("ZavodGorod"), QStringLiteral("Варшава"));
    type(edit("ZavodLName"), QStringLiteral("Новиков"));

    // One Cancel per expected guard question; the double click's second press asks a second time.
    for (int i = 0; i < questions; ++i)
        m_ws->queueAnswer(Answer::Cancel);
    if (gesture == QLatin1String("arrow key")) {
        grid()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(grid(), Qt::Key_Down);
    } else if (gesture == QLatin1String("click")) {
        clickRow(rowOf(m_morozov));
    } else {
        doubleClickRow(rowOf(m_morozov));
        QCOMPARE(window()->statusPanel()->text(), QStringLiteral("dblclick"));
    }

    // The guard's text repeated once for each question asked.
    QCOMPARE(m_ws->texts(Kind::MessageBox), QStringList(questions, kUnsaved));
    // Still a new factory: the list's focus went back to the row it left, the typed values stay.
    QCOMPARE(mode(), int(EditMode::Adding));
    checkAppearance(true);
    checkListOn(m_guchkov);
    // A factory being added has no key yet, so the panel reports 0.
    QCOMPARE(tab()->shownZavodKey(), 0);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Новиков"));
    QVERIFY(!tab()->SkipZavodCellClick);

    // Saving the kept add creates a fifth factory from the values typed before the guard.
    click("btnZavodSave");
    QCOMPARE(m_ws->calls.size(), questions);
    QCOMPARE(count(QStringLiteral("Zavod")), 5);
    const qint64 key = m_catalogue->scalar(QStringLiteral("select max(idZavod) from Zavod")).toLongLong();
    // The address was never typed, so it is stored as a single blank, as addAndSave's empty-field
    // row also expects.
    QCOMPARE(stored(key).mid(0, 5),
             QVariantList({m_poland, m_warsawProvince, m_warsaw, QStringLiteral(" "), QStringLiteral("Новиков")}));
    QList<QVariantList> after;
    for (const qint64 old : {m_guchkov, m_schulz, m_berg, m_morozov})
        after << stored(old);
    QCOMPARE(after, before);
    checkListOn(key);
}

void tst_ZavodTab::focusGuardSaveReordersTheList_data()
{
    QTest::addColumn<QString>("gesture");

    QTest::newRow("click") << "click";
    QTest::newRow("arrow key") << "arrow key";
}

void tst_ZavodTab::focusGuardSaveReordersTheList()
{
    QFETCH(QString, gesture);

    // Шульц moves from Poland to Russia while the list's focus goes to Гучков, the row below him.
    clickRow(rowOf(m_schulz));
    // Шульц, the only Polish factory, sorts right above Гучков.
    QCOMPARE(rowOf(m_guchkov), rowOf(m_schulz) + 1);
    click("btnZavodEditZavod");
    type(place("ZavodStrana"), QStringLiteral("Россия"));
    // Yes saves Шульц's new country as the focus leaves his row.
    m_ws->queueAnswer(Answer::Yes);
    if (gesture == QLatin1String("arrow key")) {
        grid()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(grid(), Qt::Key_Down);
    } else {
        clickRow(rowOf(m_guchkov));
    }

    QCOMPARE(m_ws->texts(Kind::MessageBox), QStringList{kUnsaved});
    // Шульц now links to Russia.
    QCOMPARE(stored(m_schulz).at(0), QVariant(m_russia));
    QCOMPARE(mode(), int(EditMode::None));
    // Russia's factories in the database's order: Шульц has moved among them.
    QCOMPARE(column(0),
             QStringList({QString(), QStringLiteral("Россия"), QStringLiteral("Россия"), QStringLiteral("Россия")}));
    // As after the save button: the list reopened on the saved factory marks it, and the panel shows it,
    // so a following delete or edit acts on the factory the user sees.
    checkListOn(m_schulz);
    QCOMPARE(tab()->shownZavodKey(), m_schulz);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Шульц"));
    checkAppearance(false);

    // Delete acts on Шульц, the factory both the list and the panel show, and Гучков stays
    // untouched.
    m_ws->queueAnswer(Answer::Yes);
    click("btnZavodDelZavod");
    QVERIFY(stored(m_schulz).isEmpty());
    QCOMPARE(stored(m_guchkov).at(4).toString(), QStringLiteral("Гучков"));
    // Checks the queue mid-test, since both the guard's and the delete's answers had to be used.
    verifyEveryQuestionAnswered(*m_ws);
}

void tst_ZavodTab::tabGuard_data()
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("country"); // typed into ZavodStrana; empty: left as shown
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("activeTab");
    QTest::addColumn<bool>("saved");

    // Each row expects the guard's caption first and then any caption from the save it starts.
    const QStringList unsaved{kUnsavedCaption};
    QTest::newRow("Yes") << QList<Answer>{Answer::Yes} << QString() << unsaved << 0 << true;
    QTest::newRow("No") << QList<Answer>{Answer::No} << QString() << unsaved << 0 << false;
    // Cancel keeps the factories tab, index 1; Yes and No let the switch to tab 0 happen.
    QTest::newRow("Cancel") << QList<Answer>{Answer::Cancel} << QString() << unsaved << 1 << false;
    // A save that stops at its own question keeps the tab and the edit.
    QTest::newRow("Yes, the save stops at a place question")
        << QList<Answer>{Answer::Yes, Answer::No} << QStringLiteral("Атлантида")
        << QStringList{kUnsavedCaption, QStringLiteral("Новая страна")} << 1 << false;
}

void tst_ZavodTab::tabGuard()
{
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, country);
    QFETCH(QStringList, captions);
    QFETCH(int, activeTab);
    QFETCH(bool, saved);

    editGuchkovPending(country, answers);
    // Leaving the tab by its bar runs the guard over the pending edit.
    switchTab(0);

    QStringList asked;
    // Captions of every question, in the order asked.
    for (const ScriptedWindowSystem::Call& call : m_ws->callsOf(Kind::MessageBox))
        asked << call.caption;
    QCOMPARE(asked, captions);
    QCOMPARE(m_ws->calls.first().text, kUnsaved);
    QCOMPARE(m_ws->calls.first().buttons, WindowSystem::Buttons::YesNoCancel);
    // Tab 0 means the switch went through; tab 1 means the guard kept the user on the factories
    // tab.
    QCOMPARE(window()->PageControl1()->activePageIndex(), activeTab);
    QCOMPARE(stored(m_guchkov).at(3).toString(), saved ? kTypedAddress : kGuchkovAddress);
    // Neither Cancel nor the stopped save added a country or a factory.
    QCOMPARE(count(QStringLiteral("sprStrana")), 2);
    QCOMPARE(count(QStringLiteral("Zavod")), 4);

    if (activeTab == 1) {
        // The edit is still in place.
        QCOMPARE(mode(), int(EditMode::Editing));
        checkAppearance(true);
        QCOMPARE(edit("ZavodAddress")->text(), kTypedAddress);
        // The typed country stays in the panel when one was typed; otherwise the shown Россия is
        // unchanged.
        QCOMPARE(place("ZavodStrana")->text(), country.isEmpty() ? QStringLiteral("Россия") : country);
        QCOMPARE(tab()->shownZavodKey(), m_guchkov);
        return;
    }
    QCOMPARE(mode(), int(EditMode::None));
    // Coming back shows what is stored, in the view appearance, without a question.
    switchTab(1);
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    clickRow(rowOf(m_guchkov));
    QCOMPARE(edit("ZavodAddress")->text(), saved ? kTypedAddress : kGuchkovAddress);
    checkAppearance(false);
    // Coming back and clicking added no question to the count.
    QCOMPARE(m_ws->callsOf(Kind::MessageBox).size(), captions.size());
}

void tst_ZavodTab::leavingOtherTabsNeverAsks_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("Клейма to Статистика") << 0 << 2;
    QTest::newRow("Статистика to Справочники") << 2 << 3;
    QTest::newRow("Справочники to Клейма") << 3 << 0;
    // The last row enters the factories tab itself, which asks nothing either.
    QTest::newRow("Клейма to Заводы") << 0 << 1;
}

void tst_ZavodTab::leavingOtherTabsNeverAsks()
{
    QFETCH(int, from);
    QFETCH(int, to);

    switchTab(from);
    QCOMPARE(window()->PageControl1()->activePageIndex(), from);
    // Even a factory edit left pending (which the user cannot reach from another tab) asks nothing there.
    tab()->ZavodMode = EditMode::Editing;
    switchTab(to);
    QCOMPARE(window()->PageControl1()->activePageIndex(), to);
    QVERIFY(m_ws->calls.isEmpty());
}

void tst_ZavodTab::keyboardMoveThenEditSavesTheShownFactory()
{
    const QVariantList morozovBefore = stored(m_morozov);
    clickRow(rowOf(m_guchkov));
    grid()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(grid(), Qt::Key_Down);
    // The list's focus moved, the details did not.
    QCOMPARE(currentKey(), m_morozov);
    QCOMPARE(tab()->shownZavodKey(), m_guchkov);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Гучков"));
    QVERIFY(m_ws->calls.isEmpty());

    click("btnZavodEditZavod");
    QCOMPARE(mode(), int(EditMode::Editing));
    // Unlike the double click, the button leaves the keyboard focus where it was.
    QVERIFY(grid()->hasFocus());
    // The save writes into Гучков, the factory the panel shows, not into Морозов, the list's
    // current row after the key press.
    type(edit("ZavodAddress"), kTypedAddress);
    click("btnZavodSave");

    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(stored(m_guchkov).at(3).toString(), kTypedAddress);
    QCOMPARE(stored(m_morozov), morozovBefore);
    QCOMPARE(mode(), int(EditMode::None));
    checkListOn(m_guchkov);
    QCOMPARE(tab()->shownZavodKey(), m_guchkov);
    QCOMPARE(edit("ZavodAddress")->text(), kTypedAddress);
    checkAppearance(false);
}

// ---------------------------------------------------------------- add and save

void tst_ZavodTab::addAndSave_data()
{
    QTest::addColumn<QStringList>("typed"); // address, surname, first name, patronymic
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("names") << QStringList{QStringLiteral("Клин, Ямская 2"), QStringLiteral("Новиков"),
                                          QStringLiteral("Пётр"), QStringLiteral("Ильич")}
                           << QStringList{QStringLiteral("Клин, Ямская 2"), QStringLiteral("Новиков"),
                                          QStringLiteral("Пётр"), QStringLiteral("Ильич")};
    // Fields left empty are stored as a single blank each.
    QTest::newRow("empty fields as single blanks")
        << QStringList{QString(), QString(), QString(), QString()}
        << QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")};
    // Fields holding only blanks are written as typed, without being reduced to one blank.
    QTest::newRow("blanks only, unchanged")
        << QStringList{QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("    ")}
        << QStringList{QStringLiteral("  "), QStringLiteral(" "), QStringLiteral("   "), QStringLiteral("    ")};
    // No trimming: leading and trailing blanks reach the catalogue unchanged.
    QTest::newRow("leading and trailing blanks kept")
        << QStringList{QStringLiteral(" Ямская 2 "), QStringLiteral("Новиков "), QStringLiteral(" Пётр"),
                       QStringLiteral("Ильич")}
        << QStringList{QStringLiteral(" Ямская 2 "), QStringLiteral("Новиков "), QStringLiteral(" Пётр"),
                       QStringLiteral("Ильич")};
}

void tst_ZavodTab::addAndSave()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);

    clickRow(rowOf(m_schulz));
    click("btnZavodAddZavod");
    QCOMPARE(mode(), int(EditMode::Adding));
    // Add empties all eight panel texts.
    QCOMPARE(shownTexts(), QStringList(8, QString()));
    // The place lists keep their entries.
    QCOMPARE(items(place("ZavodStrana")), QStringList({QStringLiteral("Польша"), QStringLiteral("Россия")}));

    // Names already in the dictionaries, so the save asks no place question.
    type(place("ZavodStrana"), QStringLiteral("Россия"));
    type(place("ZavodGubernia"), QStringLiteral("Московская"));
    type(place("ZavodGorod"), QStringLiteral("Клин"));
    const char* fields[] = {"ZavodAddress", "ZavodLName", "ZavodFName", "ZavodMName"};
    for (int i = 0; i < 4; ++i) {
        // Empty values are not typed at all, so those fields keep the emptiness Add left in them.
        if (!typed.at(i).isEmpty())
            type(edit(fields[i]), typed.at(i));
    }
    // Return in the memo starts a second line, which the catalogue stores as CRLF.
    comment()->setFocus(Qt::MouseFocusReason);
    typeText(comment(), QStringLiteral("Строка 1"));
    QTest::keyClick(comment(), Qt::Key_Return);
    typeText(comment(), QStringLiteral("Строка 2"));

    // The stored time has whole seconds, so one second of margin on each side keeps the range
    // check from failing at a second boundary.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Cleared just before Save, so the count below covers only the reopening the save causes.
    m_reopened->clear();
    click("btnZavodSave");
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(count(QStringLiteral("Zavod")), 5);
    // The seeded factories have smaller keys, so the largest key is the new one.
    const qint64 key = m_catalogue->scalar(QStringLiteral("select max(idZavod) from Zavod")).toLongLong();
    QVERIFY(key > m_morozov);
    const QVariantList row = this->stored(key);
    QCOMPARE(row.mid(0, 3), QVariantList({m_russia, m_moscowProvince, m_klin}));
    QCOMPARE(QStringList({row.at(3).toString(), row.at(4).toString(), row.at(5).toString(), row.at(6).toString()}),
             stored);
    QCOMPARE(row.at(7).toString(), QStringLiteral("Строка 1\r\nСтрока 2"));
    // A new factory's code is a single blank.
    QCOMPARE(row.at(8).toString(), QStringLiteral(" "));
    const QDateTime created = storedTime(row.at(9));
    QVERIFY2(created.isValid() && created >= before && created <= after, qPrintable(row.at(9).toString()));
    // Known places only, so no dictionary grew.
    QCOMPARE(count(QStringLiteral("sprStrana")), 2);
    QCOMPARE(count(QStringLiteral("sprGubernia")), 3);
    QCOMPARE(count(QStringLiteral("sprGorod")), 4);

    // The list was reopened on the new factory, shown in the view appearance.
    QVERIFY(m_reopened->count() >= 1);
    QCOMPARE(grid()->model()->rowCount(), 5);
    checkListOn(key);
    QCOMPARE(tab()->shownZavodKey(), key);
    QCOMPARE(mode(), int(EditMode::None));
    checkAppearance(false);
    QCOMPARE(shownTexts(),
             QStringList({QStringLiteral("Россия"), QStringLiteral("Московская"), QStringLiteral("Клин")}) + stored +
                 QStringList{QStringLiteral("Строка 1\r\nСтрока 2")});
}

void tst_ZavodTab::addAndCancel()
{
    clickRow(rowOf(m_schulz));
    click("btnZavodAddZavod");
    // The unknown country would bring a question on save, but Cancel asks and writes nothing.
    type(place("ZavodStrana"), QStringLiteral("Атлантида"));
    type(edit("ZavodLName"), QStringLiteral("Временный"));
    click("btnZavodCancel");

    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(count(QStringLiteral("Zavod")), 4);
    QCOMPARE(count(QStringLiteral("sprStrana")), 2);
    QCOMPARE(mode(), int(EditMode::None));
    checkAppearance(false);
    // The panel shows the factory focused before the add.
    checkListOn(m_schulz);
    QCOMPARE(tab()->shownZavodKey(), m_schulz);
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Шульц"));
    // The panel shows Шульц's stored values again, not the values typed during the add.
    QCOMPARE(place("ZavodStrana")->text(), QStringLiteral("Польша"));
}

// ---------------------------------------------------------------- place questions

void tst_ZavodTab::placeQuestions_data()
{
    // The captions are the questions expected, in order: country, then province, then city, for
    // the new names only.
    QTest::addColumn<QStringList>("places"); // country, province, city as typed
    QTest::addColumn<QStringList>("captions");

    QTest::newRow("new country, province and city")
        << QStringList{QStringLiteral("Атлантида"), QStringLiteral("Посейдонская"), QStringLiteral("Атлантис")}
        << QStringList{QStringLiteral("Новая страна"), QStringLiteral("Новая губерния"), QStringLiteral("Новая город")};
    QTest::newRow("known country, new province and city")
        << QStringList{QStringLiteral("Польша"), QStringLiteral("Краковская"), QStringLiteral("Краков")}
        << QStringList{QStringLiteral("Новая губерния"), QStringLiteral("Новая город")};
    QTest::newRow("known province, new city")
        << QStringList{QStringLiteral("Россия"), QStringLiteral("Тверская"), QStringLiteral("Торжок")}
        << QStringList{QStringLiteral("Новая город")};
    // The dictionary holds no country with an empty name: Yes adds one.
    QTest::newRow("empty country") << QStringList{QString(), QStringLiteral("Московская"), QStringLiteral("Москва")}
                                   << QStringList{QStringLiteral("Новая страна")};
    // A known province is taken without looking at its country.
    QTest::newRow("province of another country")
        << QStringList{QStringLiteral("Польша"), QStringLiteral("Тверская"), QStringLiteral("Тверь")} << QStringList{};
}

void tst_ZavodTab::placeQuestions()
{
    QFETCH(QStringList, places);
    QFETCH(QStringList, captions);

    const QStringList kinds = {QStringLiteral("Strana"), QStringLiteral("Gubernia"), QStringLiteral("Gorod")};
    const QMap<QString, QString> questionOf = {
        {QStringLiteral("Новая страна"), QStringLiteral("Добавить страну в справочник?")},
        {QStringLiteral("Новая губерния"), QStringLiteral("Добавить губернию в справочник?")},
        {QStringLiteral("Новая город"), QStringLiteral("Добавить город в справочник?")}};
    // Worked out before the save, because afterwards every name is in its dictionary.
    QList<bool> isNew;
    for (int i = 0; i < 3; ++i)
        isNew << (idOf(kinds.at(i), places.at(i)) == 0);

    click("btnZavodAddZavod");
    type(place("ZavodStrana"), places.at(0));
    type(place("ZavodGubernia"), places.at(1));
    type(place("ZavodGorod"), places.at(2));
    type(edit("ZavodLName"), QStringLiteral("Посейдонов"));
    // One Yes for each expected question, so every new name is added.
    for (int i = 0; i < captions.size(); ++i)
        m_ws->queueAnswer(Answer::Yes);
    click("btnZavodSave");

    const QList<ScriptedWindowSystem::Call> asked = m_ws->callsOf(Kind::MessageBox);
    QCOMPARE(asked.size(), captions.size());
    for (int i = 0; i < asked.size(); ++i) {
        QCOMPARE(asked.at(i).caption, captions.at(i));
        QCOMPARE(asked.at(i).text, questionOf.value(captions.at(i)));
        // Place questions offer Yes and No only, with no Cancel.
        QCOMPARE(asked.at(i).buttons, WindowSystem::Buttons::YesNo);
    }

    // Each new entry once, linked to the place above it in this save.
    const qint64 country = idOf(kinds.at(0), places.at(0));
    const qint64 province = idOf(kinds.at(1), places.at(1));
    const qint64 city = idOf(kinds.at(2), places.at(2));
    // All three names now have a key, so nothing was left out of the dictionaries.
    QVERIFY(country && province && city);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(
            m_catalogue
                ->scalar(QStringLiteral("select count(*) from spr%1 where t%1 = ?").arg(kinds.at(i)), {places.at(i)})
                .toInt(),
            1);
    }
    // Only a province added in this save is checked for its country link; a known province keeps
    // the link it already had.
    if (isNew.at(1))
        QCOMPARE(
            m_catalogue->scalar(QStringLiteral("select lnkStrana from sprGubernia where idGubernia = ?"), {province}),
            QVariant(country));
    if (isNew.at(2))
        QCOMPARE(m_catalogue->scalar(QStringLiteral("select lnkGubernia from sprGorod where idGorod = ?"), {city}),
                 QVariant(province));

    // The factory is written with the three keys; both lists of each extended dictionary know the new name.
    QCOMPARE(count(QStringLiteral("Zavod")), 5);
    const qint64 key = m_catalogue->scalar(QStringLiteral("select max(idZavod) from Zavod")).toLongLong();
    QCOMPARE(stored(key).mid(0, 3), QVariantList({country, province, city}));
    // The filter lists may carry the "Все" entry, but the editor lists must not.
    const char* filterLists[] = {"cbFilterStrana", "cbFilterGubernia", "cbFilterGorod"};
    const char* editorLists[] = {"ZavodStrana", "ZavodGubernia", "ZavodGorod"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(items(place(filterLists[i])).contains(places.at(i)));
        QVERIFY(items(place(editorLists[i])).contains(places.at(i)));
        QVERIFY(!items(place(editorLists[i])).contains(QStringLiteral("Все")));
    }
    QCOMPARE(mode(), int(EditMode::None));
    checkListOn(key);
    // After the save the panel shows the new factory, and with it the typed place names.
    QCOMPARE(place("ZavodStrana")->text(), places.at(0));
    QCOMPARE(place("ZavodGubernia")->text(), places.at(1));
    QCOMPARE(place("ZavodGorod")->text(), places.at(2));
}

void tst_ZavodTab::newCountryThenNoToTheProvince()
{
    click("btnZavodAddZavod");
    type(place("ZavodStrana"), QStringLiteral("Атлантида"));
    type(place("ZavodGubernia"), QStringLiteral("Посейдонская"));
    type(place("ZavodGorod"), QStringLiteral("Москва"));
    type(edit("ZavodLName"), QStringLiteral("Посейдонов"));
    // Yes adds Атлантида; No to the new province stops the save.
    m_ws->queueAnswer(Answer::Yes);
    m_ws->queueAnswer(Answer::No);
    click("btnZavodSave");

    QStringList captions;
    for (const ScriptedWindowSystem::Call& call : m_ws->callsOf(Kind::MessageBox))
        captions << call.caption;
    QCOMPARE(captions, QStringList({QStringLiteral("Новая страна"), QStringLiteral("Новая губерния")}));

    // The country stays (its own statement), nothing else is written.
    QVERIFY(idOf(QStringLiteral("Strana"), QStringLiteral("Атлантида")) != 0);
    // Only the country count grew, from 2 to 3; no province, city or factory was written.
    QCOMPARE(count(QStringLiteral("sprStrana")), 3);
    QCOMPARE(count(QStringLiteral("sprGubernia")), 3);
    QCOMPARE(count(QStringLiteral("sprGorod")), 4);
    QCOMPARE(count(QStringLiteral("Zavod")), 4);
    // Both country lists were refilled with the new name; the filter list also keeps "Все" in
    // front.
    QCOMPARE(items(place("cbFilterStrana")), QStringList({QStringLiteral("Все"), QStringLiteral("Атлантида"),
                                                          QStringLiteral("Польша"), QStringLiteral("Россия")}));
    QCOMPARE(items(place("ZavodStrana")),
             QStringList({QStringLiteral("Атлантида"), QStringLiteral("Польша"), QStringLiteral("Россия")}));

    // The edit goes on: the typed values stay, the refilled country list shows the country just added.
    QCOMPARE(mode(), int(EditMode::Adding));
    checkAppearance(true);
    QCOMPARE(place("ZavodStrana")->text(), QStringLiteral("Атлантида"));
    // Атлантида is the first entry of the refilled list, and the list points at it.
    QCOMPARE(place("ZavodStrana")->currentIndex(), 0);
    QCOMPARE(place("ZavodGubernia")->text(), QStringLiteral("Посейдонская"));
    QCOMPARE(place("ZavodGorod")->text(), QStringLiteral("Москва"));
    QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Посейдонов"));
}

void tst_ZavodTab::updateRewritesCodeAndDate()
{
    const QVariantList before = stored(m_guchkov);
    // Гучков's seeded code, which the update replaces.
    QCOMPARE(before.at(8).toString(), QStringLiteral("K-1"));
    const QVariantList schulzBefore = stored(m_schulz);
    clickRow(rowOf(m_guchkov));
    click("btnZavodEditZavod");
    type(edit("ZavodLName"), QStringLiteral("Гучковъ"));
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    click("btnZavodSave");
    const QDateTime end = QDateTime::currentDateTime().addSecs(1);

    QVERIFY(m_ws->calls.isEmpty());
    const QVariantList after = stored(m_guchkov);
    QCOMPARE(after.at(4).toString(), QStringLiteral("Гучковъ"));
    // The rest is written back as shown; the stored single blank stays one.
    QCOMPARE(after.mid(0, 4), before.mid(0, 4));
    QCOMPARE(after.mid(5, 3), before.mid(5, 3));
    // The update writes a single blank as the code, as a new factory gets.
    QCOMPARE(after.at(8).toString(), QStringLiteral(" "));
    const QDateTime updated = storedTime(after.at(9));
    QVERIFY2(updated.isValid() && updated >= start && updated <= end, qPrintable(after.at(9).toString()));
    QCOMPARE(stored(m_schulz), schulzBefore);
    QCOMPARE(count(QStringLiteral("Zavod")), 4);
    checkListOn(m_guchkov);
    // The owner column reflects the new surname; the stored single blank still gives three blanks
    // between the parts.
    QCOMPARE(column(3).at(rowOf(m_guchkov)), QStringLiteral("Гучковъ   Иванович"));
}

// ---------------------------------------------------------------- delete

void tst_ZavodTab::deleteFactory_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<int>("stamps");

    QTest::newRow("with two stamps") << QStringLiteral("Гучков") << 2;
    QTest::newRow("without stamps") << QStringLiteral("Морозов") << 0;
}

void tst_ZavodTab::deleteFactory()
{
    QFETCH(QString, factory);
    QFETCH(int, stamps);

    const qint64 key =
        m_catalogue->scalar(QStringLiteral("select idZavod from Zavod where tLName = ?"), {factory}).toLongLong();
    // Condition that keeps every factory except the one deleted.
    const QString others = QStringLiteral(" where idZavod <> %1").arg(key);
    // Snapshot of all rows the delete must not touch: other factories and their stamps, collection
    // records not linked to this factory's stamps, and the three dictionaries.
    const auto everythingElse = [&] {
        return QList<QList<QVariantList>>{
            m_catalogue->rows(QStringLiteral("select * from Zavod") + others),
            m_catalogue->rows(QStringLiteral("select * from Kleima where lnkZavod <> %1").arg(key)),
            m_catalogue->rows(QStringLiteral("select * from ItemsCol where lnkKleimo not in "
                                             "(select idKleimo from Kleima where lnkZavod = %1)")
                                  .arg(key)),
            m_catalogue->rows(QStringLiteral("select * from sprStrana")),
            m_catalogue->rows(QStringLiteral("select * from sprGubernia")),
            m_catalogue->rows(QStringLiteral("select * from sprGorod"))};
    };
    const auto before = everythingElse();
    // This factory's stamp keys, read before the delete so their collection records can be looked
    // up afterwards.
    const QList<QVariantList> stampKeys =
        m_catalogue->rows(QStringLiteral("select idKleimo from Kleima where lnkZavod = ?"), {key});
    QCOMPARE(stampKeys.size(), stamps);

    clickRow(rowOf(key));
    m_ws->queueAnswer(Answer::Yes);
    m_reopened->clear();
    click("btnZavodDelZavod");

    QCOMPARE(m_ws->calls.size(), 1);
    QCOMPARE(m_ws->calls.first().kind, Kind::MessageBox);
    QCOMPARE(m_ws->calls.first().text, QStringLiteral("Вы действительно хотите удалить завод с коллекцией клейм?"));
    QCOMPARE(m_ws->calls.first().caption, QStringLiteral("Подтверждение удаления.."));
    QCOMPARE(m_ws->calls.first().buttons, WindowSystem::Buttons::YesNo);

    // The factory, its stamps and their collection records are gone; nothing else changed.
    QVERIFY(stored(key).isEmpty());
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima where lnkZavod = ?"), {key}).toInt(), 0);
    for (const QVariantList& stamp : stampKeys)
        QCOMPARE(
            m_catalogue->scalar(QStringLiteral("select count(*) from ItemsCol where lnkKleimo = ?"), {stamp.first()})
                .toInt(),
            0);
    // Four stamps were seeded, the ownerless one included, each with one collection record; for
    // example, deleting Гучков leaves 4 - 2 = 2 of each.
    QCOMPARE(count(QStringLiteral("Kleima")), 4 - stamps);
    QCOMPARE(count(QStringLiteral("ItemsCol")), 4 - stamps);
    QCOMPARE(everythingElse(), before);

    // The list is reopened on its first row.
    QVERIFY(m_reopened->count() >= 1);
    // Three factories remain, and the reopened list starts again on Бергъ, its first row.
    QCOMPARE(grid()->model()->rowCount(), 3);
    checkListOn(m_berg);
    QCOMPARE(tab()->shownZavodKey(), m_berg);
    QCOMPARE(mode(), int(EditMode::None));
    checkAppearance(false);
}

void tst_ZavodTab::deleteAnsweredNo()
{
    clickRow(rowOf(m_guchkov));
    m_ws->queueAnswer(Answer::No);
    click("btnZavodDelZavod");
    // One question asked, and No leaves all three tables at their seeded counts.
    QCOMPARE(m_ws->callsOf(Kind::MessageBox).size(), 1);
    QCOMPARE(count(QStringLiteral("Zavod")), 4);
    QCOMPARE(count(QStringLiteral("Kleima")), 4);
    QCOMPARE(count(QStringLiteral("ItemsCol")), 4);
    checkListOn(m_guchkov);
    QCOMPARE(mode(), int(EditMode::None));
}

void tst_ZavodTab::failureLeavesNothingHalfDone_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("trigger"); // makes one statement of the operation fail

    // The stamps' delete fails after their collection records were deleted.
    QTest::newRow("delete") << "delete"
                            << "create trigger kleimaKept before delete on Kleima begin "
                               "select raise(abort, 'Kleima kept'); end";
    // The factory's insert fails after the save added a country.
    QTest::newRow("add") << "add"
                         << "create trigger zavodKept before insert on Zavod begin "
                            "select raise(abort, 'Zavod kept'); end";
}

void tst_ZavodTab::failureLeavesNothingHalfDone()
{
    QFETCH(QString, operation);
    QFETCH(QString, trigger);

    // sprStrana is left out because the add's new country is expected to remain.
    const auto everything = [this] {
        QList<QList<QVariantList>> tables;
        for (const char* table : {"Zavod", "Kleima", "ItemsCol", "sprGubernia", "sprGorod"})
            tables << m_catalogue->rows(QStringLiteral("select * from ") + QLatin1String(table));
        return tables;
    };
    // The trigger exists before the snapshot and the gestures, so only the operation's own
    // statement fails.
    m_catalogue->exec(trigger);
    const auto before = everything();
    clickRow(rowOf(m_guchkov));
    // For delete, Yes confirms the deletion; for add, it answers the new country question, the
    // only one asked, since Московская and Москва are known.
    m_ws->queueAnswer(Answer::Yes);
    if (operation == QLatin1String("delete")) {
        click("btnZavodDelZavod");
    } else {
        click("btnZavodAddZavod");
        type(place("ZavodStrana"), QStringLiteral("Атлантида"));
        type(place("ZavodGubernia"), QStringLiteral("Московская"));
        type(place("ZavodGorod"), QStringLiteral("Москва"));
        type(edit("ZavodLName"), QStringLiteral("Посейдонов"));
        click("btnZavodSave");
    }

    const QStringList errors = m_ws->texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The shown error carries the trigger's message, which ends in "kept".
    QVERIFY2(errors.first().contains(QStringLiteral("kept")), qPrintable(errors.first()));
    // The operation's statements ran as one: none of them stayed done.
    QCOMPARE(everything(), before);
    if (operation == QLatin1String("delete")) {
        QCOMPARE(mode(), int(EditMode::None));
        checkListOn(m_guchkov);
    } else {
        // The country was added by its own statement before the failing one, and stays.
        QVERIFY(idOf(QStringLiteral("Strana"), QStringLiteral("Атлантида")) != 0);
        // The add stays open with its typed values, so the user can retry the save.
        QCOMPARE(mode(), int(EditMode::Adding));
        checkAppearance(true);
        QCOMPARE(edit("ZavodLName")->text(), QStringLiteral("Посейдонов"));
    }
    // Empties the recorded calls so the expected error and the answered question are not seen
    // again by cleanup.
    m_ws->calls.clear();
}

void tst_ZavodTab::longTextsShowTheirBeginning()
{
    const QString longer = QStringLiteral(" и сыновья, поставщики Двора Его Императорского Величества");
    // SQLite's || appends the long suffix to the stored names.
    m_catalogue->exec(QStringLiteral("update sprGubernia set tGubernia = tGubernia || '%1' where idGubernia = %2")
                          .arg(longer)
                          .arg(m_moscowProvince));
    m_catalogue->exec(QStringLiteral("update Zavod set tAddress = tAddress || '%1', tLName = tLName || '%1', "
                                     "tMName = tMName || '%1' where idZavod = %2")
                          .arg(longer)
                          .arg(m_guchkov));
    m_catalogue->exec(QStringLiteral("update Kleima set tText = 'ЧетырёхXKEAR-3' || '%1' where idKleimo = %2")
                          .arg(longer)
                          .arg(m_guchkovStamps[0]));
    // Leaving and re-entering the tab reloads the list, so the lengthened rows are shown.
    switchTab(0);
    switchTab(1);
    // The first ZavodStrip found below the window; its text field at index 1 is checked like the
    // panel fields.
    const ZavodStrip* strip = window()->findChild<ZavodStrip*>();
    QVERIFY(strip);

    // For each field: the whole text is loaded, it is wider than the field, and the cursor is at
    // 0, so the field shows the beginning and not the end.
    const auto checkBeginnings = [&](const char* when) {
        const QList<QLineEdit*> fields = {place("ZavodGubernia")->lineEdit(), edit("ZavodAddress"),
                                          edit("ZavodLName"), edit("ZavodMName"), strip->StripText(1)};
        for (QLineEdit* field : fields) {
            const QString what = field->objectName() + QLatin1Char(' ') + QLatin1String(when);
            QVERIFY2(field->text().endsWith(longer), qPrintable(what));
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) > field->width(), qPrintable(what));
            QVERIFY2(field->cursorPosition() == 0, qPrintable(what));
        }
    };
    clickRow(rowOf(m_guchkov));
    checkBeginnings("after a click");

    // Reloaded by a save through the focus guard after a keyboard move, and by a later click.
    click("btnZavodEditZavod");
    m_ws->queueAnswer(Answer::Yes);
    grid()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(grid(), Qt::Key_Down);
    checkBeginnings("after the guard's save");
    clickRow(rowOf(m_morozov));
    clickRow(rowOf(m_guchkov));
    checkBeginnings("after clicks");
}

void tst_ZavodTab::noCurrentFactory_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Удалить завод") << "delete";
    QTest::newRow("Изменить завод") << "edit";
    QTest::newRow("double click") << "double click";
}

void tst_ZavodTab::noCurrentFactory()
{
    QFETCH(QString, action);

    // Deletes every factory but keeps the stamps, including the one whose factory link reads 0.
    m_catalogue->exec(QStringLiteral("delete from Zavod"));
    // Re-entering the tab reloads the now empty list.
    switchTab(0);
    switchTab(1);
    QCOMPARE(grid()->model()->rowCount(), 0);
    QCOMPARE(grid()->focusedRow(), -1);
    // An empty list shows an empty panel in the view appearance.
    QCOMPARE(shownTexts(), QStringList(8, QString()));
    QCOMPARE(tab()->shownZavodKey(), 0);
    checkAppearance(false);
    // Cleared so the "dblclick" check reads only this test's gesture.
    window()->statusPanel()->clear();

    if (action == QLatin1String("delete")) {
        click("btnZavodDelZavod");
    } else if (action == QLatin1String("edit")) {
        click("btnZavodEditZavod");
    } else {
        // Double-clicks the middle of the empty grid, where no row lies.
        GridGestures::doubleClickMiddle(grid());
        QCOMPARE(window()->statusPanel()->text(), QStringLiteral("dblclick"));
    }

    QCOMPARE(m_ws->texts(Kind::Information), QStringList{kChooseFactory});
    // The information dialog carries the caption "Kleima".
    QCOMPARE(m_ws->callsOf(Kind::Information).first().caption, QStringLiteral("Kleima"));
    QVERIFY(m_ws->callsOf(Kind::MessageBox).isEmpty());
    QCOMPARE(mode(), int(EditMode::None));
    QVERIFY(!tab()->SkipZavodCellClick);
    checkAppearance(false);
    // Nothing ran for a missing key: the stamps whose factory link is 0 are still there.
    QCOMPARE(count(QStringLiteral("Kleima")), 4);
    QCOMPARE(count(QStringLiteral("ItemsCol")), 4);
}

// Creates the application and runs every test slot; the moc include compiles the meta-object code
// this Q_OBJECT class needs, since it is declared in this .cpp file.
QTEST_MAIN(tst_ZavodTab)
#include "tst_zavodtab.moc"

