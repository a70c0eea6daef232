/*
 * Drives the stamp strip of the factories page through the real main window and checks it against
 * a test catalogue database. init builds a fresh catalogue, starts the shown program on a scripted
 * window system and switches to page 1. cleanup fails the test if an error box appeared or a
 * scripted question went unanswered, then tears everything down. Each test acts as a user would:
 * it clicks a grid row, types, scrolls, or queues a picture file or a Yes/No answer before
 * clicking a button. It then compares the six slots, the scroll bar and the catalogue rows with
 * what the fixture's maps expect.
 */
#include "DataModule.h"
#include "GridGestures.h"
#include "GridView.h"
#include "ImageControl.h"
#include "MainWindow.h"
#include "Program.h"
#include "ScriptedWindowSystem.h"
#include "ShownProgram.h"
#include "TabControl.h"
#include "TestCatalogue.h"
#include "TypeText.h"
#include "factories/ZavodDetails.h"
#include "factories/ZavodList.h"
#include "factories/ZavodStrip.h"
#include "factories/ZavodTab.h"

#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <memory>

using Kind = ScriptedWindowSystem::Kind;
using Answer = WindowSystem::Answer;

// The stamp strip of the "Заводы" tab, used through the real window on a
// catalogue with factories of 0, 3, 4, 6, 7 and 10 stamps.
class tst_ZavodStrip : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after every test function and every data row, so each
    // test starts from an untouched catalogue and a newly started program.
    void init();
    void cleanup();

    // Shape and loading: widget names, geometry, and what a factory of each size shows before any
    // edit.
    void slotsAndArrays();
    void layout();
    void factoryWithoutStamps();
    void fourStamps();
    void scrollPositions_data();
    void scrollPositions();
    void emptyListHidesTheStrip();

    // Adding: a picture chosen through the scripted open dialog fills a slot as a pending new
    // stamp with key 0, and nothing is written to the catalogue yet.
    void addWithThreeStamps();
    void addCancelled();
    void addIntoFullStrip_data();
    void addIntoFullStrip();
    void secondAddReusesTheSlot();

    // Yes and no on a pending slot: yes writes to the catalogue, asking the collection question
    // only for a new stamp; no puts the slot back as the catalogue has it.
    void yesOnNewStamp_data();
    void yesOnNewStamp();
    void yesOnNewStampWithSevenOrMore();
    void badPictureFileIsRefused();
    void noOnNewStamp();
    void noOnChangedText();
    void changePhotoThenNo();
    void yesOnChangedStamp();
    void changePhotoThenYes();
    void pngPicture();

    // Deleting the highlighted slot, and the prompt shown when no slot is highlighted.
    void deleteAsksAndDeletes();
    void deleteAnsweredNo();
    void deleteUnsavedStamp();
    void noHighlightedSlot_data();
    void noHighlightedSlot();

    // Highlighting, focus moves, scrolling and list navigation while slots are pending, plus the
    // failure paths.
    void enterAndPhotoClickHighlight();
    void leavingTheTextAsksNothing();
    void ownWritesNeverMakePending();
    void typingThenScrollingLosesTheText();
    void keyboardMoveThenYesKeepsTheFactory();
    void focusGuardRemovesTheHighlight();
    void editAppearanceDropsPendingButtons();
    void undecodablePhotoLoadsTheOthers();
    void failedSaveWritesNothing();
    void failedDeleteKeepsTheStamp();

private:
    // These are looked up through the program's context on every call, so they always reach the
    // objects of the current test's program; they are only usable after init has started it.
    TfrmMainRus* window() const { return m_program->context().frmMainRus; }
    TMyData& data() const { return *m_program->context().MyData; }
    ZavodTab* tab() const { return window()->TabSheet2(); }
    ZavodStrip* strip() const { return tab()->strip(); }
    GridView* grid() const { return tab()->list()->view(); }

    // Catalogue content.
    qint64 factory(const QString& name);
    // Inserts a stamp together with its collection record and keeps the test-side maps in step
    // with what was written.
    qint64 stamp(qint64 zavod, const QString& text, const QByteArray& photo);
    static QByteArray jpegBytes(const QColor& colour, const QSize& size = QSize(40, 30));
    QString pictureFile(const QString& name, const QColor& colour, const char* format);
    static QByteArray fileBytes(const QString& path);
    // Reads the first column of a one-value query as an int; callers build the SQL text with
    // arg().
    int count(const QString& sql) const { return m_catalogue->scalar(sql).toInt(); }

    // What the user does.
    void showFactory(qint64 zavod);
    void click(QWidget* widget);
    void typeInto(int slot, const QString& text);
    void scrollTo(int position);
    void addPicture(const QString& path);

    // "key:text" for each slot shown, "-" for a hidden one.
    QStringList shownSlots() const;
    // Turns keys into the same "key:text" form and pads the list with "-" up to the slot count, so
    // a short key list means the remaining slots are hidden.
    QStringList expectedSlots(const QList<qint64>& keys) const;
    // Uses 1-based positions, matching the scroll bar values, which also start at 1.
    QList<qint64> stampsFrom(qint64 zavod, int first, int count) const;
    bool slotShown(int slot) const { return !strip()->StripPanel(slot)->isHidden(); }

    // The program uses both the catalogue and the window system, so cleanup resets it first and
    // the other two after it.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
    QMap<int, qint64> m_zavod;          // stamp count -> factory
    // Only stamps made by stamp() are recorded here; tests that save or delete through the UI
    // update these maps themselves before comparing.
    QMap<qint64, QList<qint64>> m_keys; // factory -> its stamps, ascending
    QMap<qint64, QString> m_text;       // stamp -> text
    QMap<qint64, QByteArray> m_photo;   // stamp -> photo bytes
};

// ---------------------------------------------------------------- fixture

qint64 tst_ZavodStrip::factory(const QString& name)
{
    // Only the name goes into tLName; the other name fields and the address get a single space.
    // The insert's key is returned.
    return m_catalogue->insert(
        QStringLiteral("insert into Zavod (tLName, tFName, tMName, tAddress) values (?, ' ', ' ', ' ')"), {name});
}

qint64 tst_ZavodStrip::stamp(qint64 zavod, const QString& text, const QByteArray& photo)
{
    // The stamp row is written first, without its collection link, because the link needs the
    // collection record's key.
    const qint64 id = m_catalogue->insert(
        QStringLiteral("insert into Kleima (lnkZavod, tText, tPhoto) values (?, ?, ?)"), {zavod, text, photo});
    // The collection record is marked as in the collection, not a duplicate, with owner 'tester',
    // the same user name that init writes to conf.ini.
    const qint64 item = m_catalogue->insert(
        QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl, tOwner) values (?, 1, 0, 'tester')"), {id});
    // Only now are both keys known, so the back link from the stamp to its collection record is
    // set afterwards.
    m_catalogue->exec(QStringLiteral("update Kleima set lnkItemsCol = %1 where idKleimo = %2").arg(item).arg(id));
    // Keys are appended in insertion order; init inserts in rising key order, so each list is
    // ascending, as the field comment says.
    m_keys[zavod].append(id);
    m_text[id] = text;
    m_photo[id] = photo;
    return id;
}

QByteArray tst_ZavodStrip::jpegBytes(const QColor& colour, const QSize& size)
{
    // The default 40×30 image is filled with the colour, and then its top-left 20×15 quarter is
    // painted black.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded as JPEG into the byte array through the buffer, and these bytes become
    // the stored tPhoto.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QString tst_ZavodStrip::pictureFile(const QString& name, const QColor& colour, const char* format)
{
    // The picture is 64×48 and all one colour. Its file name is what the strip later shows as the
    // slot text, as the add tests check.
    QImage image(QSize(64, 48), QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_catalogue->folder() + QStringLiteral("/") + name;
    // qFatal aborts the whole run, so no test ever proceeds with a file that is missing.
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray tst_ZavodStrip::fileBytes(const QString& path)
{
    // Reads the whole file, so it can be compared byte for byte with a slot's picture or a stored
    // tPhoto.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void tst_ZavodStrip::init()
{
    // One test object serves every test function, so the maps from the previous test must be
    // emptied here.
    m_zavod.clear();
    m_keys.clear();
    m_text.clear();
    m_photo.clear();
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    // The [Kleima] Username entry uses CRLF line ends and is written before startShownProgram
    // runs.
    m_catalogue->writeFile(QStringLiteral("conf.ini"), "[Kleima]\r\nUsername=tester\r\n");

    // The counts also key m_zavod, so m_zavod[7] is the factory with seven stamps.
    const QList<int> counts = {0, 3, 4, 6, 7, 10};
    for (int n : counts)
        m_zavod[n] = factory(QStringLiteral("Завод%1").arg(n));
    // Round robin, so that each factory's keys are not consecutive.
    int colour = 0;
    // Round i gives one stamp to each factory that still needs one. In round 1 the factories with
    // 3, 4, 6, 7 and 10 stamps each get one; after round 3 the three-stamp factory drops out, and
    // from round 8 on only the ten-stamp factory is left. That makes 0+3+4+6+7+10 = 30 stamps in
    // all.
    for (int i = 1; i <= 10; ++i) {
        for (int n : counts) {
            if (i <= n)
                stamp(m_zavod[n], QStringLiteral("К%1-%2").arg(n).arg(i),
                      jpegBytes(QColor::fromHsv((colour++ * 37) % 360, 200, 200)));
        }
    }

    // The window system is created before the program starts, because startShownProgram is given
    // it.
    m_ws = std::make_unique<ScriptedWindowSystem>();
    startShownProgram(m_program, *m_ws, *m_catalogue);
    // A failed QVERIFY inside the helper returns only from the helper, so the test's failure state
    // is checked to stop init here.
    if (QTest::currentTestFailed())
        return;
    // requestPageChange returns false when the change is refused; the active index is then
    // compared to confirm that the page really switched.
    QVERIFY(window()->PageControl1()->requestPageChange(1));
    QCOMPARE(window()->PageControl1()->activePageIndex(), 1);
}

void tst_ZavodStrip::cleanup()
{
    // m_ws is null when init stopped at the catalogue check, and the checks are then skipped.
    // Tests that expect an error clear m_ws->calls at their end so that the empty-error check here
    // still passes.
    if (m_ws) {
        QCOMPARE(m_ws->texts(Kind::Error), QStringList());
        verifyEveryQuestionAnswered(*m_ws);
    }
    // The program goes first, because it refers to the window system and the catalogue.
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

// ---------------------------------------------------------------- user actions

void tst_ZavodStrip::showFactory(qint64 zavod)
{
    // The grid row is found by searching the dataset for the factory key; if the key appears more
    // than once, the last match wins, and -1 means not found.
    const Query& list = data().ADOZavod;
    const int column = list.fieldIndex(QStringLiteral("idZavod"));
    int row = -1;
    for (int r = 0; r < list.recordCount(); ++r)
        if (list.valueAt(r, column).toLongLong() == zavod)
            row = r;
    QVERIFY(row >= 0);
    // After the click, both the strip's shown factory and the dataset's current record must be
    // that factory. zavod is cast to int because shownZavodKey returns an int.
    GridGestures::clickRow(grid(), row);
    QCOMPARE(strip()->shownZavodKey(), int(zavod));
    QCOMPARE(data().ADOZavod.value(QStringLiteral("idZavod")).toLongLong(), zavod);
}

void tst_ZavodStrip::click(QWidget* widget)
{
    // QTest::mouseClick would also deliver a click to a hidden or disabled widget, so these checks
    // make such a click fail the test instead.
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
}

void tst_ZavodStrip::typeInto(int slot, const QString& text)
{
    QLineEdit* edit = strip()->StripText(slot);
    QVERIFY(edit->isVisible());
    QVERIFY(!edit->isReadOnly());
    // The mouse click gives the field focus, which also highlights its slot. End then moves the
    // cursor past the existing text, so the typed text is appended: for example, "К4-2" becomes
    // "К4-2xyz".
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_End);
    typeText(edit, text);
}

void tst_ZavodStrip::scrollTo(int position)
{
    // The bar is moved by single-step actions, one stamp per step since singleStep is 1, the way
    // arrow clicks would move it, rather than by setValue. The final compare confirms that the
    // value landed on the position.
    QScrollBar* bar = strip()->scrollBar();
    QVERIFY(bar->isVisible());
    while (bar->value() < position)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    while (bar->value() > position)
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(bar->value(), position);
}

void tst_ZavodStrip::addPicture(const QString& path)
{
    // The queued path is what the next open-picture dialog returns; the click then triggers that
    // dialog.
    m_ws->queueOpenPicture(path);
    click(strip()->addButton());
}

QStringList tst_ZavodStrip::shownSlots() const
{
    QStringList result;
    // A shown slot reads as, for example, "17:К4-2", while a pending new stamp shows key 0, as in
    // "0:new stamp.jpg".
    for (int slot = 1; slot <= ZavodStrip::kSlotCount; ++slot)
        result << (slotShown(slot) ? strip()->slotKey(slot) + QStringLiteral(":") + strip()->StripText(slot)->text()
                                   : QStringLiteral("-"));
    return result;
}

QStringList tst_ZavodStrip::expectedSlots(const QList<qint64>& keys) const
{
    QStringList result;
    for (qint64 key : keys)
        result << QString::number(key) + QStringLiteral(":") + m_text.value(key);
    while (result.size() < ZavodStrip::kSlotCount)
        result << QStringLiteral("-");
    return result;
}

// Stamps first..first+count-1 of the factory, counted from 1.
QList<qint64> tst_ZavodStrip::stampsFrom(qint64 zavod, int first, int count) const
{
    // mid is 0-based and clips at the end. On ten stamps, stampsFrom(z, 3, 6) takes indices 2 to
    // 7, which are stamps 3 to 8.
    return m_keys.value(zavod).mid(first - 1, count);
}

// ---------------------------------------------------------------- shape

void tst_ZavodStrip::slotsAndArrays()
{
    // Each accessor must return the very widget that carries the slot's object name in the window,
    // for slots 1 to 6.
    for (int slot = 1; slot <= ZavodStrip::kSlotCount; ++slot) {
        const QString n = QString::number(slot);
        QCOMPARE(strip()->StripText(slot), window()->findChild<QLineEdit*>(QStringLiteral("ZavodKleimo%1Text").arg(n)));
        QCOMPARE(strip()->StripPanel(slot), window()->findChild<QFrame*>(QStringLiteral("ZavodKleimo%1").arg(n)));
        QCOMPARE(strip()->StripPhoto(slot),
                 window()->findChild<ImageControl*>(QStringLiteral("ZavodKleimo%1Photo").arg(n)));
        QCOMPARE(strip()->StripSave(slot)->objectName(), QStringLiteral("btnZKsave%1").arg(n));
        QCOMPARE(strip()->StripCancel(slot)->objectName(), QStringLiteral("btnZKcancel%1").arg(n));
        QCOMPARE(strip()->StripSave(slot)->text(), QStringLiteral("yes"));
        QCOMPARE(strip()->StripCancel(slot)->text(), QStringLiteral("no"));
        // The photo lies inside its panel.
        QCOMPARE(strip()->StripPhoto(slot)->parentWidget(), strip()->StripPanel(slot));
        QVERIFY(!strip()->StripPhoto(slot)->stretch());
    }
    // Slot numbers outside 1 to 6 give a null pointer.
    QVERIFY(!strip()->StripText(0));
    QVERIFY(!strip()->StripText(7));
    QCOMPARE(strip()->addButton()->text(), QStringLiteral("Добавить"));
    QCOMPARE(strip()->deleteButton()->text(), QStringLiteral("Удалить"));
    QCOMPARE(strip()->insertPhotoButton()->text(), QStringLiteral("Изменить фото"));
    QCOMPARE(strip()->addButton()->objectName(), QStringLiteral("btnZavodAddKleimo"));
    QCOMPARE(strip()->deleteButton()->objectName(), QStringLiteral("btnZavodDelKleimo"));
    QCOMPARE(strip()->insertPhotoButton()->objectName(), QStringLiteral("btnZavodInsertPhoto"));
    QCOMPARE(strip()->scrollBar()->objectName(), QStringLiteral("sbZavodKleimo"));
    QCOMPARE(strip()->scrollBar()->orientation(), Qt::Vertical);
    // Single step and page step are both 1, so any scroll action moves the strip by one stamp.
    QCOMPARE(strip()->scrollBar()->singleStep(), 1);
    QCOMPARE(strip()->scrollBar()->pageStep(), 1);
    // A second call builds nothing more.
    window()->operations().FillStripArrays();
    QCOMPARE(strip()->findChildren<QLineEdit*>().size(), ZavodStrip::kSlotCount);
}

void tst_ZavodStrip::layout()
{
    const QRect area = strip()->rect();
    QCOMPARE(area.size(), QSize(ZavodStrip::kWidth, ZavodStrip::kHeight));
    // The slot widgets can have different parents, so every widget's top-left corner is mapped
    // into the strip's coordinates before comparing.
    const auto inStrip = [this](QWidget* w) { return w->mapTo(strip(), QPoint(0, 0)); };
    QList<QRect> slotRects;
    for (int slot = 1; slot <= ZavodStrip::kSlotCount; ++slot) {
        QRect r;
        for (QWidget* w :
             {static_cast<QWidget*>(strip()->StripText(slot)), static_cast<QWidget*>(strip()->StripPanel(slot)),
              static_cast<QWidget*>(strip()->StripSave(slot)), static_cast<QWidget*>(strip()->StripCancel(slot))}) {
            // Every widget must lie inside the strip; r grows into the slot's bounding box, the
            // union of its text, panel, yes and no.
            const QRect g(inStrip(w), w->size());
            QVERIFY2(area.contains(g), qPrintable(w->objectName()));
            r = r.united(g);
        }
        // "yes" right of the text, "no" under "yes", the panel under the text.
        QVERIFY(strip()->StripSave(slot)->geometry().left() >= strip()->StripText(slot)->geometry().right());
        QVERIFY(strip()->StripCancel(slot)->geometry().top() >= strip()->StripSave(slot)->geometry().bottom());
        QVERIFY(strip()->StripPanel(slot)->geometry().top() >= strip()->StripText(slot)->geometry().bottom());
        QVERIFY(strip()->StripPanel(slot)->width() >= 80);
        QVERIFY(strip()->StripPanel(slot)->height() >= 80);
        // No two slot boxes may overlap.
        for (const QRect& other : slotRects)
            QVERIFY(!other.intersects(r));
        slotRects << r;
    }
    // Two rows of three, left to right.
    for (int i : {0, 1, 3, 4})
        QVERIFY(slotRects[i].right() < slotRects[i + 1].left());
    // Slots 1 to 3 share a top edge, and each slot in the second row sits directly under its
    // first-row counterpart with the same left edge.
    for (int i : {0, 1, 2}) {
        QCOMPARE(slotRects[i].top(), slotRects[0].top());
        QCOMPARE(slotRects[i + 3].left(), slotRects[i].left());
        QVERIFY(slotRects[i].bottom() < slotRects[i + 3].top());
    }
    const QRect bar = strip()->scrollBar()->geometry();
    QVERIFY(area.contains(bar));
    for (const QRect& r : slotRects)
        QVERIFY(bar.left() > r.right());
    // Each of the three buttons must lie below the last slot and be at least as wide as its size
    // hint.
    for (QPushButton* b : {strip()->addButton(), strip()->deleteButton(), strip()->insertPhotoButton()}) {
        QVERIFY(area.contains(b->geometry()));
        QVERIFY(b->geometry().top() > slotRects[5].bottom());
        QVERIFY(b->width() >= b->sizeHint().width());
    }
    // The strip stands in the details panel under "Клейма".
    QVERIFY(tab()->details()->isAncestorOf(strip()));
}

void tst_ZavodStrip::factoryWithoutStamps()
{
    showFactory(m_zavod[0]);
    QCOMPARE(strip()->StripCount, 0);
    QCOMPARE(shownSlots(), expectedSlots({}));
    // With no stamps, all three buttons are still shown and enabled.
    QVERIFY(strip()->scrollBar()->isHidden());
    for (QPushButton* b : {strip()->addButton(), strip()->deleteButton(), strip()->insertPhotoButton()}) {
        QVERIFY(b->isVisible());
        QVERIFY(b->isEnabled());
    }
    QCOMPARE(strip()->highlightedSlot(), 0);
}

void tst_ZavodStrip::fourStamps()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    QCOMPARE(strip()->StripCount, 4);
    QCOMPARE(shownSlots(), expectedSlots(m_keys[zavod]));
    QVERIFY(strip()->scrollBar()->isHidden());
    QCOMPARE(strip()->slotKey(5), QString());
    QCOMPARE(strip()->slotKey(6), QString());
    for (int slot = 1; slot <= 4; ++slot) {
        const qint64 key = m_keys[zavod][slot - 1];
        // The picture bytes must equal what stamp() stored; a decodable picture with a non-empty
        // picture rectangle shows that it was drawn.
        QCOMPARE(strip()->StripPhoto(slot)->picture().bytes(), m_photo[key]);
        QVERIFY(strip()->StripPhoto(slot)->picture().isDecodable());
        QVERIFY(!strip()->StripPhoto(slot)->pictureRect().isEmpty());
        QVERIFY(!strip()->isSlotPending(slot));
        // Shown slots are editable, on white, with a border.
        QLineEdit* text = strip()->StripText(slot);
        QVERIFY(!text->isReadOnly());
        QVERIFY(text->hasFrame());
        QCOMPARE(text->palette().color(QPalette::Base), QColor(Qt::white));
    }
    QVERIFY(strip()->StripPhoto(5)->picture().isEmpty());
    QCOMPARE(strip()->highlightedSlot(), 0);
}

void tst_ZavodStrip::scrollPositions_data()
{
    // Seven is the smallest count that needs the bar, and ten is the largest count in the
    // catalogue.
    QTest::addColumn<int>("stamps");
    QTest::newRow("seven") << 7;
    QTest::newRow("ten") << 10;
}

void tst_ZavodStrip::scrollPositions()
{
    QFETCH(int, stamps);
    const qint64 zavod = m_zavod[stamps];
    showFactory(zavod);
    QCOMPARE(strip()->StripCount, stamps);
    QScrollBar* bar = strip()->scrollBar();
    QVERIFY(bar->isVisible());
    // The range is 1 to stamps−5, so 7 stamps give 1 to 2 and 10 give 1 to 5. At value p the slots
    // show stamps p to p+5.
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), stamps - 5);
    QCOMPARE(bar->value(), 1);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 1, 6)));
    for (int position = 2; position <= stamps - 5; ++position) {
        scrollTo(position);
        QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, position, 6)));
        for (int slot = 1; slot <= 6; ++slot)
            QCOMPARE(strip()->StripPhoto(slot)->picture().bytes(), m_photo[m_keys[zavod][position + slot - 2]]);
    }
    scrollTo(1);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 1, 6)));
    // Another factory: the bar goes with it.
    showFactory(m_zavod[4]);
    QVERIFY(bar->isHidden());
}

void tst_ZavodStrip::emptyListHidesTheStrip()
{
    // All stamps, collection records and factories are deleted before the list is refreshed.
    m_catalogue->exec(QStringLiteral("delete from Kleima; delete from ItemsCol; delete from Zavod"));
    tab()->RefreshZavodList();
    QCOMPARE(strip()->StripCount, 0);
    QCOMPARE(strip()->shownZavodKey(), 0);
    QCOMPARE(shownSlots(), expectedSlots({}));
    for (QPushButton* b : {strip()->addButton(), strip()->deleteButton(), strip()->insertPhotoButton()}) {
        QVERIFY(b->isHidden());
        QVERIFY(!b->isEnabled());
    }
    QVERIFY(strip()->scrollBar()->isHidden());
}

// ---------------------------------------------------------------- add

void tst_ZavodStrip::addWithThreeStamps()
{
    const qint64 zavod = m_zavod[3];
    showFactory(zavod);
    const QString path = pictureFile(QStringLiteral("new stamp.jpg"), Qt::red, "JPG");
    bool listDisabled = false;
    // whileShown runs while the scripted dialog is up, and it records whether both the list view
    // and the list's grid were disabled at that moment.
    m_ws->whileShown = [&] { listDisabled = !grid()->isEnabled() && !tab()->list()->grid()->isEnabled(); };
    addPicture(path);
    // The hook is cleared so that later dialogs cannot change the flag.
    m_ws->whileShown = nullptr;
    QVERIFY(listDisabled);
    QVERIFY(grid()->isEnabled());

    QCOMPARE(strip()->StripCount, 3);
    QStringList expected = expectedSlots(m_keys[zavod]);
    // Slot 4, the first free slot, holds the new stamp with key 0 and the file name as its text.
    expected[3] = QStringLiteral("0:new stamp.jpg");
    QCOMPARE(shownSlots(), expected);
    QVERIFY(strip()->isSlotPending(4));
    QVERIFY(strip()->StripSave(4)->isVisible());
    QVERIFY(strip()->StripCancel(4)->isVisible());
    QCOMPARE(strip()->highlightedSlot(), 4);
    QCOMPARE(QApplication::focusWidget(), strip()->StripText(4));
    QCOMPARE(strip()->StripPhoto(4)->picture().bytes(), fileBytes(path));
    QVERIFY(strip()->scrollBar()->isHidden());
    for (int slot : {1, 2, 3})
        QVERIFY(!strip()->isSlotPending(slot));
    // The catalogue still has its 30 stamps: adding wrote nothing.
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), 30);
}

void tst_ZavodStrip::addCancelled()
{
    showFactory(m_zavod[3]);
    const QStringList before = shownSlots();
    // An empty path stands for a dialog closed without a choice.
    m_ws->queueOpenPicture(QString());
    click(strip()->addButton());
    QCOMPARE(shownSlots(), before);
    QVERIFY(grid()->isEnabled());
    QVERIFY(tab()->list()->grid()->isEnabled());
    for (int slot = 1; slot <= 6; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
}

void tst_ZavodStrip::addIntoFullStrip_data()
{
    QTest::addColumn<int>("stamps");
    QTest::addColumn<int>("position"); // where the bar stands before, 0: no bar
    // "six" fills the strip without a bar; the ten-stamp rows start from the first, a middle and
    // the last bar position.
    QTest::newRow("six") << 6 << 0;
    QTest::newRow("seven, bar at the first position") << 7 << 1;
    QTest::newRow("ten, bar at the first position") << 10 << 1;
    QTest::newRow("ten, bar in the middle") << 10 << 3;
    QTest::newRow("ten, bar at the last position") << 10 << 5;
}

void tst_ZavodStrip::addIntoFullStrip()
{
    QFETCH(int, stamps);
    QFETCH(int, position);
    const qint64 zavod = m_zavod[stamps];
    showFactory(zavod);
    if (position > 0)
        scrollTo(position);
    const QString path = pictureFile(QStringLiteral("neu.jpg"), Qt::green, "JPG");
    addPicture(path);

    // Whatever the starting position, the strip ends up showing the last five stamps in slots 1 to
    // 5 and the new one in slot 6. For ten stamps that is stampsFrom(z, 6, 5), stamps 6 to 10.
    QStringList expected = expectedSlots(stampsFrom(zavod, stamps - 4, 5));
    expected[5] = QStringLiteral("0:neu.jpg");
    QCOMPARE(shownSlots(), expected);
    QCOMPARE(strip()->highlightedSlot(), 6);
    QVERIFY(strip()->isSlotPending(6));
    for (int slot = 1; slot <= 5; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
    QCOMPARE(strip()->StripCount, stamps);
    QScrollBar* bar = strip()->scrollBar();
    // The bar jumps to its maximum, stamps−5 (5 for ten stamps). StripCount stays at the old count
    // because the new stamp is not saved.
    if (stamps >= 7) {
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->value(), stamps - 5);
        QCOMPARE(bar->maximum(), stamps - 5);
    } else {
        QVERIFY(bar->isHidden());
    }
    QCOMPARE(strip()->StripPhoto(6)->picture().bytes(), fileBytes(path));
}

void tst_ZavodStrip::secondAddReusesTheSlot()
{
    // A second add while slot 4 is still pending replaces slot 4's picture and text instead of
    // taking slot 5.
    showFactory(m_zavod[3]);
    addPicture(pictureFile(QStringLiteral("first.jpg"), Qt::red, "JPG"));
    const QString second = pictureFile(QStringLiteral("second.jpg"), Qt::blue, "JPG");
    addPicture(second);
    QCOMPARE(strip()->slotKey(4), QStringLiteral("0"));
    QCOMPARE(strip()->StripText(4)->text(), QStringLiteral("second.jpg"));
    QCOMPARE(strip()->StripPhoto(4)->picture().bytes(), fileBytes(second));
    QVERIFY(!slotShown(5));
}

// ---------------------------------------------------------------- yes and no

void tst_ZavodStrip::yesOnNewStamp_data()
{
    // The collection answer decides the tInCol flag of the new collection record.
    QTest::addColumn<bool>("inCollection");
    QTest::newRow("in the collection") << true;
    QTest::newRow("not in the collection") << false;
}

void tst_ZavodStrip::yesOnNewStamp()
{
    QFETCH(bool, inCollection);
    const qint64 zavod = m_zavod[3];
    showFactory(zavod);
    const QString path = pictureFile(QStringLiteral("кирпич.jpg"), Qt::darkYellow, "JPG");
    addPicture(path);
    // The counts are taken after the add, so the save must add exactly one row to each table.
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    const int itemsBefore = count(QStringLiteral("select count(*) from ItemsCol"));
    // The highest key before the save lets the query below find the single new row.
    const qint64 lastBefore = m_catalogue->scalar(QStringLiteral("select max(idKleimo) from Kleima")).toLongLong();

    // The earlier calls are cleared so that only the dialogs raised by the save are counted.
    m_ws->calls.clear();
    m_ws->queueAnswer(inCollection ? Answer::Yes : Answer::No);
    click(strip()->StripSave(4));

    const QList<ScriptedWindowSystem::Call> asked = m_ws->callsOf(Kind::MessageBox);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QStringLiteral("Данное клеймо находится у Вас в коллекции?"));
    QCOMPARE(asked[0].caption, QStringLiteral("Регистрация в коллекции"));
    QCOMPARE(asked[0].buttons, WindowSystem::Buttons::YesNo);

    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore + 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ItemsCol")), itemsBefore + 1);
    const QList<QVariantList> rows = m_catalogue->rows(
        QStringLiteral("select idKleimo, lnkZavod, tText, tPhoto, lnkItemsCol from Kleima where idKleimo > ?"),
        {lastBefore});
    QCOMPARE(rows.size(), 1);
    const qint64 key = rows[0][0].toLongLong();
    QCOMPARE(rows[0][1].toLongLong(), zavod);
    QCOMPARE(rows[0][2].toString(), QStringLiteral("кирпич.jpg"));
    QCOMPARE(rows[0][3].toByteArray(), fileBytes(path));
    const QList<QVariantList> items = m_catalogue->rows(
        QStringLiteral("select idItem, tInCol, tDubl, tOwner, mComment from ItemsCol where lnkKleimo = ?"), {key});
    QCOMPARE(items.size(), 1);
    // The stamp's back link must point at the collection record created with it.
    QCOMPARE(rows[0][4].toLongLong(), items[0][0].toLongLong());
    QCOMPARE(items[0][1].toBool(), inCollection);
    QCOMPARE(items[0][2].toBool(), false);
    // The registered user's name, whatever the settings gave.
    QCOMPARE(items[0][3].toString(), data().UserName);
    // The comment is stored as an empty string, not as NULL.
    QVERIFY(!items[0][4].isNull());
    QCOMPARE(items[0][4].toString(), QString());

    // The saved slot now holds the real key, the strip counts four stamps, and focus moves to the
    // list view.
    QCOMPARE(strip()->StripCount, 4);
    QCOMPARE(strip()->slotKey(4), QString::number(key));
    QVERIFY(!strip()->isSlotPending(4));
    QVERIFY(strip()->scrollBar()->isHidden());
    QCOMPARE(QApplication::focusWidget(), grid());
    // A later change of that slot updates the same stamp.
    typeInto(4, QStringLiteral("!"));
    click(strip()->StripSave(4));
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore + 1);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {key}).toString(),
             QStringLiteral("кирпич.jpg!"));
}

void tst_ZavodStrip::yesOnNewStampWithSevenOrMore()
{
    const qint64 zavod = m_zavod[7];
    showFactory(zavod);
    // With seven stamps, the added stamp takes slot 6 and the bar moves to 2, as in
    // addIntoFullStrip.
    addPicture(pictureFile(QStringLiteral("eighth.jpg"), Qt::cyan, "JPG"));
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->StripSave(6));
    // The new stamp has the highest key. It is added to the maps so that stampsFrom and
    // expectedSlots include it.
    const qint64 key = m_catalogue->scalar(QStringLiteral("select max(idKleimo) from Kleima")).toLongLong();
    m_keys[zavod].append(key);
    m_text[key] = QStringLiteral("eighth.jpg");

    QCOMPARE(strip()->StripCount, 8);
    QScrollBar* bar = strip()->scrollBar();
    QVERIFY(bar->isVisible());
    // Eight stamps give a maximum of 8−5 = 3, and at value 3 the slots show stamps 3 to 8.
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 3, 6)));
    for (int slot = 1; slot <= 6; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
    // The bar and the slots agree: scrolling away and back shows the same.
    scrollTo(1);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 1, 6)));
    scrollTo(3);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 3, 6)));
}

void tst_ZavodStrip::badPictureFileIsRefused()
{
    showFactory(m_zavod[0]);
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    // A file that is no picture: told by name, and the strip stays as it was, nothing pending.
    const QString path = m_catalogue->writeFile(QStringLiteral("Битый файл.jpg"), "not a picture");
    addPicture(path);
    const QStringList errors = m_ws->texts(Kind::Error);
    QCOMPARE(errors.size(), 1);
    // The error text must name the file between « and ».
    QVERIFY2(errors.first().contains(QStringLiteral("«Битый файл.jpg»")), qPrintable(errors.first()));
    for (int slot = 1; slot <= 6; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
    QCOMPARE(strip()->StripCount, 0);
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    // The expected error is cleared so that cleanup's no-error check passes.
    m_ws->calls.clear();
}

void tst_ZavodStrip::noOnNewStamp()
{
    showFactory(m_zavod[3]);
    addPicture(pictureFile(QStringLiteral("later.jpg"), Qt::red, "JPG"));
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    m_ws->calls.clear();
    // "no" on a new stamp raises no dialog at all, and it hides the slot and empties its key and
    // picture.
    click(strip()->StripCancel(4));
    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(shownSlots(), expectedSlots(m_keys[m_zavod[3]]));
    QCOMPARE(strip()->slotKey(4), QString());
    QVERIFY(strip()->StripPhoto(4)->picture().isEmpty());
    QVERIFY(!strip()->isSlotPending(4));
    QCOMPARE(strip()->highlightedSlot(), 0);
    QCOMPARE(strip()->StripCount, 3);
}

void tst_ZavodStrip::noOnChangedText()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    // The typed text is appended, so the slot shows the stored text plus "xyz" and becomes
    // pending.
    typeInto(2, QStringLiteral("xyz"));
    QVERIFY(strip()->isSlotPending(2));
    QCOMPARE(strip()->StripText(2)->text(), m_text[m_keys[zavod][1]] + QStringLiteral("xyz"));
    click(strip()->StripCancel(2));
    QVERIFY(!strip()->isSlotPending(2));
    QCOMPARE(shownSlots(), expectedSlots(m_keys[zavod]));
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {m_keys[zavod][1]})
                 .toString(),
             m_text[m_keys[zavod][1]]);
}

void tst_ZavodStrip::changePhotoThenNo()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    // Clicking the photo highlights slot 3, which is the slot that "Изменить фото" then acts on.
    click(strip()->StripPhoto(3));
    QCOMPARE(strip()->highlightedSlot(), 3);
    const QString path = pictureFile(QStringLiteral("other.png"), Qt::magenta, "PNG");
    m_ws->queueOpenPicture(path);
    click(strip()->insertPhotoButton());
    QCOMPARE(strip()->StripPhoto(3)->picture().bytes(), fileBytes(path));
    // The new file's name replaces the slot text, and focus moves to that slot's text field.
    QCOMPARE(strip()->StripText(3)->text(), QStringLiteral("other.png"));
    QVERIFY(strip()->isSlotPending(3));
    QCOMPARE(QApplication::focusWidget(), strip()->StripText(3));

    // "no" restores the stored picture, text and key, and hides both pending buttons.
    click(strip()->StripCancel(3));
    const qint64 key = m_keys[zavod][2];
    QCOMPARE(strip()->StripPhoto(3)->picture().bytes(), m_photo[key]);
    QCOMPARE(strip()->StripText(3)->text(), m_text[key]);
    QCOMPARE(strip()->slotKey(3), QString::number(key));
    QVERIFY(!strip()->isSlotPending(3));
    QVERIFY(strip()->StripSave(3)->isHidden());
    QVERIFY(strip()->StripCancel(3)->isHidden());
}

void tst_ZavodStrip::yesOnChangedStamp()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    const qint64 key = m_keys[zavod][1];
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    const int itemsBefore = count(QStringLiteral("select count(*) from ItemsCol"));
    typeInto(2, QStringLiteral(" новый"));
    m_ws->calls.clear();
    click(strip()->StripSave(2));
    // Saving an existing stamp raises no dialog and creates neither a stamp row nor a collection
    // record.
    QVERIFY(m_ws->calls.isEmpty()); // no question
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(count(QStringLiteral("select count(*) from ItemsCol")), itemsBefore);
    const QList<QVariantList> row =
        m_catalogue->rows(QStringLiteral("select tText, tPhoto, lnkZavod from Kleima where idKleimo = ?"), {key});
    QCOMPARE(row[0][0].toString(), m_text[key] + QStringLiteral(" новый"));
    // The photo and the factory link stay as they were; only tText changed.
    QCOMPARE(row[0][1].toByteArray(), m_photo[key]);
    QCOMPARE(row[0][2].toLongLong(), zavod);
    QCOMPARE(strip()->slotKey(2), QString::number(key));
    QVERIFY(!strip()->isSlotPending(2));
    QCOMPARE(strip()->StripCount, 4);

    // Again: the same stamp is updated; an emptied text is stored empty.
    QLineEdit* edit = strip()->StripText(2);
    QTest::mouseClick(edit, Qt::LeftButton);
    // The whole text is selected and erased with Backspace, which makes the slot pending with an
    // empty field.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QVERIFY(strip()->isSlotPending(2));
    click(strip()->StripSave(2));
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    const QVariant text = m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {key});
    // The empty text is stored as an empty string, not as NULL.
    QVERIFY(!text.isNull());
    QCOMPARE(text.toString(), QString());
    // The other stamps are untouched.
    for (qint64 other : m_keys[zavod])
        if (other != key)
            QCOMPARE(
                m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {other}).toString(),
                m_text[other]);
}

void tst_ZavodStrip::changePhotoThenYes()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    const qint64 key = m_keys[zavod][0];
    // Slot 1 is highlighted first, so that "Изменить фото" acts on it.
    click(strip()->StripPhoto(1));
    const QString path = pictureFile(QStringLiteral("replacement.jpg"), Qt::darkGreen, "JPG");
    m_ws->queueOpenPicture(path);
    click(strip()->insertPhotoButton());
    // No answer is queued, because saving an existing stamp raises no dialog; the text and the
    // photo are both replaced in the same row.
    click(strip()->StripSave(1));
    const QList<QVariantList> row =
        m_catalogue->rows(QStringLiteral("select tText, tPhoto from Kleima where idKleimo = ?"), {key});
    QCOMPARE(row[0][0].toString(), QStringLiteral("replacement.jpg"));
    QCOMPARE(row[0][1].toByteArray(), fileBytes(path));
    QCOMPARE(strip()->slotKey(1), QString::number(key));
}

void tst_ZavodStrip::pngPicture()
{
    const qint64 zavod = m_zavod[0];
    showFactory(zavod);
    const QString path = pictureFile(QStringLiteral("stamp.png"), Qt::blue, "PNG");
    addPicture(path);
    QCOMPARE(strip()->StripText(1)->text(), QStringLiteral("stamp.png"));
    // The picture reports its format as "png" rather than "jpg".
    QCOMPARE(strip()->StripPhoto(1)->picture().format(), QByteArray("png"));
    QVERIFY(strip()->StripPhoto(1)->picture().isDecodable());
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->StripSave(1));
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tPhoto from Kleima where lnkZavod = ?"), {zavod}).toByteArray(),
             fileBytes(path));
    // Reloaded from the catalogue, it shows the same bytes.
    showFactory(m_zavod[3]);
    showFactory(zavod);
    QCOMPARE(strip()->StripPhoto(1)->picture().bytes(), fileBytes(path));
    QVERIFY(!strip()->StripPhoto(1)->pictureRect().isEmpty());
}

// ---------------------------------------------------------------- delete

void tst_ZavodStrip::deleteAsksAndDeletes()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    const qint64 key = m_keys[zavod][1];
    // A second collection record of the same stamp goes as well.
    m_catalogue->insert(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl) values (?, 0, 1)"), {key});
    // The count includes the extra record, so deleting the stamp must remove two records: its own
    // and the extra one.
    const int itemsBefore = count(QStringLiteral("select count(*) from ItemsCol"));
    click(strip()->StripPhoto(2));
    m_ws->calls.clear();
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->deleteButton());

    const QList<ScriptedWindowSystem::Call> asked = m_ws->callsOf(Kind::MessageBox);
    QCOMPARE(asked.size(), 1);
    // The message text, caption and buttons are compared exactly as written.
    QCOMPARE(asked[0].text, QStringLiteral("Вы уверены,что хотите удалить клеймо?\r\n"
                                           "Будут удалены и все связанные элементы из коллеции!"));
    QCOMPARE(asked[0].caption, QStringLiteral("Подтверждение удаления"));
    QCOMPARE(asked[0].buttons, WindowSystem::Buttons::YesNo);

    QCOMPARE(count(QStringLiteral("select count(*) from Kleima where idKleimo = %1").arg(key)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ItemsCol where lnkKleimo = %1").arg(key)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ItemsCol")), itemsBefore - 2);
    // The deleted key is removed from the map, so the remaining three stamps can be compared in
    // slots 1 to 3.
    m_keys[zavod].removeAll(key);
    QCOMPARE(strip()->StripCount, 3);
    QCOMPARE(shownSlots(), expectedSlots(m_keys[zavod]));
    QCOMPARE(strip()->highlightedSlot(), 0);
    QCOMPARE(strip()->shownZavodKey(), int(zavod));
}

void tst_ZavodStrip::deleteAnsweredNo()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    click(strip()->StripPhoto(1));
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    m_ws->queueAnswer(Answer::No);
    click(strip()->deleteButton());
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(shownSlots(), expectedSlots(m_keys[zavod]));
    // Answering no keeps slot 1 highlighted.
    QCOMPARE(strip()->highlightedSlot(), 1);
}

void tst_ZavodStrip::deleteUnsavedStamp()
{
    showFactory(m_zavod[3]);
    // A collection record whose stamp link is 0 must survive.
    m_catalogue->insert(QStringLiteral("insert into ItemsCol (lnkKleimo, tInCol, tDubl) values (0, 0, 0)"), {});
    addPicture(pictureFile(QStringLiteral("unsaved.jpg"), Qt::red, "JPG"));
    QCOMPARE(strip()->highlightedSlot(), 4);
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    const int itemsBefore = count(QStringLiteral("select count(*) from ItemsCol"));
    typeInto(1, QStringLiteral("+")); // another pending change, which the delete leaves alone
    // Typing into slot 1 moved the highlight there, so clicking slot 4's photo selects the unsaved
    // slot again.
    click(strip()->StripPhoto(4));
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->deleteButton());
    // Neither table changes, so deleting an unsaved slot does not touch the record linked to 0.
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(count(QStringLiteral("select count(*) from ItemsCol")), itemsBefore);
    QVERIFY(!slotShown(4));
    QCOMPARE(strip()->slotKey(4), QString());
    QVERIFY(strip()->isSlotPending(1));
    QCOMPARE(strip()->highlightedSlot(), 0);
}

void tst_ZavodStrip::noHighlightedSlot_data()
{
    QTest::addColumn<QString>("button");
    // The row names are the button captions; the values are the object names that the test looks
    // up.
    QTest::newRow("Удалить") << QStringLiteral("btnZavodDelKleimo");
    QTest::newRow("Изменить фото") << QStringLiteral("btnZavodInsertPhoto");
}

void tst_ZavodStrip::noHighlightedSlot()
{
    QFETCH(QString, button);
    showFactory(m_zavod[4]);
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    const QStringList before = shownSlots();
    m_ws->calls.clear();
    // The button is looked up by object name among the strip's children.
    click(strip()->findChild<QPushButton*>(button));
    // Exactly one OK box appears, and nothing is deleted or changed.
    QCOMPARE(m_ws->calls.size(), 1);
    QCOMPARE(m_ws->calls[0].kind, Kind::MessageBox);
    QCOMPARE(m_ws->calls[0].text, QStringLiteral("Выберите клеймо!"));
    QCOMPARE(m_ws->calls[0].caption, QStringLiteral("Не выделены данные"));
    QCOMPARE(m_ws->calls[0].buttons, WindowSystem::Buttons::Ok);
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(shownSlots(), before);
}

// ---------------------------------------------------------------- slot events

void tst_ZavodStrip::enterAndPhotoClickHighlight()
{
    showFactory(m_zavod[4]);
    QCOMPARE(strip()->highlightedSlot(), 0);
    // Focusing a slot's text field highlights that slot.
    QTest::mouseClick(strip()->StripText(2), Qt::LeftButton);
    QCOMPARE(strip()->highlightedSlot(), 2);
    // The highlighted panel gets a Box frame with line width 1; the other panels have no frame.
    QCOMPARE(strip()->StripPanel(2)->frameShape(), QFrame::Box);
    QCOMPARE(strip()->StripPanel(2)->lineWidth(), 1);
    QCOMPARE(strip()->StripPanel(1)->frameShape(), QFrame::NoFrame);
    click(strip()->StripPhoto(4));
    QCOMPARE(strip()->highlightedSlot(), 4);
    QCOMPARE(strip()->StripPanel(2)->frameShape(), QFrame::NoFrame);
    // The window going and coming back hands slot 2's field its focus again: the selection stays on slot 4.
    QFocusEvent windowGone(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QFocusEvent windowBack(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(strip()->StripText(2), &windowGone);
    QApplication::sendEvent(strip()->StripText(2), &windowBack);
    QCOMPARE(strip()->highlightedSlot(), 4);
    // A click that activates the window in another field (after a dialog, say) selects that slot.
    QApplication::sendEvent(strip()->StripText(2), &windowGone);
    QApplication::sendEvent(strip()->StripText(3), &windowBack);
    QCOMPARE(strip()->highlightedSlot(), 3);
    // A click into another factory's row reloads the strip: no slot stays selected.
    showFactory(m_zavod[3]);
    QCOMPARE(strip()->highlightedSlot(), 0);
    // Nor after one without stamps.
    click(strip()->StripPhoto(1));
    showFactory(m_zavod[0]);
    QCOMPARE(strip()->highlightedSlot(), 0);
}

void tst_ZavodStrip::leavingTheTextAsksNothing()
{
    showFactory(m_zavod[4]);
    typeInto(1, QStringLiteral("abc"));
    m_ws->calls.clear();
    // Moving to another field raises no dialog, keeps slot 1 pending and highlights slot 2.
    QTest::mouseClick(strip()->StripText(2), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), strip()->StripText(2));
    QVERIFY(m_ws->calls.isEmpty());
    QVERIFY(strip()->isSlotPending(1));
    QVERIFY(!strip()->isSlotPending(2));
    QVERIFY(strip()->StripText(1)->text().endsWith(QStringLiteral("abc")));
    QCOMPARE(strip()->highlightedSlot(), 2);
}

void tst_ZavodStrip::ownWritesNeverMakePending()
{
    const qint64 zavod = m_zavod[10];
    showFactory(zavod);
    // Scrolling, a cancel and a factory switch all rewrite the slot texts. Afterwards no slot may
    // be pending or show its yes button.
    scrollTo(3);
    typeInto(2, QStringLiteral("q"));
    click(strip()->StripCancel(2));
    showFactory(m_zavod[4]);
    for (int slot = 1; slot <= 6; ++slot) {
        QVERIFY(!strip()->isSlotPending(slot));
        QVERIFY(strip()->StripSave(slot)->isHidden());
    }
}

void tst_ZavodStrip::typingThenScrollingLosesTheText()
{
    const qint64 zavod = m_zavod[7];
    showFactory(zavod);
    typeInto(1, QStringLiteral("typed"));
    QVERIFY(strip()->isSlotPending(1));
    m_ws->calls.clear();
    // Scrolling drops the typed text without asking, and scrolling back shows the stored text,
    // which is unchanged in the catalogue as well.
    scrollTo(2);
    QVERIFY(m_ws->calls.isEmpty());
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 2, 6)));
    for (int slot = 1; slot <= 6; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
    scrollTo(1);
    QCOMPARE(shownSlots(), expectedSlots(stampsFrom(zavod, 1, 6)));
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tText from Kleima where idKleimo = ?"), {m_keys[zavod][0]})
                 .toString(),
             m_text[m_keys[zavod][0]]);
}

void tst_ZavodStrip::keyboardMoveThenYesKeepsTheFactory()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    const qint64 changed = m_keys[zavod][0];
    typeInto(1, QStringLiteral("*"));
    // The four-stamp factory leaves slot 5 free, so the new picture goes there.
    addPicture(pictureFile(QStringLiteral("moved.jpg"), Qt::yellow, "JPG"));

    // The list's focus moves with the keyboard: the panel and the strip stay.
    grid()->setFocus();
    const int row = data().ADOZavod.currentRow();
    // The list moves Down, or Up when the current row is the last one, so that the dataset's
    // current factory really changes.
    QTest::keyClick(grid(), row + 1 < data().ADOZavod.recordCount() ? Qt::Key_Down : Qt::Key_Up);
    const qint64 focused = data().ADOZavod.value(QStringLiteral("idZavod")).toLongLong();
    QVERIFY(focused != zavod);
    // The strip keeps showing the factory it was loaded with.
    QCOMPARE(strip()->shownZavodKey(), int(zavod));

    // Saving the existing stamp in slot 1 raises no dialog, so the Yes answer is queued only for
    // slot 5's new stamp.
    click(strip()->StripSave(1));
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->StripSave(5));
    QCOMPARE(
        m_catalogue->scalar(QStringLiteral("select lnkZavod from Kleima where idKleimo = ?"), {changed}).toLongLong(),
        zavod);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select lnkZavod from Kleima where tText = 'moved.jpg'")).toLongLong(),
             zavod);
    // Both saved rows link to the shown factory, so the focused factory keeps exactly the stamps
    // that init gave it.
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima where lnkZavod = %1").arg(focused)),
             int(m_keys.value(focused).size()));
    QCOMPARE(strip()->StripCount, 5);
}

void tst_ZavodStrip::focusGuardRemovesTheHighlight()
{
    showFactory(m_zavod[4]);
    click(strip()->StripPhoto(2));
    QCOMPARE(strip()->highlightedSlot(), 2);
    grid()->setFocus();
    const int row = data().ADOZavod.currentRow();
    // A keyboard move in the list clears the highlight.
    QTest::keyClick(grid(), row + 1 < data().ADOZavod.recordCount() ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(strip()->highlightedSlot(), 0);
    // Nothing is selected, so a delete asks for a selection.
    click(strip()->deleteButton());
    // This must be the only message box in the test.
    QCOMPARE(m_ws->texts(Kind::MessageBox), QStringList({QStringLiteral("Выберите клеймо!")}));
}

void tst_ZavodStrip::editAppearanceDropsPendingButtons()
{
    showFactory(m_zavod[3]);
    typeInto(1, QStringLiteral("kept"));
    addPicture(pictureFile(QStringLiteral("gone.jpg"), Qt::red, "JPG"));
    QVERIFY(strip()->isSlotPending(1));
    QVERIFY(strip()->isSlotPending(4));
    // The list's edit button switches the tab to editing. The typed text stays but is no longer
    // pending, and the unsaved new slot is hidden.
    QTest::mouseClick(tab()->list()->editButton(), Qt::LeftButton);
    QCOMPARE(tab()->ZavodMode, EditMode::Editing);
    for (int slot = 1; slot <= 6; ++slot)
        QVERIFY(!strip()->isSlotPending(slot));
    QVERIFY(strip()->StripText(1)->text().endsWith(QStringLiteral("kept")));
    QVERIFY(!slotShown(4));
    // The hidden new slot is no longer the one "Изменить фото" and "Удалить" act on.
    QCOMPARE(strip()->highlightedSlot(), 0);
    QVERIFY(slotShown(3));
    QVERIFY(strip()->addButton()->isVisible());
    // Slot texts stay editable in the edit appearance.
    QVERIFY(!strip()->StripText(2)->isReadOnly());
    // The details panel's cancel button ends the editing.
    QTest::mouseClick(tab()->details()->cancelButton(), Qt::LeftButton);
}

void tst_ZavodStrip::undecodablePhotoLoadsTheOthers()
{
    const qint64 zavod = m_zavod[4];
    const QByteArray garbage("\xff\xd8 this is no photograph", 25);
    // The same bytes are written as a hex blob literal into the second and third stamps of the
    // four-stamp factory.
    m_catalogue->exec(QStringLiteral("update Kleima set tPhoto = x'%1' where idKleimo in (%2, %3)")
                          .arg(QString::fromLatin1(garbage.toHex()))
                          .arg(m_keys[zavod][1])
                          .arg(m_keys[zavod][2]));
    showFactory(zavod);
    // Two undecodable photos produce exactly one error, while the other slots still load their
    // pictures.
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    QCOMPARE(shownSlots(), expectedSlots(m_keys[zavod]));
    QCOMPARE(strip()->StripPhoto(1)->picture().bytes(), m_photo[m_keys[zavod][0]]);
    QCOMPARE(strip()->StripPhoto(4)->picture().bytes(), m_photo[m_keys[zavod][3]]);
    for (int slot : {2, 3}) {
        // The undecodable slots keep their bytes but have an empty picture rectangle.
        QCOMPARE(strip()->StripPhoto(slot)->picture().bytes(), garbage);
        QVERIFY(strip()->StripPhoto(slot)->pictureRect().isEmpty());
    }
    // A text change keeps the stored bytes as they are.
    typeInto(2, QStringLiteral("~"));
    click(strip()->StripSave(2));
    // The save leaves the stored bytes unchanged and raises no further error.
    QCOMPARE(m_catalogue->scalar(QStringLiteral("select tPhoto from Kleima where idKleimo = ?"), {m_keys[zavod][1]})
                 .toByteArray(),
             garbage);
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    // The expected error is cleared so that cleanup's no-error check passes.
    m_ws->calls.clear();
}

void tst_ZavodStrip::failedSaveWritesNothing()
{
    showFactory(m_zavod[3]);
    addPicture(pictureFile(QStringLiteral("fails.jpg"), Qt::red, "JPG"));
    const int stampsBefore = count(QStringLiteral("select count(*) from Kleima"));
    // Dropping the collection table makes the collection insert of the save fail.
    m_catalogue->exec(QStringLiteral("drop table ItemsCol"));
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->StripSave(4));
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    // The stamp insert went back with the failed collection record.
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima")), stampsBefore);
    QCOMPARE(strip()->StripCount, 3);
    // The slot stays pending with key 0, and the list view is enabled again after the failure.
    QCOMPARE(strip()->slotKey(4), QStringLiteral("0"));
    QVERIFY(strip()->isSlotPending(4));
    QVERIFY(grid()->isEnabled());
    // "no" still empties the slot, and the other slots come back from the catalogue.
    click(strip()->StripCancel(4));
    QVERIFY(!slotShown(4));
    QCOMPARE(shownSlots(), expectedSlots(m_keys[m_zavod[3]]));
    // The expected error is cleared so that cleanup's no-error check passes.
    m_ws->calls.clear();
}

void tst_ZavodStrip::failedDeleteKeepsTheStamp()
{
    const qint64 zavod = m_zavod[4];
    showFactory(zavod);
    click(strip()->StripPhoto(3));
    // Dropping the collection table makes the delete fail after the confirmation.
    m_catalogue->exec(QStringLiteral("drop table ItemsCol"));
    m_ws->queueAnswer(Answer::Yes);
    click(strip()->deleteButton());
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    // The stamp row went back with the failed second delete.
    QCOMPARE(count(QStringLiteral("select count(*) from Kleima where idKleimo = %1").arg(m_keys[zavod][2])), 1);
    // The expected error is cleared so that cleanup's no-error check passes.
    m_ws->calls.clear();
}

// QTEST_MAIN creates the application object and runs every private slot in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ZavodStrip)
#include "tst_zavodstrip.moc"
