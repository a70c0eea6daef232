/*
 * Tests GridView, a table view bound to a Query through a DataSource. It checks column binding by
 * field name, following the query's open, close and current row, the signals raised by mouse and
 * keyboard, and column widths. It also checks a message box opened from a focusedRecordChanged
 * handler while a mouse press is still pending. init builds a four-row table in a temporary folder
 * and adds five columns before any model exists. It then opens the query, binds the source and
 * connects every grid signal to one log. Each test compares m_log with the exact order of events
 * it expects.
 */
#include "Connection.h"
#include "DataSource.h"
#include "ErrorReporter.h"
#include "GridView.h"
#include "QtWindowSystem.h"
#include "Query.h"
#include "ScriptedWindowSystem.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

// A four-row table shown in a grid inside a window; every grid event is
// written to one log so tests can check the order the program relies on.
class tst_GridView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bindsColumnsToFields();
    void followsOpenAndClose();
    void datasetMovesTheFocusSilently();
    void keyboardMoveSetsCurrentRowWithoutClick();
    void clickSequences_data();
    void clickSequences();
    void clickBelowTheRowsDoesNothing();
    void handlerSeesTheNewCurrentRow();
    void columnWidths();
    void keepFocusedRowMarked();
    void scriptedBoxDuringFocusChange();
    void realBoxDuringFocusChange();
    void realBoxWithWindowSystemInput_data();
    void realBoxWithWindowSystemInput();

private:
    QPoint cellCenter(int row, int column = 0) const;
    void connectLog();

    // One folder for all tests; the counter below gives each init its own database file within it.
    QTemporaryDir m_dir;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Query> m_query;
    std::unique_ptr<DataSource> m_source;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its parent, so it is only nulled, never deleted.
    GridView* m_grid = nullptr;
    QStringList m_log;
};

void tst_GridView::init()
{
    QVERIFY(m_dir.isValid());
    m_connection = std::make_unique<Connection>();
    static int serial = 0;
    m_connection->openOrCreate(m_dir.filePath(QStringLiteral("grid-%1.db").arg(++serial)));
    // Rows 0 to 3: ЗАВОДЪ (in collection, no dup, photo), Бергъ (dup), an empty inscription (in
    // collection, dup) and Ф.Т. (neither).
    m_connection->exec(
        QStringLiteral("create table Kleima (idKleimo integer primary key autoincrement, tNadpis varchar(50), "
                       "tInCol bit, tDubl integer, pPhoto blob);"
                       "insert into Kleima (tNadpis, tInCol, tDubl, pPhoto) values ('ЗАВОДЪ', 1, 0, x'FFD8FF');"
                       "insert into Kleima (tNadpis, tInCol, tDubl, pPhoto) values ('Бергъ', 0, 1, null);"
                       "insert into Kleima (tNadpis, tInCol, tDubl, pPhoto) values (null, 1, 1, null);"
                       "insert into Kleima (tNadpis, tInCol, tDubl, pPhoto) values ('Ф.Т.', 0, 0, null);"));
    m_query = std::make_unique<Query>(
        *m_connection, QStringLiteral("select idKleimo, tNadpis, tInCol, tDubl, pPhoto from Kleima order by idKleimo"));
    m_source = std::make_unique<DataSource>(*m_query);

    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_grid = new GridView(m_window.get());
    layout->addWidget(m_grid);
    // Widths given before there is a model, as the forms do.
    m_grid->addColumn(QStringLiteral("cxGridNadpis"), QStringLiteral("Надпись"), QStringLiteral("TNADPIS"), 120);
    m_grid->addColumn(QStringLiteral("cxGridInCol"), QStringLiteral("В коллекции"), QStringLiteral("tInCol"), 70, true);
    m_grid->addColumn(QStringLiteral("cxGridDubl"), QStringLiteral("Дубли"), QStringLiteral("tdubl"), 60, true);
    m_grid->addColumn(QStringLiteral("cxGridPhoto"), QStringLiteral("Фото"), QStringLiteral("pPhoto"), 50);
    m_grid->addColumn(QStringLiteral("cxGridNone"), QStringLiteral("Нет"), QStringLiteral("noSuchField"), 40);
    m_query->open();
    m_grid->setDataSource(m_source.get());
    m_log.clear();
    connectLog();

    m_window->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_GridView::cleanup()
{
    // The window goes first, taking the grid with it, before the source, query and connection it
    // reads from.
    m_window.reset();
    m_grid = nullptr;
    m_source.reset();
    m_query.reset();
    m_connection.reset();
    // Clears any window system set on ErrorReporter, so the next test starts without one.
    ErrorReporter::setWindowSystem(nullptr);
}

void tst_GridView::connectLog()
{
    // Logged as "focused previous->row", so tests can see both sides of each move.
    connect(m_grid, &GridView::focusedRecordChanged, this,
            [this](int previous, int row) { m_log << QStringLiteral("focused %1->%2").arg(previous).arg(row); });
    connect(m_grid, &GridView::cellClick, this, [this] { m_log << QStringLiteral("click"); });
    connect(m_grid, &GridView::dblClick, this, [this] { m_log << QStringLiteral("dblclick"); });
}

QPoint tst_GridView::cellCenter(int row, int column) const
{
    // Centre of a cell in viewport coordinates, where mouse events must be sent.
    return m_grid->visualRect(m_grid->model()->index(row, column)).center();
}

void tst_GridView::bindsColumnsToFields()
{
    QAbstractItemModel* model = m_grid->model();
    // The tester checks the model's consistency for as long as it lives in this test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 4);
    // Five columns, one per addColumn, including the one bound to an unknown field.
    QCOMPARE(model->columnCount(), 5);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Надпись"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("В коллекции"));

    // Field names match without regard to case.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("ЗАВОДЪ"));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("Бергъ"));
    QCOMPARE(model->index(2, 0).data().toString(), QString());

    // Check boxes from a yes/no column and from a 0/1 integer column, without text.
    const int expectedInCol[] = {1, 0, 1, 0};
    const int expectedDubl[] = {0, 1, 1, 0};
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(model->index(row, 1).data(Qt::CheckStateRole).toInt(),
                 expectedInCol[row] ? int(Qt::Checked) : int(Qt::Unchecked));
        QCOMPARE(model->index(row, 2).data(Qt::CheckStateRole).toInt(),
                 expectedDubl[row] ? int(Qt::Checked) : int(Qt::Unchecked));
        QVERIFY(!model->index(row, 1).data(Qt::DisplayRole).isValid());
    }
    // Nothing can be edited or ticked.
    for (int column = 0; column < 5; ++column) {
        const Qt::ItemFlags flags = model->flags(model->index(0, column));
        QVERIFY(!(flags & Qt::ItemIsEditable));
        QVERIFY(!(flags & Qt::ItemIsUserCheckable));
    }
    // A photograph is never shown; an unknown field shows nothing.
    QVERIFY(!model->index(0, 3).data().isValid());
    QVERIFY(!model->index(0, 4).data().isValid());

    QCOMPARE(m_grid->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(m_grid->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(m_grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(m_grid->verticalHeader()->isHidden());
    QCOMPARE(m_grid->column(QStringLiteral("cxGridDubl"))->field(), QStringLiteral("tdubl"));
}

void tst_GridView::followsOpenAndClose()
{
    QAbstractItemModel* model = m_grid->model();
    m_query->close();
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(m_grid->focusedRow(), -1);

    // Only rows with tDubl 1 remain: Бергъ and the empty inscription, with no photo column.
    m_query->setSql(QStringLiteral("select idKleimo, tNadpis, tInCol, tDubl from Kleima where tDubl = 1"));
    m_query->open();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Бергъ"));
    // The grid shows the query's first row as focused, and says nothing about it.
    QCOMPARE(m_grid->currentIndex().row(), 0);
    // Reopening focuses row 0 without raising focusedRecordChanged.
    QVERIFY(m_log.isEmpty());
}

void tst_GridView::datasetMovesTheFocusSilently()
{
    m_query->setCurrentRow(2);
    QCOMPARE(m_grid->currentIndex().row(), 2);
    QCOMPARE(m_grid->focusedRow(), 2);
    QVERIFY(m_grid->selectionModel()->isRowSelected(2, {}));
    // Exactly one row is selected, because selection follows the dataset's row.
    QCOMPARE(m_grid->selectionModel()->selectedRows().size(), 1);
    m_query->last();
    QCOMPARE(m_grid->currentIndex().row(), 3);
    QVERIFY(m_log.isEmpty());
}

void tst_GridView::keyboardMoveSetsCurrentRowWithoutClick()
{
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_Down);
    QCOMPARE(m_query->currentRow(), 1);
    QTest::keyClick(m_grid, Qt::Key_End);
    QCOMPARE(m_query->currentRow(), 3);
    // Keyboard moves raise focusedRecordChanged but no click.
    QCOMPARE(m_log, QStringList({QStringLiteral("focused 0->1"), QStringLiteral("focused 1->3")}));
}

void tst_GridView::clickSequences_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("click moves the focus") << "click" << 2 << QStringList{"focused 0->2", "click"};
    QTest::newRow("click on the focused row") << "click" << 0 << QStringList{"click"};
    QTest::newRow("double click on another row")
        << "double" << 1 << QStringList{"focused 0->1", "click", "dblclick", "click"};
    QTest::newRow("double click on the focused row") << "double" << 0 << QStringList{"click", "dblclick", "click"};
    // The right button moves the focus but raises no click.
    QTest::newRow("right button moves the focus, no click") << "right" << 3 << QStringList{"focused 0->3"};
}

void tst_GridView::clickSequences()
{
    QFETCH(QString, gesture);
    QFETCH(int, row);
    QFETCH(QStringList, expected);

    QWidget* viewport = m_grid->viewport();
    const QPoint pos = cellCenter(row);
    if (gesture == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
    } else if (gesture == QLatin1String("double")) {
        // What the window system delivers for a double click.
        QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    } else {
        QTest::mouseClick(viewport, Qt::RightButton, {}, pos);
    }
    QCOMPARE(m_log, expected);
    QCOMPARE(m_query->currentRow(), row);
    QCOMPARE(m_grid->currentIndex().row(), row);
}

void tst_GridView::clickBelowTheRowsDoesNothing()
{
    QWidget* viewport = m_grid->viewport();
    // Three pixels above the viewport's bottom, below the last of four rows in a 400-high window;
    // indexAt confirms no row is there.
    const QPoint below(cellCenter(3).x(), viewport->height() - 3);
    QVERIFY(!m_grid->indexAt(below).isValid());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    // Nor does a double click there: only an empty grid answers one off the rows.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    QVERIFY(m_log.isEmpty());
    QCOMPARE(m_query->currentRow(), 0);
    // The focus and selection stay on row 0.
    QVERIFY(m_grid->selectionModel()->isRowSelected(0, {}));
}

void tst_GridView::handlerSeesTheNewCurrentRow()
{
    QString seenOnFocus, seenOnClick;
    connect(m_grid, &GridView::focusedRecordChanged, this,
            [&] { seenOnFocus = m_query->value(QStringLiteral("tNadpis")).toString(); });
    connect(m_grid, &GridView::cellClick, this,
            [&] { seenOnClick = m_query->value(QStringLiteral("tNadpis")).toString(); });
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(3));
    // Both handlers read row 3's inscription, so the query's current row moves before either
    // signal is raised.
    QCOMPARE(seenOnFocus, QStringLiteral("Ф.Т."));
    QCOMPARE(seenOnClick, QStringLiteral("Ф.Т."));
}

void tst_GridView::columnWidths()
{
    GridColumn* nadpis = m_grid->column(QStringLiteral("cxGridNadpis"));
    QVERIFY(nadpis);
    QCOMPARE(m_grid->columnWidth(0), 120);
    QCOMPARE(nadpis->width(), 120);
    QCOMPARE(m_grid->column(QStringLiteral("cxGridDubl"))->width(), 60);

    nadpis->setWidth(90);
    // Setting the column object's width resizes the grid's column.
    QCOMPARE(m_grid->columnWidth(0), 90);
    // The user drags the header.
    m_grid->horizontalHeader()->resizeSection(0, 150);
    // Dragging the header updates the column object.
    QCOMPARE(nadpis->width(), 150);

    // Reopening the list keeps the widths.
    m_query->close();
    m_query->open();
    // Reopening the query keeps the user's width instead of restoring the one set at first.
    QCOMPARE(m_grid->columnWidth(0), 150);
    QCOMPARE(m_grid->columnWidth(2), 60);
    QCOMPARE(nadpis->width(), 150);
}

void tst_GridView::keepFocusedRowMarked()
{
    m_grid->setKeepFocusedRowMarked(true);
    const QPalette p = m_grid->palette();
    // Inactive highlight colours equal the active ones, so the focused row stays marked when the
    // grid loses focus.
    QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), p.color(QPalette::Active, QPalette::Highlight));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::HighlightedText),
             p.color(QPalette::Active, QPalette::HighlightedText));
}

void tst_GridView::scriptedBoxDuringFocusChange()
{
    ScriptedWindowSystem windows;
    // The scripted box answers Yes without showing anything.
    windows.queueAnswer(WindowSystem::Answer::Yes);
    // While the box is up the user lets the button go: the release lands on the box, not the grid.
    windows.whileShown = [this, &windows] {
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        m_log << QStringLiteral("box: ") + windows.calls.last().text;
    };
    connect(m_grid, &GridView::focusedRecordChanged, this, guarded([&] {
                windows.messageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Клейма"),
                                   WindowSystem::Buttons::YesNo);
            }));

    QTest::mousePress(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2));
    // The click still follows the box, although the release went to the window and not the grid.
    QCOMPARE(m_log, QStringList({"focused 0->2", "box: Сохранить изменения?", "click"}));

    // The next plain click is a click of its own, raised once.
    m_log.clear();
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(2));
    // The plain click that follows raises one click, not a leftover one from the press before.
    QCOMPARE(m_log, QStringList{"click"});
}

void tst_GridView::realBoxDuringFocusChange()
{
    QtWindowSystem windows;
    windows.setDialogParent(m_window.get());
    WindowSystem::Answer answer = WindowSystem::Answer::Cancel;
    connect(m_grid, &GridView::focusedRecordChanged, this, guarded([&] {
                // The user releases the mouse over the main window, then presses Yes on the box.
                QTimer::singleShot(0, this, [this] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
                    QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
                });
                answer = windows.messageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Клейма"),
                                            WindowSystem::Buttons::YesNo);
                m_log << QStringLiteral("box closed");
            }));

    QTest::mousePress(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1));
    // Yes reached the handler through the real box.
    QCOMPARE(answer, WindowSystem::Answer::Yes);
    QCOMPARE(m_log, QStringList({"focused 0->1", "box closed", "click"}));

    // Nothing more arrives later, and the grid takes the next click normally.
    QTest::qWait(50);
    // After 50 ms no stray click has arrived.
    QCOMPARE(m_log.size(), 3);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, cellCenter(1));
    QCOMPARE(m_log.size(), 4);
    QCOMPARE(m_log.last(), QStringLiteral("click"));
    QCOMPARE(m_query->currentRow(), 1);
}

void tst_GridView::realBoxWithWindowSystemInput_data()
{
    QTest::addColumn<QString>("user");
    // The mouse goes through the window system's path, where Qt drops input to a blocked window.
    QTest::newRow("releases on the blocked window, answers with Enter") << "release, enter";
    QTest::newRow("releases, then clicks Yes") << "release, click yes";
    QTest::newRow("holds the button until the box is gone") << "enter, release later";
}

void tst_GridView::realBoxWithWindowSystemInput()
{
    QFETCH(QString, user);

    QtWindowSystem windows;
    windows.setDialogParent(m_window.get());
    QWindow* mainWindow = m_window->windowHandle();
    QVERIFY(mainWindow);
    // The row's centre is mapped to the window, since events go to the QWindow and not to the
    // viewport.
    const QPoint rowPos = m_grid->viewport()->mapTo(m_window.get(), cellCenter(2));
    WindowSystem::Answer answer = WindowSystem::Answer::Cancel;
    connect(m_grid, &GridView::focusedRecordChanged, this, guarded([&] {
                // Runs once the box is showing; releases the button first where the row says so,
                // then answers by clicking Yes or pressing Return.
                QTimer::singleShot(0, this, [&] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    if (user.startsWith(QLatin1String("release")))
                        QTest::mouseRelease(mainWindow, Qt::LeftButton, {}, rowPos);
                    if (user.endsWith(QLatin1String("click yes"))) {
                        QAbstractButton* yes = box->button(QMessageBox::Yes);
                        // The click is sent through the box's own window, so it takes the
                        // window-system path like a real click.
                        QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {},
                                          yes->mapTo(box, yes->rect().center()));
                    } else {
                        QTest::keyClick(box, Qt::Key_Return);
                    }
                });
                answer = windows.messageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Клейма"),
                                            WindowSystem::Buttons::YesNo);
                m_log << QStringLiteral("box closed");
            }));

    // The press goes through the window-system path, where Qt drops input to a window blocked by a
    // modal box.
    QTest::mousePress(mainWindow, Qt::LeftButton, {}, rowPos);
    QCOMPARE(answer, WindowSystem::Answer::Yes);
    if (user == QLatin1String("enter, release later")) {
        // While the button is still held no click has been raised; it comes only with the release.
        QCOMPARE(m_log, QStringList({"focused 0->2", "box closed"}));
        QTest::mouseRelease(mainWindow, Qt::LeftButton, {}, rowPos);
    }
    // QTRY waits because the release may be delivered after the box closes.
    QTRY_COMPARE(m_log, QStringList({"focused 0->2", "box closed", "click"}));
    QTest::qWait(50);
    QCOMPARE(m_log.size(), 3);

    // The next click on the row is one click.
    QTest::mouseClick(mainWindow, Qt::LeftButton, {}, rowPos);
    QTRY_COMPARE(m_log.size(), 4);
    QCOMPARE(m_log.last(), QStringLiteral("click"));
    QTest::qWait(50);
    // The second click on the row added exactly one entry, with nothing more 50 ms later.
    QCOMPARE(m_log.size(), 4);
}

QTEST_MAIN(tst_GridView)
#include "tst_gridview.moc"
