/*
 * Tests Query, Command, Transaction and Connection against a fresh DataFixture database for each
 * test. init adds one Zavod row and three stamps, each with an ItemsCol row, and cleanup drops the
 * fixture. Query::open reads the result into a snapshot, and navigation, value, locate and
 * sortRows then work on that snapshot. tPhoto values are fetched from the live database when asked
 * for. Query::prefetch reads a list ahead, keyed by database path and statement text, and a write
 * drops what it read. Other tests cover the SQL dialect (delete *, + concatenation, case-blind
 * text) and check that engine failures arrive as DbError.
 */
#include "DataFixture.h"
#include "DbError.h"
#include "Query.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

// The fixture is held by pointer so init and cleanup can create and destroy a whole database
// around each test function.
class TestQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<DataFixture> db;

    // Each stamp also gets an ItemsCol row, so Kleima and ItemsCol counts stay equal (3 each after
    // init). The text goes inside single quotes as given, so it must not contain one.
    void addStamp(int id, int zavod, const QString& text)
    {
        db->exec(QStringLiteral("insert into Kleima (idKleimo,lnkZavod,tText) values (%1,%2,'%3')")
                     .arg(id)
                     .arg(zavod)
                     .arg(text));
        db->exec(QStringLiteral("insert into ItemsCol (lnkKleimo,tInCol,tDubl) values (%1,1,0)").arg(id));
    }

private slots:
    void init()
    {
        // QtTest calls init before each test function, so every test starts from stamps А, Б and В
        // (ids 1 to 3), all owned by Zavod 1.
        db = std::make_unique<DataFixture>();
        db->exec("insert into Zavod (idZavod,tLName,tFName,tMName) values (1,'Баженов','Иван','Петрович')");
        addStamp(1, 1, "А");
        addStamp(2, 1, "Б");
        addStamp(3, 1, "В");
    }
    void cleanup() { db.reset(); }

    void navigatesSnapshot()
    {
        // Field names are matched without regard to case ("TTEXT"). Stepping past the end sets eof
        // but keeps the last row current. prior clears eof, and last does not set it.
        Query q(db->connection, "select * from Kleima order by idKleimo");
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QVERIFY(q.bof());
        QVERIFY(!q.eof());
        QCOMPARE(q.value("tText").toString(), QString("А"));
        q.next();
        q.next();
        QCOMPARE(q.value("TTEXT").toString(), QString("В"));
        q.next(); // stepping past the end keeps the last row
        QVERIFY(q.eof());
        QCOMPARE(q.value("tText").toString(), QString("В"));
        q.prior();
        QVERIFY(!q.eof());
        QCOMPARE(q.value("tText").toString(), QString("Б"));
        q.first();
        QCOMPARE(q.currentRow(), 0);
        q.last();
        QCOMPARE(q.value("idKleimo").toInt(), 3);
        QVERIFY(!q.eof());
    }

    void emptySnapshotReadsNull()
    {
        // An empty snapshot is at bof and eof at once. Reading a field gives null rather than an
        // error, and next stays at eof.
        Query q(db->connection, "select * from Kleima where idKleimo=99");
        q.open();
        QVERIFY(q.eof());
        QVERIFY(q.bof());
        QCOMPARE(q.recordCount(), 0);
        QVERIFY(q.value("tText").isNull());
        q.next();
        QVERIFY(q.eof());
    }

    // Reading a value throws before open, for an unknown field, and after close. recordCount of a
    // closed query is 0 rather than an error.
    void closedQueryAndUnknownFieldsAreErrors()
    {
        Query q(db->connection, "select * from Kleima");
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("tText"));
        q.open();
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("noSuchField"));
        q.close();
        QVERIFY_THROWS_EXCEPTION(DbError, q.value("tText"));
        QCOMPARE(q.recordCount(), 0);
    }

    // Opening an open query does nothing: row 4 added in between is not seen, and the current row
    // stays 1. Only close followed by open reads the table again.
    void openingAnOpenQueryKeepsItsRows()
    {
        Query q(db->connection, "select * from Kleima");
        q.open();
        q.next();
        addStamp(4, 1, "Г");
        q.open();
        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(q.currentRow(), 1);
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 4);

        // A new statement closes the query: its next open runs the new text.
        q.setSql("select idZavod from Zavod");
        QVERIFY(!q.isOpen());
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("idZavod").toInt(), 1);
    }

    // Text the engine would ignore, or a name no one can bind, is an error, not a silent success.
    void statementsRunWholeOrNotAtAll()
    {
        // Two statements joined by ";" throw instead of running only the first. The counts checked
        // below show neither half ran.
        Query q(db->connection, "delete from ItemsCol where lnkKleimo=1; delete from Kleima where idKleimo=1");
        QVERIFY_THROWS_EXCEPTION(DbError, q.execSql());
        Command c(db->connection);
        c.setCommandText("delete from ItemsCol where lnkKleimo=2; delete from Kleima where idKleimo=2");
        QVERIFY_THROWS_EXCEPTION(DbError, c.execute());
        // ":KEY" is a parameter that was never bound, so execution throws.
        c.setCommandText("delete * from Kleima where idKleimo=:KEY");
        QVERIFY_THROWS_EXCEPTION(DbError, c.execute());
        QCOMPARE(db->scalar("select count(*) from Kleima").toInt(), 3);
        QCOMPARE(db->scalar("select count(*) from ItemsCol").toInt(), 3);

        // A trailing ";" is still one statement.
        c.setCommandText("delete * from ItemsCol where lnkKleimo=3;");
        c.execute();
        QCOMPARE(db->scalar("select count(*) from ItemsCol").toInt(), 2);
    }

    void parametersFollowTheText()
    {
        // addSql appends pieces of text, and parameters are found in the joined text. A name not
        // in the text is refused at setParameter, and an unbound one is refused at open.
        Query q(db->connection);
        q.addSql("select * from Zavod where");
        q.addSql(" tLName= :LNAME ");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // unbound
        QVERIFY_THROWS_EXCEPTION(DbError, q.setParameter("NOPE", 1));
        q.setParameter("lname", "Баженов"); // names without regard to case
        q.open();
        QCOMPARE(q.recordCount(), 1);

        // Closing keeps text and value; rebuilding the same text keeps the value too.
        q.close();
        q.open();
        QCOMPARE(q.recordCount(), 1);
        q.close();
        q.clearSql();
        q.addSql("select * from Zavod where");
        q.addSql(" tLName= :LNAME ");
        q.open();
        QCOMPARE(q.recordCount(), 1);

        // Another text recreates its parameters unbound.
        q.close();
        q.setSql("select * from Zavod where tFName=:LNAME");
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    }

    // Values are bound by their QVariant type. A bool is stored as integer 1 or 0, a null QString
    // is stored as text rather than NULL, and CRLF in a memo is kept.
    void bindsValuesByType()
    {
        Query q(db->connection);
        q.setSql("insert into ItemsCol (lnkKleimo,tInCol,tDubl,tOwner,mComment) values (:k,:inCol,:dubl,:owner,:memo)");
        q.setParameter("k", 42);
        q.setParameter("inCol", true);
        q.setParameter("dubl", false);
        q.setParameter("owner", QString());
        q.setParameter("memo", "a\r\nb");
        q.execSql();
        QCOMPARE(db->scalar("select tInCol from ItemsCol where lnkKleimo=42"), QVariant(1LL));
        QCOMPARE(db->scalar("select typeof(tInCol) from ItemsCol where lnkKleimo=42"), QVariant("integer"));
        QCOMPARE(db->scalar("select tDubl from ItemsCol where lnkKleimo=42"), QVariant(0LL));
        QCOMPARE(db->scalar("select typeof(tOwner) from ItemsCol where lnkKleimo=42"), QVariant("text"));
        QCOMPARE(db->scalar("select mComment from ItemsCol where lnkKleimo=42"), QVariant("a\r\nb"));

        // Reading back gives bools for these two columns, not the integers seen through scalar.
        Query read(db->connection, "select tInCol, tDubl from ItemsCol where lnkKleimo=42");
        read.open();
        QCOMPARE(read.value("tInCol"), QVariant(true));
        QCOMPARE(read.value("tDubl"), QVariant(false));
    }

    // The snapshot does not hold photographs. Each value("tPhoto") reads the current row's photo
    // from the database, so a later change is seen. A photo set to empty reads as empty bytes, a
    // row with no photo reads null, and a deleted Kleima row reads null while the snapshot's tText
    // remains.
    void longBinaryIsReadOnDemand()
    {
        const QByteArray first = makeJpeg(40, 30);
        db->setPhoto(1, first);
        db->setPhoto(2, QByteArray(""));

        Query list(db->connection);
        list.setSql("SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tText,Kleima.tPhoto,ItemsCol.idItem\r\n"
                    "FROM (ItemsCol left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo)\r\n"
                    "left join Zavod on Kleima.lnkZavod=Zavod.idZavod where 0=0");
        list.open();
        // Five selected columns: any key Query uses to fetch the photo does not show as a field.
        QCOMPARE(list.fieldCount(), 5);
        QCOMPARE(list.value("tPhoto").toByteArray(), first);

        // The snapshot holds no photograph: a later change shows, a deleted row reads null.
        const QByteArray second = makeJpeg(20, 20);
        db->setPhoto(1, second);
        QCOMPARE(list.value("tPhoto").toByteArray(), second);
        list.next();
        QVERIFY(!list.value("tPhoto").isNull()); // empty, not null
        QCOMPARE(list.value("tPhoto").toByteArray().size(), 0);
        list.next();
        QVERIFY(list.value("tPhoto").isNull());
        db->exec("delete from Kleima where idKleimo=1");
        list.first();
        QVERIFY(list.value("tPhoto").isNull());
        QCOMPARE(list.value("tText").toString(), QString("А"));
    }

    // Photographs are read one after another with one kept statement: between
    // reads it keeps nothing open (another connection writes and checkpoints),
    // and it follows the connection when that reopens.
    void photoReadsHoldNoLock()
    {
        const QByteArray photo = makeJpeg(16, 16);
        db->setPhoto(1, photo);
        Query q(db->connection, "select idKleimo, tPhoto from Kleima order by idKleimo");
        q.open();
        QCOMPARE(q.value("tPhoto").toByteArray(), photo);

        // A second raw SQLite connection writes, then runs a TRUNCATE checkpoint. That checkpoint
        // can finish only when no reader is still using the log, so SQLITE_OK shows that Query
        // left nothing open between reads.
        sqlite3* other = nullptr;
        // SQLITE_OPEN_READWRITE without CREATE, so this connection opens the fixture's existing
        // file and cannot make a new one.
        QCOMPARE(sqlite3_open_v2(db->path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const int written = sqlite3_exec(other, "update Kleima set tPhoto = x'ffd8ffd9' where idKleimo = 1", nullptr,
                                         nullptr, nullptr);
        const int checkpointed = sqlite3_wal_checkpoint_v2(other, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(written, SQLITE_OK);
        QCOMPARE(checkpointed, SQLITE_OK);
        QCOMPARE(q.value("tPhoto").toByteArray(), QByteArray("\xff\xd8\xff\xd9"));

        // After the connection is closed and reopened, the kept statement must work through the
        // new connection and see the photo written there.
        db->connection.close();
        db->connection.openOrCreate(db->path);
        db->setPhoto(1, photo);
        QCOMPARE(q.value("tPhoto").toByteArray(), photo);
        {
            // Reading inside a MappedReading scope still gives the same bytes. After the scope
            // ends, mmap_size reads 0.
            const MappedReading mapped(db->connection);
            QCOMPARE(q.value("tPhoto").toByteArray(), photo);
        }
        QCOMPARE(db->scalar("pragma mmap_size"), QVariant(0LL));
    }

    // Rows read ahead are the file's rows, taken once; a write drops what was read ahead.
    void prefetchedRowsAreTheFilesUntilAWrite()
    {
        // The text must match the later Query exactly, trailing CRLF included, for the prefetched
        // rows to be taken. An empty count string means no count statement.
        const QString sql = "select idKleimo, tText from Kleima order by idKleimo\r\n";
        Query::prefetch(db->path, QVector<Query::ReadAheadList>{{sql, {}}});
        Query first(db->connection, sql);
        first.open();
        QCOMPARE(first.recordCount(), 3);
        first.last();
        QCOMPARE(first.value("tText"), QVariant(QString("В")));
        QCOMPARE(first.fieldName(0), QString("idKleimo"));

        Query::prefetch(db->path, QVector<Query::ReadAheadList>{{sql, {}}});
        // The execSql write drops rows read ahead earlier, so the next opening reads the table and
        // sees 'Г'.
        Query write(db->connection, "update Kleima set tText='Г' where idKleimo=3");
        write.execSql();
        Query after(db->connection, sql);
        after.open();
        after.last();
        QCOMPARE(after.value("tText"), QVariant(QString("Г")));

        // A statement with parameters never takes rows read ahead for another text.
        Query::prefetch(db->path, QVector<Query::ReadAheadList>{{"select tText from Kleima where idKleimo=1\r\n", {}}});
        // This text differs from the prefetched one, so the bound query reads its own row (id 2)
        // rather than prefetched rows.
        Query bound(db->connection, "select tText from Kleima where idKleimo=:ID");
        bound.setParameter("ID", 2);
        bound.open();
        QCOMPARE(bound.value("tText"), QVariant(QString("Б")));
        // Clears anything still read ahead for this path.
        Query::dropPrefetched(db->path);
    }

    // A list read ahead with a count opens on its first rows; whatever the worker's pace, every
    // reading gives what a plain opening of the same statement gives.
    void readAheadListGivesThePlainRowsWhateverIsAsked_data()
    {
        // Each row supplies a count statement: correct, too low, too high, very small, failing, or
        // none. Whatever the count claims, the results must equal a plain opening.
        QTest::addColumn<QString>("rowCount");
        QTest::newRow("true count") << "SELECT count(*) FROM ItemsCol";
        QTest::newRow("count too low") << "SELECT 300";
        QTest::newRow("count too high") << "SELECT 5000";
        QTest::newRow("count below one screen") << "SELECT 5";
        QTest::newRow("count that fails") << "SELECT count(*) FROM NoSuchTable";
        QTest::newRow("no count") << "";
    }
    void readAheadListGivesThePlainRowsWhateverIsAsked()
    {
        QFETCH(QString, rowCount);
        // Adds ids 4 to 1500, each with a 3000-byte zero photo and an ItemsCol row, for 1500
        // ItemsCol rows in all.
        db->exec("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
                 "INSERT INTO Kleima (idKleimo,lnkZavod,tText,tPhoto) SELECT i,1,'Клеймо '||i,zeroblob(3000) FROM n");
        db->exec("INSERT INTO ItemsCol (lnkKleimo,tInCol,tDubl,mComment) SELECT idKleimo,1,0,'№'||idKleimo FROM Kleima "
                 "WHERE idKleimo>3");
        const QString sql = "select Kleima.idKleimo, Kleima.tText, Kleima.tPhoto, ItemsCol.mComment from ItemsCol "
                            "left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo where 0=0\r\n";
        Query plain(db->connection, sql);
        plain.open();
        QCOMPARE(plain.recordCount(), 1500);
        // Reads every cell through valueAt, which forces any rows not yet in memory to be read.
        // QTRY_COMPARE then runs the event loop until the count matches or times out.
        const auto sameAsPlain = [&](Query& q) {
            for (int r = 0; r < plain.recordCount(); ++r)
                for (int c = 0; c < plain.fieldCount(); ++c)
                    QCOMPARE(q.valueAt(r, c), plain.valueAt(r, c));
            QTRY_COMPARE(q.recordCount(), plain.recordCount()); // a count that lied is put right
            QCOMPARE(q.rowsInMemory(), q.recordCount());
        };
        // Starts a read-ahead and then opens a new Query with the same text, which takes the
        // prefetched rows.
        const auto readAhead = [&] {
            Query::prefetch(db->path, QVector<Query::ReadAheadList>{{sql, rowCount}});
            auto q = std::make_unique<Query>(db->connection, sql);
            q->open();
            return q;
        };

        // Row by row, from the first to the last.
        auto q = readAhead();
        QVERIFY(q->rowsInMemory() <= q->recordCount());
        QCOMPARE(q->currentRow(), 0);
        QCOMPARE(q->value("tText"), QVariant(QString("А")));
        sameAsPlain(*q);
        // Stepping through with next() meets every row once, and eof after the last.
        q = readAhead();
        int stepped = 0;
        for (q->first(); !q->eof(); q->next())
            QCOMPARE(q->value("idKleimo"), plain.valueAt(stepped++, 0));
        QCOMPARE(stepped, 1500);
        // last() and a value there.
        q = readAhead();
        q->last();
        QCOMPARE(q->currentRow(), 1499);
        QCOMPARE(q->value("idKleimo"), QVariant(1500LL));
        QCOMPARE(q->value("mComment"), QVariant(QString("№1500")));
        // The last row's photo is still fetched on demand: 3000 zero bytes.
        QCOMPARE(q->value("tPhoto").toByteArray(), QByteArray(3000, '\0'));
        sameAsPlain(*q);
        // A search and an order over all rows.
        q = readAhead();
        // locate searches all 1500 rows, including ones not yet read. "Клеймо 1499" belongs to id
        // 1499, which is row 1498 counting from 0.
        QVERIFY(q->locate("tText", "Клеймо 1499"));
        QCOMPARE(q->currentRow(), 1498);
        q = readAhead();
        // Sorting descending on the first column must order all rows, so id 1500 comes first.
        q->sortRows(0, true);
        q->first();
        QCOMPARE(q->value("idKleimo"), QVariant(1500LL));
        // Closed before the rest came: opens again as a plain query would.
        q = readAhead();
        q->close();
        q->open();
        sameAsPlain(*q);
        // Dropped unread by a write, and a write after the opening leaves the opened rows alone.
        Query::prefetch(db->path, QVector<Query::ReadAheadList>{{sql, rowCount}});
        // What was read ahead is dropped unused; the readAhead call that follows starts a fresh
        // one.
        Query::dropPrefetched(db->path);
        q = readAhead();
        Query write(db->connection, "update Kleima set tText='после' where idKleimo=1500");
        write.execSql();
        // The update came after opening, so the rows already taken keep the old text at row 1499.
        q->last();
        QTRY_COMPARE(q->recordCount(), 1500);
        QCOMPARE(q->valueAt(1499, 1), QVariant(QString("Клеймо 1500")));
    }

    // The rest of a list that cannot be read: the list is what was read, and the failure is
    // reported from the event loop, not from inside the reading that needed the rest.
    void readAheadListWhoseRestFails()
    {
        // Adds ids 4 to 1500 with no photos and no ItemsCol rows.
        db->exec("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
                 "INSERT INTO Kleima (idKleimo,lnkZavod,tText) SELECT i,1,'Клеймо '||i FROM n");
        // Fails at its 600th row, on the worker and again on the program's connection.
        const QString sql = "select idKleimo, CASE WHEN idKleimo > 600 THEN json('нет') ELSE 1 END AS checked "
                            "from Kleima where 0=0\r\n";
        // The count statement claims 1500, so the list opens reporting 1500 rows.
        Query::prefetch(db->path, QVector<Query::ReadAheadList>{{sql, "SELECT 1500"}});
        Query q(db->connection, sql);
        q.open();
        QCOMPARE(q.recordCount(), 1500);
        QSignalSpy reordered(&q, &Query::reordered);
        // A row beyond what could be read gives null. The list shrinks to the rows actually read,
        // and row 255 holds id 256.
        QCOMPARE(q.valueAt(1000, 0), QVariant());
        QCOMPARE(q.recordCount(), 256);
        QCOMPARE(q.valueAt(255, 0), QVariant(256LL));
        QString reported;
        try {
            // Delivers the queued meta-call events for q. The read failure is thrown from there as
            // a DbError, not from valueAt.
            QCoreApplication::sendPostedEvents(&q, QEvent::MetaCall);
        } catch (const DbError& failure) {
            reported = failure.message();
        }
        QVERIFY2(reported.contains("JSON"), qPrintable(reported));
        // The shrinking of the list is announced once through reordered.
        QCOMPARE(reordered.count(), 1);
    }

    // The snapshot keeps every kind of value exactly, a long text and empty values included.
    void snapshotKeepsValuesExactly()
    {
        // 70000 characters plus a suffix, so truncation anywhere in storage or in the snapshot
        // shows up.
        const QString longText = QString(70000, QChar(u'Ж')) + QStringLiteral("конец");
        Query write(db->connection);
        write.setSql("update ItemsCol set mComment=:M, tOwner='', tSource=NULL where lnkKleimo=2");
        write.setParameter("M", longText);
        write.execSql();
        Query list(db->connection, "select lnkKleimo, mComment, tOwner, tSource, tInCol, 2.5 as half from ItemsCol "
                                   "order by lnkKleimo");
        list.open();
        list.next();
        QCOMPARE(list.value("mComment").toString(), longText);
        // An empty string and NULL stay distinct: tOwner is non-null and empty, and tSource is
        // null.
        QVERIFY(!list.value("tOwner").isNull());
        QCOMPARE(list.value("tOwner").toString(), QString());
        QVERIFY(list.value("tSource").isNull());
        QCOMPARE(list.value("tInCol"), QVariant(true));
        QCOMPARE(list.value("half"), QVariant(2.5));
        // Integers come back as qlonglong, a computed 2.5 as a double, and tInCol as a bool.
        QCOMPARE(list.valueAt(0, 0), QVariant(qlonglong(1)));
    }

    void binaryWithoutSelectedKeyUsesHiddenKey_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("fields");
        // Each statement selects tPhoto without selecting idKleimo. The field count includes only
        // the selected columns.
        QTest::newRow("report") << "select ItemsCol.idItem,Zavod.tLName,Kleima.tPhoto,Kleima.tText FROM (ItemsCol "
                                   "left join Kleima on ItemsCol.lnkKleimo=Kleima.idKleimo) left join Zavod on "
                                   "kleima.lnkZavod=Zavod.idZavod"
                                << 4;
        QTest::newRow("star") << "select * from kleima where lnkZavod=1 order by idKleimo" << 6;
        QTest::newRow("alias falls back to reading at once") << "select k.tPhoto, k.tText from Kleima k" << 2;
    }

    void binaryWithoutSelectedKeyUsesHiddenKey()
    {
        QFETCH(QString, sql);
        QFETCH(int, fields);
        const QByteArray photo = makeJpeg(16, 16);
        db->setPhoto(1, photo);
        Query q(db->connection, sql);
        q.open();
        QCOMPARE(q.fieldCount(), fields);
        QCOMPARE(q.recordCount(), 3);
        // Moves to the row of stamp 1, the only one given a photo, which must then be fetched
        // through its row.
        QVERIFY(q.locate("tText", "А"));
        QCOMPARE(q.value("tPhoto").toByteArray(), photo);
    }

    void locatesExactly()
    {
        Query q(db->connection, "select * from Kleima order by idKleimo");
        q.open();
        // A failed locate leaves the current row where it was. The string "2" matches the integer
        // 2, but text matching is case-sensitive.
        QVERIFY(q.locate("idKleimo", 3));
        QCOMPARE(q.currentRow(), 2);
        QVERIFY(!q.locate("idKleimo", 9));
        QCOMPARE(q.currentRow(), 2);
        QVERIFY(q.locate("IDKLEIMO", QString("2")));
        QCOMPARE(q.currentRow(), 1);
        QVERIFY(!q.locate("tText", "а")); // exact: letter case counts
    }

    void sortsTheSnapshotAndKeepsTheCurrentRecord()
    {
        // Adds names that differ only in case, Е against Ё, and one NULL, to test the sort's
        // collation.
        db->exec("insert into sprStrana (idStrana, tStrana) values (10,'Жмудь'), (11,'ежи'), (12,NULL), (13,'Ёмкость'), "
                 "(14,'Ельня'), (15,'ЕЖИ'), (16,'Россия')");
        Query q(db->connection, "select idStrana, tStrana, idStrana * 10 as tNum from sprStrana order by idStrana");
        q.open();
        QVERIFY(q.locate("idStrana", 10));
        QSignalSpy reordered(&q, &Query::reordered);
        QSignalSpy moved(&q, &Query::currentRowChanged);
        // Reads a whole column of the snapshot in its current order, writing "null" for null
        // values.
        const auto column = [&q](const char* field) {
            QStringList values;
            for (int row = 0; row < q.recordCount(); ++row) {
                const QVariant v = q.valueAt(row, q.fieldIndex(field));
                values << (v.isNull() ? QStringLiteral("null") : v.toString());
            }
            return values;
        };

        // Null first, then the catalogue's order: letter case aside, Ё after Е; equal names keep their order.
        q.sortRows(q.fieldIndex("tStrana"), false);
        QCOMPARE(column("tStrana"), QStringList({"null", "ежи", "ЕЖИ", "Ельня", "Ёмкость", "Жмудь", "Россия"}));
        QCOMPARE(column("idStrana"), QStringList({"12", "11", "15", "14", "13", "10", "16"}));
        QCOMPARE(q.value("idStrana").toInt(), 10);
        QCOMPARE(q.currentRow(), 5);
        QCOMPARE(reordered.size(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.last().first().toInt(), 5);

        q.sortRows(q.fieldIndex("tStrana"), true);
        // Descending reverses the order and puts null last, but "ежи" still comes before "ЕЖИ", so
        // equal names keep their order.
        QCOMPARE(column("tStrana"), QStringList({"Россия", "Жмудь", "Ёмкость", "Ельня", "ежи", "ЕЖИ", "null"}));
        QCOMPARE(q.value("idStrana").toInt(), 10);

        // Numbers by value, not as text: 100 after 20.
        db->exec("insert into sprStrana (idStrana, tStrana) values (2,'Б')");
        q.close();
        q.open();
        q.sortRows(q.fieldIndex("tNum"), false);
        QCOMPARE(column("tNum").mid(0, 2), QStringList({"20", "100"}));
        QCOMPARE(q.value("idStrana").toInt(), 2); // the first row was current, and stays so

        // A fresh snapshot comes in the database's order again.
        q.close();
        q.open();
        QCOMPARE(column("idStrana").mid(0, 2), QStringList({"2", "10"}));
    }

    // Text equality ignores case for Cyrillic, so "РОССИЯ" finds "Россия", but a trailing space
    // does not match. ORDER BY puts Ё between Е and Ж.
    void textComparesWithoutCase()
    {
        db->exec("insert into sprStrana (tStrana) values ('Россия'), ('Ёмкость'), ('Жмудь'), ('Ельня'), ('ежи')");
        Query q(db->connection, " select idStrana from sprStrana where tStrana=:IDVALUE");
        q.setParameter("IDVALUE", "РОССИЯ");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        q.close();
        q.setParameter("IDVALUE", "Россия "); // nothing trimmed
        q.open();
        QCOMPARE(q.recordCount(), 0);

        Query sorted(db->connection, "select tStrana from sprStrana order by tStrana asc");
        sorted.open();
        QStringList names;
        for (sorted.first(); !sorted.eof(); sorted.next())
            names << sorted.value("tStrana").toString();
        QCOMPARE(names, QStringList({"ежи", "Ельня", "Ёмкость", "Жмудь", "Россия"}));
    }

    void statisticsGroupWithoutCase()
    {
        // Two owners spell the same name in different case. The blank parts of Петров become four
        // spaces around the joins.
        db->exec("insert into Zavod (idZavod,lnkGubernia,tLName,tFName,tMName) values "
                 "(2,1,'Иванов','Иван','Иванович'), (3,2,'иванов','иван','иванович'), (4,2,'Петров',' ',' ')");
        db->exec("insert into sprGubernia (idGubernia,tGubernia) values (1,'Тверская'), (2,'ТВЕРСКАЯ')");
        addStamp(10, 2, "x");
        addStamp(11, 3, "y");
        addStamp(12, 4, "z");
        Query perOwner(db->connection);
        perOwner.addSql("SELECT count(Kleima.idkleimo)as tCnt, (Zavod.tLname + ' '+Zavod.tFname+' '+Zavod.tMname) as "
                        "tZavod");
        perOwner.addSql("FROM Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod group by (Zavod.tLname + ' "
                        "'+Zavod.tFname+' '+Zavod.tMname) ;");
        perOwner.open();
        QMap<QString, int> counts;
        for (perOwner.first(); !perOwner.eof(); perOwner.next())
            counts[perOwner.value("tZavod").toString().toLower()] = perOwner.value("tCnt").toInt();
        QCOMPARE(counts.value("иванов иван иванович"), 2);
        // Stamps 1 to 3 from init all belong to Баженов.
        QCOMPARE(counts.value("баженов иван петрович"), 3);
        QCOMPARE(counts.value("петров    "), 1); // stored blanks stay in the name
        QCOMPARE(perOwner.recordCount(), 3);

        Query perProvince(db->connection);
        perProvince.addSql("SELECT count(Kleima.idkleimo)as tCnt, sprGubernia.tGubernia");
        perProvince.addSql("FROM (Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod) LEFT JOIN sprGubernia ON "
                           "sprGubernia.idGubernia=zavod.lnkGubernia group by sprGubernia.tGubernia ;");
        perProvince.open();
        // Stamp 10 (owner 2, province 1) and stamps 11 and 12 (owners 3 and 4, province 2) merge
        // into one group because the province names differ only in case.
        QCOMPARE(perProvince.recordCount(), 2); // no province (3 stamps) and Тверская (3)
    }

    // tMName is unset, so the + concatenation must give NULL rather than treating the missing part
    // as empty.
    void nullConcatenationStaysNull()
    {
        db->exec("insert into Zavod (idZavod,tLName,tFName) values (5,'Орлов','Пётр')");
        Query q(db->connection, "select (tLName+' '+tFName+' '+tMName)as tOwner from Zavod where idZavod=5");
        q.open();
        QVERIFY(q.value("tOwner").isNull());
    }

    void engineErrorsReachTheCaller()
    {
        // The engine's own message reaches the caller in DbError, and a failed open leaves the
        // query closed.
        Query q(db->connection, "select * from NoSuchTable");
        try {
            q.open();
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("no such table"), qPrintable(e.message()));
        }
        QVERIFY(!q.isOpen());
        Command c(db->connection);
        c.setCommandText("delete * from Nothing where 0=0");
        QVERIFY_THROWS_EXCEPTION(DbError, c.execute());
    }

    void transactionIsAllOrNothing()
    {
        Command c(db->connection);
        try {
            // The inner commit is not permanent. The failure before outer.commit leaves the outer
            // transaction uncommitted when it goes out of scope, and the checks below show both
            // deletes undone.
            Transaction outer(db->connection);
            c.setCommandText("delete * from ItemsCol where lnkKleimo=1");
            c.execute();
            {
                Transaction inner(db->connection); // operations nest
                c.setCommandText("delete * from Kleima where idKleimo=1");
                c.execute();
                inner.commit();
            }
            c.setCommandText("delete * from Missing where idKleimo=1");
            c.execute();
            outer.commit();
        } catch (const DbError&) {
        }
        QCOMPARE(db->scalar("select count(*) from Kleima"), QVariant(3LL));
        QCOMPARE(db->scalar("select count(*) from ItemsCol"), QVariant(3LL));

        {
            // A committed transaction that stands alone does take effect.
            Transaction t(db->connection);
            c.setCommandText("delete * from Kleima where idKleimo=1");
            c.execute();
            t.commit();
        }
        QCOMPARE(db->scalar("select count(*) from Kleima"), QVariant(2LL));
    }

    void keysGrowAndAreNeverReused()
    {
        // Deleting the highest key and then inserting yields 4, so a freed key is not handed out
        // again.
        db->exec("delete from Kleima where idKleimo=3");
        db->exec("insert into Kleima (tText) values ('new')");
        QCOMPARE(db->scalar("select max(idKleimo) from Kleima"), QVariant(4LL));
    }

    void connectionRefusesMissingOrForeignFiles()
    {
        // The path is taken from the DBQ part of the connection string. A missing file must not be
        // created, and the error names the path.
        Connection missing;
        missing.setConnectionString("Driver={Microsoft Access Driver (*.mdb)};DBQ=" + db->dir.path() +
                                    "/none/kilnmarksdb.mdb;");
        try {
            missing.open();
            QFAIL("opened a missing file");
        } catch (const DbError& e) {
            QVERIFY(e.message().contains("none/kilnmarksdb.mdb"));
        }
        // A plain text file is rejected with the engine's "not a database" message, and the
        // connection stays closed.
        const QString text = db->dir.filePath("text.mdb");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a database, just some text that is long enough to matter\n");
        f.close();
        Connection foreign;
        foreign.setDefaultDatabase(text);
        try {
            foreign.open();
            QFAIL("opened a text file");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains("not a database"), qPrintable(e.message()));
        }
        QVERIFY(!foreign.isOpen());
    }

    // The program sets both the connection string and the default database to the file beside it.
    void connectsInAFolderWhoseNameHoldsASemicolon()
    {
        // The folder name holds a semicolon, the same character that separates parts of the
        // connection string. The open must still reach the file, and databasePath must report the
        // full path.
        QVERIFY(QDir(db->dir.path()).mkdir("a;b"));
        const QString path = db->dir.path() + "/a;b/kilnmarksdb.mdb";
        QVERIFY(QFile::copy(db->dir.filePath("kilnmarksdb.mdb"), path));
        Connection connection;
        connection.setConnectionString("Driver={Microsoft Access Driver (*.mdb)};DBQ=" + path + ";");
        connection.setDefaultDatabase(path);
        connection.open();
        QVERIFY(connection.isOpen());
        QCOMPARE(connection.databasePath(), path);
    }
};

// QTEST_GUILESS_MAIN still creates a QCoreApplication, whose event loop the QTRY_COMPARE and
// sendPostedEvents steps need.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
