/*
 * Drives the "Клейма" tab of a real main window, which is started on a fresh TestCatalogue before
 * each test, with a ScriptedWindowSystem answering its questions and file dialogs. init fills the
 * database with one factory whose stamp has a photograph, a second factory with no patronymic or
 * country whose stamp has two collection records, and a record that points at a missing stamp.
 * Tests act through grid clicks, buttons and panel fields, then compare the panel widgets and
 * plain SQL reads against expected values. A test that must change rows before the program reads
 * them resets m_program first and calls startProgram again. cleanup checks the scripted calls,
 * then destroys the program, the window system and the catalogue in that order.
 */
#include "DataModule.h"
#include "FieldLook.h"
#include "GridGestures.h"
#include "GridView.h"
#include "ImageControl.h"
#include "LinkLabel.h"
#include "MainWindow.h"
#include "MemoEdit.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "ShownProgram.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "catalogue/KleimaTab.h"
#include "catalogue/KleimoDetails.h"
#include "dialogs/FrmLargePhoto.h"
#include "factories/ZavodDetails.h"
#include "factories/ZavodTab.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;
using Answer = WindowSystem::Answer;

// The stamp details panel and the stamp editor of the "Клейма" tab, used
// through the real window on a small catalogue with null name parts, orphan
// links and photographs; what the editor writes is read back with plain SQL.
class tst_StampEditor : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void detailsOfEachRow_data();
    void detailsOfEachRow();
    void appearanceOfBothModes();
    void databaseTextShowsLiterally();
    void longInscriptionShowsItsBeginning();
    void emptyList();
    void doubleClickEditsTheClickedRowUntilTheNextClick();
    void keyboardMoveNeverRedirectsTheEditor();
    void addAndSave_data();
    void addAndSave();
    void addWithoutPictureStoresAnEmptyPhotograph();
    void addUnderAFilterThatHidesTheNewRecord();
    void changeKeepsThePhotographBytes();
    void undecodablePhotographIsReportedOnceAndKept();
    void cancelRestoresTheStoredValues();
    void anyTypedTextIsKeptAsTyped_data();
    void anyTypedTextIsKeptAsTyped();
    void failingSaveWritesNothing();
    void deleteRecord_data();
    void deleteRecord();
    void showFactoryLink();
    void largePhotoTakesThePicturesOwnSize();

private:
    // The accessors all go through the running program's context, so they are usable only while
    // m_program holds a started program.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    KleimaTab* tab() const { return window()->TabSheet1(); }
    KleimoDetails* panel() const { return tab()->details(); }
    GridView* grid() const { return tab()->listView(); }
    // Finds a button by object name anywhere under the main window; a wrong name aborts the whole
    // run through qFatal instead of failing one test.
    QPushButton* button(const char* name) const
    {
        auto* found = window()->findChild<QPushButton*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }
    // The list row that shows the collection record, -1 when it is not listed.
    int rowOfItem(qint64 item) const;
    void clickRow(int row);
    void doubleClickRow(int row);
    void startProgram();
    // The insert helpers return the id that TestCatalogue::insert reports for the new row.
    qint64 factory(const QVariant& lName, const QVariant& fName, const QVariant& mName, const QVariant& strana = 1);
    qint64 stamp(const QString& text, const QVariant& zavod, const QByteArray& photo = {});
    qint64 record(qint64 stamp, bool inCol, bool dubl, const QVariant& comment = {});
    QString writePicture(const QString& name, const QSize& size, const char* format) const;
    QByteArray storedPhoto(qint64 stamp) const;

    // Members are destroyed in reverse order, so m_program goes before m_ws and m_catalogue even
    // if cleanup did not reset them.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    // Ids of rows created in init, used to find list rows and to read back what was saved.
    qint64 m_bazhenov = 0;
    qint64 m_bazhenovStamp = 0;
    qint64 m_bazhenovItem = 0;
    qint64 m_orphanItem = 0;
    qint64 m_secondItem = 0;
    // The JPG bytes stored as the first stamp's photograph, compared byte for byte later.
    QByteArray m_photo;
};

namespace {

// Encodes a one-colour RGB32 image of the given size and format into memory through a QBuffer, for
// photographs stored in the database or written as files.
QByteArray imageBytes(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(150, 60, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Every factory gets province 1, city 1 and the same address; the country defaults to 1 but can be
// passed as null.
qint64 tst_StampEditor::factory(const QVariant& lName, const QVariant& fName, const QVariant& mName,
                                const QVariant& strana)
{
    return m_catalogue->insert(
        QStringLiteral("insert into Zavod (lnkStrana, lnkGubernia, lnkGorod, tAddress, tLName, tFName, tMName) "
                       "values (?, 1, 1, 'Тракт, 12', ?, ?, ?)"),
        {strana, lName, fName, mName});
}

// A null photo array is stored as SQL NULL, while any non-null array, even an empty one, is stored
// as a blob.
qint64 tst_StampEditor::stamp(const QString& text, const QVariant& zavod, const QByteArray& photo)
{
    return m_catalogue->insert(QStringLiteral("insert into Kleima (lnkZavod, tText, tPhoto) values (?, ?, ?)"),
                               {zavod, text, photo.isNull() ? QVariant() : QVariant(photo)});
}

// Every record is stored with the owner 'прежний', so a save that writes the current user name
// shows up in tOwner.
qint64 tst_StampEditor::record(qint64 stamp, bool inCol, bool dubl, const QVariant& comment)
{
    return m_catalogue->insert(
        QStringLiteral(
            "insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner, mComment) values (?, ?, ?, 'прежний', ?)"),
        {stamp, inCol, dubl, comment});
}

// Writes the encoded image through the catalogue and returns what writeFile gives back, which is
// later queued as the chosen picture path.
QString tst_StampEditor::writePicture(const QString& name, const QSize& size, const char* format) const
{
    return m_catalogue->writeFile(name, imageBytes(size, format));
}

// Reads the raw blob; an SQL NULL reads back as a null QByteArray.
QByteArray tst_StampEditor::storedPhoto(qint64 stampId) const
{
    return m_catalogue->scalar(QStringLiteral("select tPhoto from Kleima where idKleimo = ?"), {stampId}).toByteArray();
}

void tst_StampEditor::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    TestCatalogue& c = *m_catalogue;
    // In a fresh database these lookup rows get id 1 each, which is what the factory helper refers
    // to.
    c.exec(QStringLiteral("insert into sprStrana (tStrana) values ('Россия');"
                          "insert into sprGubernia (tGubernia, lnkStrana) values ('Санкт-Петербургская', 1);"
                          "insert into sprGorod (tGorod, lnkGubernia) values ('Шлиссельбург', 1)"));
    m_photo = imageBytes(QSize(64, 48), "JPG");
    m_bazhenov = factory(QStringLiteral("Баженов"), QStringLiteral("Николай"), QStringLiteral("Степанович"));
    m_bazhenovStamp = stamp(QStringLiteral("БАЖЕНОВЪ"), m_bazhenov, m_photo);
    // The comment uses CRLF, the same line break that saves are expected to store (see
    // addAndSave).
    m_bazhenovItem = record(m_bazhenovStamp, true, false, QStringLiteral("С площадки.\r\nВторая строка"));
    // No patronymic, no country; a record whose stamp is gone; a second record of one stamp.
    const qint64 livin = factory(QStringLiteral("Ливин"), QStringLiteral("Андрей"), QVariant(), QVariant());
    const qint64 livinStamp = stamp(QStringLiteral("ЛИВИНЪ"), livin);
    record(livinStamp, false, true);
    m_secondItem = record(livinStamp, true, true);
    // No stamp has id 999, so this record's stamp fields come back empty in the list.
    m_orphanItem = record(999, true, false);

    // A new scripted window system for each test, so queued answers and recorded calls never carry
    // over between tests.
    m_ws = std::make_unique<ScriptedWindowSystem>();
    startProgram();
}

void tst_StampEditor::startProgram()
{
    // m_program may come back empty from startShownProgram; the user name is set only when the
    // program started, and saves then store it as tOwner.
    startShownProgram(m_program, *m_ws, *m_catalogue);
    if (m_program)
        data().UserName = QStringLiteral("Собиратель");
}

void tst_StampEditor::cleanup()
{
    if (m_ws) {
        // The recorded calls are checked while the window system still exists; it is reset only
        // after the program.
        verifyEveryQuestionAnswered(*m_ws);
    }
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

// Scans the idItem column of the list query in its current order, so a record's row depends on the
// list's sorting, and tests look rows up instead of hard-coding them.
int tst_StampEditor::rowOfItem(qint64 item) const
{
    const Query& list = data().ADOKleima;
    const int column = list.fieldIndex(QStringLiteral("idItem"));
    for (int row = 0; row < list.recordCount(); ++row) {
        if (list.valueAt(row, column).toLongLong() == item)
            return row;
    }
    return -1;
}

void tst_StampEditor::clickRow(int row)
{
    GridGestures::clickRow(grid(), row);
}

void tst_StampEditor::doubleClickRow(int row)
{
    GridGestures::doubleClickRow(grid(), row);
}

// ---------------------------------------------------------------- details

void tst_StampEditor::detailsOfEachRow_data()
{
    // which selects one of the three items in the test body; labels follow the panel's label order
    // given in the comment.
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("labels"); // country, province, city, address, owner
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("inCol");
    QTest::addColumn<bool>("dubl");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("picture");

    QTest::newRow("full row") << 0
                              << QStringList{QStringLiteral("Россия"), QStringLiteral("Санкт-Петербургская"),
                                             QStringLiteral("Шлиссельбург"), QStringLiteral("Тракт, 12"),
                                             QStringLiteral("Баженов Николай Степанович")}
                              << QStringLiteral("БАЖЕНОВЪ") << true << false
                              << QStringLiteral("С площадки.\r\nВторая строка") << true;
    QTest::newRow("no patronymic, no country, no photograph")
        << 1
        << QStringList{QString(), QStringLiteral("Санкт-Петербургская"), QStringLiteral("Шлиссельбург"),
                       QStringLiteral("Тракт, 12"), QStringLiteral("Ливин Андрей ")}
        << QStringLiteral("ЛИВИНЪ") << true << true << QString() << false;
    // For the orphan record nothing is found: three empty name parts joined with single spaces
    // give two spaces, and every other label is empty.
    QTest::newRow("record whose stamp is gone")
        << 2 << QStringList{QString(), QString(), QString(), QString(), QStringLiteral("  ")} << QString() << true
        << false << QString() << false;
}

void tst_StampEditor::detailsOfEachRow()
{
    QFETCH(int, which);
    QFETCH(QStringList, labels);
    QFETCH(QString, text);
    QFETCH(bool, inCol);
    QFETCH(bool, dubl);
    QFETCH(QString, comment);
    QFETCH(bool, picture);

    const qint64 item = QList<qint64>{m_bazhenovItem, m_secondItem, m_orphanItem}.at(which);
    // Another row first, so that the click has something to change.
    clickRow(rowOfItem(item) == 0 ? 1 : 0);
    // Edit mode is entered first, to show that the following click leaves it.
    tab()->btnKleimoEditKleimoClick();
    QVERIFY(panel()->btnKleimoSave->isVisible());
    clickRow(rowOfItem(item));

    const QList<QLabel*> shown = {panel()->lblKleimoStrana, panel()->lblKleimoGubernia, panel()->lblKleimoGorod,
                                  panel()->lblKleimoAddress, panel()->lblKleimoOwner};
    for (int i = 0; i < shown.size(); ++i)
        QCOMPARE(shown.at(i)->text(), labels.at(i));
    QCOMPARE(panel()->KleimoText->text(), text);
    QCOMPARE(panel()->cbKleimoInCol->isChecked(), inCol);
    QCOMPARE(panel()->cbKleimoDubl->isChecked(), dubl);
    QCOMPARE(panel()->KleimoComment->memoText(), comment);
    // The picture is compared byte for byte with what init stored, or with empty bytes when the
    // row has no photograph.
    QCOMPARE(panel()->KleimoPhoto->picture().bytes(), picture ? m_photo : QByteArray());
    // A click ends any edit: the panel is back in the view appearance.
    QVERIFY(!panel()->btnKleimoSave->isVisible());
    QVERIFY(panel()->KleimoText->isReadOnly());
}

void tst_StampEditor::appearanceOfBothModes()
{
    // The sequence true, false, true checks the switch in both directions, not only from the
    // starting state.
    for (const bool editing : {true, false, true}) {
        tab()->SetKleimoEditMode(editing);
        // The title gains "* " while editing.
        QCOMPARE(panel()->title(), editing ? QStringLiteral("* Подробные данные") : QStringLiteral("Подробные данные"));
        QCOMPARE(panel()->palette().color(QPalette::WindowText), editing ? QColor(Qt::red) : QColor(Qt::black));
        // Only the caption turns red.
        QCOMPARE(panel()->lblKleimoOwner->palette().color(QPalette::WindowText),
                 QApplication::palette().color(QPalette::WindowText));
        for (const char* name : {"btnKleimoAddKleimo", "btnKleimoEditKleimo", "btnKleimoDelKleimo"})
            QCOMPARE(button(name)->isEnabled(), !editing);
        for (QPushButton* b : {panel()->btnKleimoCancel, panel()->btnKleimoSave}) {
            QCOMPARE(b->isEnabled(), editing);
            QCOMPARE(b->isVisible(), editing);
        }
        QCOMPARE(panel()->KleimoText->isReadOnly(), !editing);
        QCOMPARE(panel()->KleimoText->hasFrame(), editing);
        // Fixed heights: 18 pixels with a frame while editing, 15 without.
        QCOMPARE(panel()->KleimoText->height(), editing ? 18 : 15);
        QCOMPARE(panel()->KleimoComment->isReadOnly(), !editing);
        QCOMPARE(panel()->KleimoComment->frameShape(), editing ? QFrame::StyledPanel : QFrame::NoFrame);
        // Editing: white fields. Viewing: they read as labels, on their box's own background as drawn.
        for (QWidget* field : {static_cast<QWidget*>(panel()->KleimoText), static_cast<QWidget*>(panel()->KleimoComment)}) {
            const FieldColours seen = fieldColours(field->parentWidget(), field);
            // In view mode the field must match its box's colour, whatever that colour is drawn
            // as, rather than one fixed colour.
            QCOMPARE(seen.field, editing ? QColor(Qt::white) : seen.box);
        }
        QCOMPARE(panel()->cbKleimoInCol->isEnabled(), editing);
        QCOMPARE(panel()->cbKleimoDubl->isEnabled(), editing);
        // The two links: underlined, blue, in the normal weight of the fields beside them.
        for (QLabel* link : {static_cast<QLabel*>(panel()->lblShowZavod), static_cast<QLabel*>(panel()->btnShowLargePhoto)}) {
            // QVERIFY2 names the link that failed.
            QVERIFY2(link->font().underline(), qPrintable(link->objectName()));
            QVERIFY2(!link->font().bold(), qPrintable(link->objectName()));
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        }
    }
}

void tst_StampEditor::databaseTextShowsLiterally()
{
    // The program is stopped so that the rows changed below are read fresh when it starts again.
    m_program.reset();
    const QString address = QStringLiteral("<b>Адрес</b>");
    const QString city = QStringLiteral("<script>alert(1)</script>");
    const QString lastName = QStringLiteral("<i>Баженов</i> &amp;");
    // Values go into the SQL through arg, so none of these test strings contains an apostrophe.
    m_catalogue->exec(QStringLiteral("update sprGorod set tGorod = '%1'").arg(city));
    m_catalogue->exec(QStringLiteral("update Zavod set tAddress = '%1', tLName = '%2' where idZavod = %3")
                          .arg(address, lastName)
                          .arg(m_bazhenov));
    startProgram();
    clickRow(rowOfItem(m_bazhenovItem));

    // The owner line is the last, first and middle names joined with spaces.
    const QString owner = lastName + QStringLiteral(" Николай Степанович");
    const QList<QPair<QLabel*, QString>> shown = {
        {panel()->lblKleimoGorod, city}, {panel()->lblKleimoAddress, address}, {panel()->lblKleimoOwner, owner}};
    for (const auto& [label, text] : shown) {
        QCOMPARE(label->text(), text);
        // Plain-text format keeps tags and entities as visible characters.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Drawn as typed: markup read as markup would be narrower (or, for the script, empty).
        if (!label->wordWrap())
            QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text),
                     qPrintable(label->objectName()));
    }
}

void tst_StampEditor::longInscriptionShowsItsBeginning()
{
    // Repeated eight times, the inscription is wider than the field; a cursor left at 0 keeps its
    // beginning visible.
    const QString inscription = QStringLiteral("ЧетырёхXKEAR-3 ").repeated(8);
    m_catalogue->exec(QStringLiteral("update Kleima set tText = '%1' where idKleimo = %2")
                          .arg(inscription)
                          .arg(m_bazhenovStamp));
    // The list is reread so that the changed text reaches the grid and the panel.
    tab()->RefreshKleimaList();
    clickRow(rowOfItem(m_bazhenovItem));
    QLineEdit* field = panel()->KleimoText;
    QCOMPARE(field->text(), inscription);
    QVERIFY(field->fontMetrics().horizontalAdvance(inscription) > field->width());
    QCOMPARE(field->cursorPosition(), 0);

    // Also after an edit saved and the panel reloaded, and with the box in the edit appearance.
    doubleClickRow(rowOfItem(m_bazhenovItem));
    QCOMPARE(field->cursorPosition(), 0);
    // Saving without changes still writes and reloads the panel, and the cursor must stay at 0
    // through both.
    panel()->btnKleimoSave->click();
    QCOMPARE(field->text(), inscription);
    QCOMPARE(field->cursorPosition(), 0);
}

void tst_StampEditor::emptyList()
{
    m_program.reset();
    m_catalogue->exec(QStringLiteral("delete from ItemsCol"));
    startProgram();
    // With every collection record deleted, the list is empty and the panel is blank; each action
    // below needs a row and must refuse.
    QCOMPARE(data().ADOKleima.recordCount(), 0);
    QCOMPARE(panel()->KleimoText->text(), QString());
    QCOMPARE(panel()->lblKleimoOwner->text(), QString());
    QVERIFY(panel()->KleimoPhoto->picture().isNull());
    QVERIFY(!panel()->btnKleimoSave->isVisible());

    // A double click on empty grid space and the Change button each give the choose-a-stamp
    // message; Add gives the choose-a-factory message.
    GridGestures::doubleClickMiddle(grid());
    tab()->btnKleimoEditKleimoClick();
    tab()->btnKleimoAddKleimoClick();
    QCOMPARE(m_ws->texts(Kind::Information),
             (QStringList{QStringLiteral("Выберите клеймо, в которое хотите внести изменения"),
                          QStringLiteral("Выберите клеймо, в которое хотите внести изменения"),
                          QStringLiteral("Необходимо выделить завод либо ввести клеймо из закладки \"Заводы\"")}));
    QVERIFY(!panel()->btnKleimoSave->isVisible());

    tab()->lblShowZavodClick();
    // With nothing selected, the factory link leaves page 0, the stamp tab, active.
    QCOMPARE(window()->PageControl1()->activePageIndex(), 0);

    // The question is asked; Yes deletes nothing.
    m_ws->queueAnswer(Answer::Yes);
    tab()->btnKleimoDelKleimoClick();
    // The count stays at the two stamps created in init.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), 2);
}

void tst_StampEditor::doubleClickEditsTheClickedRowUntilTheNextClick()
{
    const int row = rowOfItem(m_secondItem);
    // A double click both selects the row and enters edit mode on it.
    doubleClickRow(row);
    QVERIFY(panel()->btnKleimoSave->isVisible());
    QCOMPARE(tab()->KleimoMode, EditMode::Editing);
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("ЛИВИНЪ"));
    // The flag is expected to be false afterward, so the next click on a cell is handled normally.
    QVERIFY(!tab()->SkipKleimoCellClick);

    panel()->KleimoText->setFocus();
    panel()->KleimoText->selectAll();
    // typeText sends real key events into the focused field.
    typeText(panel()->KleimoText, QStringLiteral("набрано"));
    // Clicking the same row abandons the edit and reloads the stored text.
    clickRow(row);
    QVERIFY(!panel()->btnKleimoSave->isVisible());
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("ЛИВИНЪ"));
}

void tst_StampEditor::keyboardMoveNeverRedirectsTheEditor()
{
    // Keyboard moves change the query's current row, but the panel follows only clicks.
    const int first = rowOfItem(m_bazhenovItem);
    clickRow(first);
    grid()->setFocus();
    // Moves away from the first row in whichever direction exists.
    QTest::keyClick(grid(), first == 0 ? Qt::Key_Down : Qt::Key_Up);
    QVERIFY(data().ADOKleima.currentRow() != first);
    // The panel still shows the row clicked last.
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("БАЖЕНОВЪ"));

    // Change refuses a row other than the one shown.
    tab()->btnKleimoEditKleimoClick();
    // Change refuses when the current row is not the row shown in the panel.
    QCOMPARE(m_ws->texts(Kind::Information),
             QStringList{QStringLiteral("Выберите клеймо, в которое хотите внести изменения")});
    QVERIFY(!panel()->btnKleimoSave->isVisible());

    // Editing the shown row, then a keyboard move, then save: the shown record is written.
    clickRow(first);
    tab()->btnKleimoEditKleimoClick();
    panel()->KleimoText->setText(QStringLiteral("БАЖЕНОВЪ И К°"));
    grid()->setFocus();
    QTest::keyClick(grid(), first == 0 ? Qt::Key_Down : Qt::Key_Up);
    panel()->btnKleimoSave->click();
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {m_bazhenovStamp}),
             QVariant(QStringLiteral("БАЖЕНОВЪ И К°")));
    // The Livin stamp keeps its text: only the record shown in the panel was written.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima where tText = 'ЛИВИНЪ'")).toInt(), 1);
    // The list is back on the saved record, marked where the panel shows it.
    const int saved = rowOfItem(m_bazhenovItem);
    // After the save, the query's current row, the grid's current index and its single selected
    // row all point at the saved record.
    QCOMPARE(data().ADOKleima.currentRow(), saved);
    QCOMPARE(grid()->currentIndex().row(), saved);
    QCOMPARE(grid()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(grid()->selectionModel()->selectedRows().first().row(), saved);
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("БАЖЕНОВЪ И К°"));
}

// ---------------------------------------------------------------- add, change, cancel

void tst_StampEditor::addAndSave_data()
{
    QTest::addColumn<bool>("inCol");
    QTest::addColumn<bool>("dubl");
    QTest::newRow("in the collection") << true << false;
    QTest::newRow("not in the collection, duplicates") << false << true;
}

void tst_StampEditor::addAndSave()
{
    QFETCH(bool, inCol);
    QFETCH(bool, dubl);

    // The size 320x200 differs from the 64x48 photograph in init, so the size check proves that
    // the new file was loaded.
    const QString file = writePicture(QStringLiteral("Клеймо Баженова.jpeg"), QSize(320, 200), "JPG");
    clickRow(rowOfItem(m_bazhenovItem));
    // Add first asks for a picture; the queued path answers that dialog.
    m_ws->queueOpenPicture(file);
    button("btnKleimoAddKleimo")->click();
    QCOMPARE(tab()->KleimoMode, EditMode::Adding);
    // The file name, extension included, becomes the proposed inscription.
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("Клеймо Баженова.jpeg"));
    QVERIFY(panel()->cbKleimoInCol->isChecked());
    QVERIFY(!panel()->cbKleimoDubl->isChecked());
    QCOMPARE(panel()->KleimoComment->memoText(), QString());
    QCOMPARE(panel()->KleimoPhoto->picture().size(), QSize(320, 200));
    // A record that has not been saved yet shows no owner.
    QCOMPARE(panel()->lblKleimoOwner->text(), QString());

    panel()->cbKleimoInCol->setChecked(inCol);
    panel()->cbKleimoDubl->setChecked(dubl);
    // Entered with LF; the stored comment is compared with CRLF below.
    panel()->KleimoComment->setPlainText(QStringLiteral("Найдено у реки\nв 2026 году"));
    panel()->btnKleimoSave->click();

    // idKleimo > m_bazhenovStamp + 1 skips both stamps from init, which have consecutive ids, so
    // only the new stamp remains.
    const QList<QVariantList> stamps = m_catalogue->rows(
        QStringLiteral("select idKleimo, lnkZavod, tText, lnkItemsCol from Kleima where idKleimo > ?"),
        {m_bazhenovStamp + 1});
    QCOMPARE(stamps.size(), 1);
    const qint64 newStamp = stamps[0][0].toLongLong();
    // The new stamp belongs to the factory of the row selected before Add.
    QCOMPARE(stamps[0][1].toLongLong(), m_bazhenov);
    QCOMPARE(stamps[0][2].toString(), QStringLiteral("Клеймо Баженова.jpeg"));
    QFile picked(file);
    QVERIFY(picked.open(QIODevice::ReadOnly));
    // The stored photograph is the file's own bytes, not a re-encoding of them.
    QCOMPARE(storedPhoto(newStamp), picked.readAll());
    const QList<QVariantList> items = m_catalogue->rows(
        QStringLiteral("select idItem, tInCol, tDubl, tOwner, mComment from ItemsCol where lnkKleimo = ?"), {newStamp});
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0][1].toBool(), inCol);
    QCOMPARE(items[0][2].toBool(), dubl);
    // The owner is the user name set in startProgram, not the 'прежний' of the records from init.
    QCOMPARE(items[0][3].toString(), QStringLiteral("Собиратель"));
    QCOMPARE(items[0][4].toString(), QStringLiteral("Найдено у реки\r\nв 2026 году"));
    // The back link only for a stamp in the collection.
    QCOMPARE(stamps[0][3], inCol ? items[0][0] : QVariant());

    // The list is reopened on the new record, shown in the view appearance.
    QCOMPARE(data().ADOKleima.currentRow(), rowOfItem(items[0][0].toLongLong()));
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("Клеймо Баженова.jpeg"));
    QVERIFY(!panel()->btnKleimoSave->isVisible());
    // After the save, focus returns to the grid.
    QVERIFY(grid()->hasFocus());
}

void tst_StampEditor::addWithoutPictureStoresAnEmptyPhotograph()
{
    // Cancelling the picture dialog still allows a save; the photograph column then gets an empty
    // blob, not NULL, and no error is shown.
    clickRow(rowOfItem(m_bazhenovItem));
    m_ws->queueOpenPicture(QString()); // the dialog is cancelled
    button("btnKleimoAddKleimo")->click();
    QVERIFY(panel()->btnKleimoSave->isVisible());
    QCOMPARE(panel()->KleimoText->text(), QString());
    panel()->KleimoText->setText(QStringLiteral("Без фото"));
    panel()->btnKleimoSave->click();
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    const QList<QVariantList> rows =
        m_catalogue->rows(QStringLiteral("select tPhoto is null, length(tPhoto) from Kleima where tText = 'Без фото'"));
    QCOMPARE(rows.size(), 1);
    // "tPhoto is null" giving 0 and a length of 0 together mean an empty, non-null blob.
    QCOMPARE(rows[0][0].toInt(), 0);
    QCOMPARE(rows[0][1].toInt(), 0);
}

void tst_StampEditor::addUnderAFilterThatHidesTheNewRecord()
{
    // Only the Livin records pass: the new stamp of Bazhenov's factory falls outside.
    m_program.reset();
    m_catalogue->exec(QStringLiteral("update Zavod set lnkStrana = 1 where tLName = 'Ливин'"));
    startProgram();
    clickRow(rowOfItem(m_bazhenovItem));
    m_ws->queueOpenPicture(QString());
    button("btnKleimoAddKleimo")->click();
    panel()->KleimoText->setText(QStringLiteral("Новое"));
    // The list query is closed, given new SQL and reopened between Add and Save, so the save
    // happens under the new filter.
    data().ADOKleima.close();
    // The list's SQL holds a neutral " 0=0 " condition; replacing it with lnkZavod=2 keeps only
    // the second factory inserted, Livin's.
    data().ADOKleima.setSql(
        data().ADOKleima.sqlText().replace(QStringLiteral(" 0=0 "), QStringLiteral(" lnkZavod=2 ")));
    data().ADOKleima.open();
    panel()->btnKleimoSave->click();
    // The new stamp still goes to the factory that was selected when Add began.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select lnkZavod from Kleima where tText = 'Новое'")).toLongLong(),
             m_bazhenov);
    // The list holds Livin's two records; the new record is not among them, so the current row
    // falls back to 0, which shows ЛИВИНЪ.
    QCOMPARE(data().ADOKleima.recordCount(), 2);
    QCOMPARE(data().ADOKleima.currentRow(), 0);
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("ЛИВИНЪ"));
}

void tst_StampEditor::changeKeepsThePhotographBytes()
{
    doubleClickRow(rowOfItem(m_bazhenovItem));
    panel()->KleimoText->setText(QStringLiteral("БАЖЕНОВЪ 1880"));
    panel()->cbKleimoInCol->setChecked(false);
    panel()->cbKleimoDubl->setChecked(true);
    panel()->KleimoComment->setPlainText(QStringLiteral("Первая\nВторая"));
    panel()->btnKleimoSave->click();

    // A change updates in place: there are still two stamps.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), 2);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {m_bazhenovStamp}),
             QVariant(QStringLiteral("БАЖЕНОВЪ 1880")));
    // A save that picked no new picture leaves the photograph bytes as they were.
    QCOMPARE(storedPhoto(m_bazhenovStamp), m_photo);
    const QList<QVariantList> item = m_catalogue->rows(
        QStringLiteral("select lnkKleimo, tInCol, tDubl, tOwner, mComment from ItemsCol where idItem = ?"),
        {m_bazhenovItem});
    // The booleans read back as the integers 0 and 1; the comment is stored with CRLF.
    QCOMPARE(item[0],
             (QVariantList{m_bazhenovStamp, 0, 1, QStringLiteral("Собиратель"), QStringLiteral("Первая\r\nВторая")}));
    // No record was added or removed.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from ItemsCol")).toInt(), 4);
    QCOMPARE(data().ADOKleima.currentRow(), rowOfItem(m_bazhenovItem));

    // A record whose stamp is gone updates nothing in Kleima: no stray stamp appears.
    doubleClickRow(rowOfItem(m_orphanItem));
    panel()->cbKleimoDubl->setChecked(true);
    panel()->btnKleimoSave->click();
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), 2);
    // The record's own fields are still saved.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tDubl from ItemsCol where idItem = ?"), {m_orphanItem}).toInt(),
             1);
}

void tst_StampEditor::undecodablePhotographIsReportedOnceAndKept()
{
    // Bytes that the picture control cannot turn into an image.
    const QByteArray damaged = QByteArray("\xFF\xD8\xFF\xE0 not really a photograph", 30);
    // Written as a hex blob literal, so the bytes are stored exactly as given.
    m_catalogue->exec(QStringLiteral("update Kleima set tPhoto = X'%1' where idKleimo = %2")
                          .arg(QString::fromLatin1(damaged.toHex()))
                          .arg(m_bazhenovStamp));
    const int row = rowOfItem(m_bazhenovItem);
    // Another row first, so that clicking the row loads the panel.
    clickRow(row == 0 ? 1 : 0);
    clickRow(row);
    // A single error, naming the stamp's inscription.
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    QVERIFY(m_ws->texts(Kind::Error).first().contains(QStringLiteral("БАЖЕНОВЪ")));
    // The rest of the panel is filled, in the view appearance, the picture empty.
    QCOMPARE(panel()->lblKleimoOwner->text(), QStringLiteral("Баженов Николай Степанович"));
    QCOMPARE(panel()->KleimoComment->memoText(), QStringLiteral("С площадки.\r\nВторая строка"));
    QVERIFY(!panel()->btnKleimoSave->isVisible());
    QVERIFY(panel()->KleimoPhoto->pictureRect().isEmpty());

    clickRow(row == 0 ? 1 : 0);
    // Coming back to the row for editing reports nothing more: the error count stays at one.
    doubleClickRow(row);
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    panel()->KleimoText->setText(QStringLiteral("Новый текст"));
    panel()->btnKleimoSave->click();
    // Saving other fields leaves the undecodable bytes as they were.
    QCOMPARE(storedPhoto(m_bazhenovStamp), damaged);
}

void tst_StampEditor::anyTypedTextIsKeptAsTyped_data()
{
    QTest::addColumn<QString>("text");

    // 1250 repetitions of an 8-character word give 10,000 characters.
    QTest::newRow("10,000 characters") << QStringLiteral("Кирпичъ ").repeated(1250);
    QTest::newRow("quotes and apostrophes") << QStringLiteral("Завод \"Братья\" О'Нил'');--");
    QTest::newRow("format markers") << QStringLiteral("%s %1 %n %d %%");
    QTest::newRow("markup") << QStringLiteral("<script>alert('x')</script> & <b>");
    // The length 9 is passed so the embedded NUL stays part of the string instead of ending it.
    QTest::newRow("NUL and control characters") << QString::fromUtf16(u"a\0b\x01c\x1f\td\x7f", 9);
    // Characters that need surrogate pairs in UTF-16.
    QTest::newRow("outside the Basic Multilingual Plane") << QStringLiteral("𓀀 клеймо 😀 𝔎");
}

void tst_StampEditor::anyTypedTextIsKeptAsTyped()
{
    QFETCH(QString, text);
    // Guards the data rows against an empty value, which would make the comparisons below trivial.
    QCOMPARE(text.isEmpty(), false);

    const int row = rowOfItem(m_bazhenovItem);
    doubleClickRow(row);
    panel()->KleimoText->setText(text);
    panel()->KleimoComment->setMemoText(text);
    panel()->btnKleimoSave->click();

    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {m_bazhenovStamp})
                 .toString(),
             text);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select mComment from ItemsCol where idItem = ?"), {m_bazhenovItem})
                 .toString(),
             text);
    // Shown again as typed, in the list and in the panel.
    clickRow(rowOfItem(m_bazhenovItem));
    QCOMPARE(panel()->KleimoText->text(), text);
    QCOMPARE(panel()->KleimoComment->memoText(), text);
    const QModelIndex cell = grid()->model()->index(rowOfItem(m_bazhenovItem), 0);
    // Column 0 of the grid shows the inscription.
    QCOMPARE(cell.data().toString(), text);
}

void tst_StampEditor::cancelRestoresTheStoredValues()
{
    clickRow(rowOfItem(m_bazhenovItem));
    button("btnKleimoEditKleimo")->click();
    panel()->KleimoText->setText(QStringLiteral("брошено"));
    panel()->cbKleimoDubl->setChecked(true);
    // Cancel reloads the stored values and leaves edit mode.
    panel()->btnKleimoCancel->click();
    QCOMPARE(tab()->KleimoMode, EditMode::None);
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("БАЖЕНОВЪ"));
    QVERIFY(!panel()->cbKleimoDubl->isChecked());
    QVERIFY(!panel()->btnKleimoSave->isVisible());
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima where tText = 'брошено'")).toInt(), 0);

    // Add then cancel writes nothing either.
    m_ws->queueOpenPicture(QString());
    button("btnKleimoAddKleimo")->click();
    // Cancel after Add inserts nothing.
    panel()->btnKleimoCancel->click();
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), 2);
}

void tst_StampEditor::failingSaveWritesNothing()
{
    // The trigger aborts every insert into ItemsCol, so saving a new stamp fails at its record
    // insert.
    m_catalogue->exec(QStringLiteral(
        "create trigger refuse before insert on ItemsCol begin select raise(abort, 'запись отклонена'); end"));
    clickRow(rowOfItem(m_bazhenovItem));
    m_ws->queueOpenPicture(QString());
    button("btnKleimoAddKleimo")->click();
    panel()->KleimoText->setText(QStringLiteral("Не сохранится"));
    panel()->btnKleimoSave->click();
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    QVERIFY(m_ws->texts(Kind::Error).first().contains(QStringLiteral("запись отклонена")));
    // The stamp went in before the record failed: it is rolled back with it.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), 2);
    // The editor stays open with the typed text, so the user can try again.
    QVERIFY(panel()->btnKleimoSave->isVisible());
    QCOMPARE(panel()->KleimoText->text(), QStringLiteral("Не сохранится"));
}

// ---------------------------------------------------------------- delete

void tst_StampEditor::deleteRecord_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("onlyRecord");
    // stampsLeft and recordsLeft are the counts after the delete, starting from the 2 stamps and 4
    // records of init.
    QTest::addColumn<int>("stampsLeft");
    QTest::addColumn<int>("recordsLeft");
    // Deleting the only record of Bazhenov's stamp removes the stamp too, leaving 1 stamp and 3
    // records.
    QTest::newRow("only record of its stamp") << true << true << 1 << 3;
    // The second Livin record goes, but its stamp stays because the other Livin record still uses
    // it.
    QTest::newRow("one of two records") << true << false << 2 << 3;
    QTest::newRow("answered No") << false << true << 2 << 4;
}

void tst_StampEditor::deleteRecord()
{
    QFETCH(bool, answerYes);
    QFETCH(bool, onlyRecord);
    QFETCH(int, stampsLeft);
    QFETCH(int, recordsLeft);

    clickRow(rowOfItem(onlyRecord ? m_bazhenovItem : m_secondItem));
    m_ws->queueAnswer(answerYes ? Answer::Yes : Answer::No);
    button("btnKleimoDelKleimo")->click();
    const QList<ScriptedWindowSystem::Call> asked = m_ws->callsOf(Kind::MessageBox);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QStringLiteral("Вы действительно хотите удалить элемент коллекции?"));
    QCOMPARE(asked[0].caption, QStringLiteral("Подтверждение удаления.."));
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from Kleima")).toInt(), stampsLeft);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select count(*) from ItemsCol")).toInt(), recordsLeft);
    // The list is reread and shows every remaining record.
    QCOMPARE(data().ADOKleima.recordCount(), recordsLeft);
}

// ---------------------------------------------------------------- links

void tst_StampEditor::showFactoryLink()
{
    ZavodTab* zavodTab = window()->TabSheet2();
    // The number of calls recorded so far, to prove that the link adds none.
    const int guardCalls = m_ws->calls.size();
    // The factory tab is edited: going there directly must not ask the guard's question.
    zavodTab->ZavodMode = EditMode::Editing;
    clickRow(rowOfItem(m_secondItem));
    // The factory list's row count before the link, checked afterward to be unchanged.
    const int listOpens = data().ADOZavod.recordCount();
    panel()->lblShowZavod->clicked();
    // Page 1 is the factory tab.
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    QCOMPARE(m_ws->calls.size(), guardCalls);
    QCOMPARE(data().ADOZavod.recordCount(), listOpens);
    // The factory details show the factory of the clicked record's stamp, Livin.
    QCOMPARE(zavodTab->details()->lastName()->text(), QStringLiteral("Ливин"));

    // A record whose factory is not in the list leaves the factory list where it stood.
    window()->PageControl1()->setActivePageIndexSilently(0);
    clickRow(rowOfItem(m_orphanItem));
    panel()->lblShowZavod->clicked();
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
    // Still Livin: the orphan record has no factory to go to, so the factory details stayed where
    // they were.
    QCOMPARE(zavodTab->details()->lastName()->text(), QStringLiteral("Ливин"));
    // Restores the factory tab's mode that was set at the start.
    zavodTab->ZavodMode = EditMode::None;
}

void tst_StampEditor::largePhotoTakesThePicturesOwnSize()
{
    // Smaller than the offscreen screen, so the window is not bounded by it.
    const QByteArray big = imageBytes(QSize(500, 380), "PNG");
    m_catalogue->exec(QStringLiteral("update Kleima set tPhoto = X'%1' where idKleimo = %2")
                          .arg(QString::fromLatin1(big.toHex()))
                          .arg(m_bazhenovStamp));
    clickRow(rowOfItem(m_bazhenovItem));
    QSize client;
    QByteArray bytes;
    // queueDialog answers the next dialog execution by running this callback with the dialog, here
    // to read its size and picture.
    m_ws->queueDialog([&](QDialog& dialog) {
        auto* window = qobject_cast<TfrmLargePhoto*>(&dialog);
        QVERIFY(window);
        client = window->size();
        bytes = window->Photo->picture().bytes();
    });
    panel()->btnShowLargePhoto->clicked();
    // The window's size equals the picture's own 500x380.
    QCOMPARE(client, QSize(500, 380));
    QCOMPARE(bytes, big);
}

QTEST_MAIN(tst_StampEditor)
#include "tst_stampeditor.moc"
