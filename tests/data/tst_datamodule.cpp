/*
 * Exercises the data module TMyData against a fresh DataFixture for each test function. init opens
 * the module on the fixture's file and seeds one factory, one stamp and one collection record;
 * cleanup drops the module before the fixture. The tests pin the exact text of built insert and
 * update statements, the parameter setters and their failures, and the null rules of field reads.
 * They also cover CR LF handling of memos, byte-for-byte keeping of photographs, refusal of bad
 * picture files, day-count date conversion and which query each data source is wired to. Writes
 * are checked with the fixture's plain SQL.
 */
#include "DataFixture.h"
#include "DataModule.h"
#include "DbError.h"

#include <QBuffer>
#include <QFile>

namespace {

// A MemoHolder that only keeps its text, so a test can see what LoadMemo hands over and set what
// SetParamMemo will read.
struct PlainMemo : MemoHolder {
    QString text;
    QString memoText() const override { return text; }
    void setMemoText(const QString& crlfText) override { text = crlfText; }
};

// A 30 x 20 PNG built in memory; the photograph row using it expects exactly that size back.
QByteArray pngBytes()
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestDataModule : public QObject {
    Q_OBJECT

    std::unique_ptr<DataFixture> db;
    std::unique_ptr<TMyData> data;

    // Reopens the strip on factory 1's stamps in key order; it is called after setPhoto so the
    // rows it reads include the blob just stored.
    void openStrip()
    {
        data->ADOZavodKleima.close();
        data->ADOZavodKleima.setSql("select * from kleima where lnkZavod=1 order by idKleimo");
        data->ADOZavodKleima.open();
    }

    // A failed or short write ends the whole run through qFatal; the path is returned so a call
    // can be passed straight to LoadPictureFile.
    static QString writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A PNG whose header declares 20,000 x 20,000 pixels over a tiny body.
    static QByteArray vastPng()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        QByteArray bytes = buffer.data();
        // Writes v big-endian, most significant byte first, shifting by 24, 16, 8 and 0. A PNG
        // opens with an 8-byte signature, a 4-byte chunk length and the 4-byte IHDR type, so width
        // sits at offset 16 and height at 20.
        const auto put32 = [&bytes](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = char((v >> (24 - 8 * i)) & 0xff);
        };
        put32(16, 20000); // IHDR width and height; the CRC no longer matches, as in a damaged file
        put32(20, 20000);
        return bytes;
    }

    // The same JPEG with its frame header declaring another size.
    static QByteArray withJpegSize(QByteArray jpeg, int width, int height)
    {
        // Starts past the two-byte start-of-image marker and stops while i + 8 is still inside, so
        // every write below stays in range. In a C0 or C2 frame header the marker is followed by a
        // 2-byte length and a 1-byte precision, putting height at i+5 and width at i+7, each
        // big-endian. Only the first such header changes; with none the bytes return as given.
        for (int i = 2; i + 8 < jpeg.size(); ++i) {
            const uchar marker = uchar(jpeg[i + 1]);
            if (uchar(jpeg[i]) == 0xff && (marker == 0xc0 || marker == 0xc2)) {
                jpeg[i + 5] = char(height >> 8);
                jpeg[i + 6] = char(height & 0xff);
                jpeg[i + 7] = char(width >> 8);
                jpeg[i + 8] = char(width & 0xff);
                break;
            }
        }
        return jpeg;
    }

private slots:
    void init()
    {
        // Each test function gets a new catalogue and a new module, so rows written by one test
        // cannot reach another.
        db = std::make_unique<DataFixture>();
        data = std::make_unique<TMyData>();
        // The module opens the fixture's own file, so rows seeded through db are the ones its
        // queries read.
        data->ADOConnection.setConnectionString("Driver={Microsoft Access Driver (*.mdb)};DBQ=" + db->path + ";");
        data->ADOConnection.setDefaultDatabase(db->path);
        data->ADOConnection.open();
        // The seed rows carry the cases later tests need: a NULL first name and a one-blank middle
        // name for the null rules, a comment with a lone CR, a lone LF and a CR LF for the memo
        // test, and a collection record with tInCol 1 and tDubl NULL.
        db->exec("insert into Zavod (idZavod,tLName,tFName,tMName,tAddress,mComment) "
                 "values (1,'Баженов',NULL,' ','ул. Кирпичная, 1','строка1\rстрока2\nстрока3\r\n')");
        db->exec("insert into Kleima (idKleimo,lnkZavod,tText) values (1,1,'Б.')");
        db->exec("insert into ItemsCol (idItem,lnkKleimo,tInCol,tDubl,mComment) values (1,1,1,NULL,NULL)");
    }
    void cleanup()
    {
        // The module goes first, so its connection is gone before the fixture's folder is removed.
        data.reset();
        db.reset();
    }

    void buildsStatementsByteForByte_data()
    {
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("expected");
        // Inserts list the names, then the same names with a colon in front as parameters; the
        // tail is empty in every insert row.
        QTest::newRow("insert record") << true << "ItemsCol"
                                       << "lnkKleimo,tDubl,tInCol,tOwner,mComment"
                                       << ""
                                       << "insert into ItemsCol (lnkKleimo,tDubl,tInCol,tOwner,mComment) VALUES "
                                          "(:lnkKleimo,:tDubl,:tInCol,:tOwner,:mComment)";
        QTest::newRow("insert one field") << true << "sprstrana"
                                          << "tStrana"
                                          << ""
                                          << "insert into sprstrana (tStrana) VALUES (:tStrana)";
        QTest::newRow("insert stamp") << true << "Kleima"
                                      << "lnkZavod,tText,tPhoto"
                                      << ""
                                      << "insert into Kleima (lnkZavod,tText,tPhoto) VALUES (:lnkZavod,:tText,:tPhoto)";
        // The expected text shows the layout: each field becomes name=:name plus a blank, fields
        // after the first are led by a comma, the list starts two blanks after set, and one more
        // blank joins the tail. A tail with its own leading blank, as in the sprstrana row,
        // therefore ends with three blanks before where.
        QTest::newRow("update stamp")
            << false << "Kleima"
            << "lnkZavod,tText,tPhoto"
            << "where idKleimo=:idKleimo"
            << "update Kleima set  lnkZavod=:lnkZavod ,tText=:tText ,tPhoto=:tPhoto  where idKleimo=:idKleimo";
        QTest::newRow("update record with key in text")
            << false << "ItemsCol"
            << "lnkKleimo,tDubl,tInCol,tOwner,mComment"
            << "where idItem=17"
            << "update ItemsCol set  lnkKleimo=:lnkKleimo ,tDubl=:tDubl ,tInCol=:tInCol ,tOwner=:tOwner "
               ",mComment=:mComment  where idItem=17";
        QTest::newRow("update, tail with leading blank")
            << false << "sprstrana"
            << "tStrana"
            << " where idStrana=:IDStrana"
            << "update sprstrana set  tStrana=:tStrana   where idStrana=:IDStrana";
        QTest::newRow("insert factory")
            << true << "Zavod"
            << "lnkStrana,lnkGubernia,lnkGorod,tAddress,tLName,tFName,tMName,mComment,tCode,dtCreated"
            << ""
            << "insert into Zavod (lnkStrana,lnkGubernia,lnkGorod,tAddress,tLName,tFName,tMName,mComment,tCode,"
               "dtCreated) VALUES (:lnkStrana,:lnkGubernia,:lnkGorod,:tAddress,:tLName,:tFName,:tMName,:mComment,"
               ":tCode,:dtCreated)";
    }

    void buildsStatementsByteForByte()
    {
        QFETCH(bool, insert);
        QFETCH(QString, table);
        QFETCH(QString, fields);
        QFETCH(QString, tail);
        QFETCH(QString, expected);
        QCOMPARE(insert ? TMyData::MakeInsertSql(table, fields, tail) : TMyData::MakeUpdateSql(table, fields, tail),
                 expected);
    }

    // The doubled blanks from MakeUpdateSql must still run; an empty string parameter lands as
    // text, not as NULL.
    void updateWithDoubledBlanksRuns()
    {
        data->ADOQuery.close();
        data->ADOQuery.setSql(TMyData::MakeUpdateSql("Kleima", "lnkZavod,tText", "where idKleimo=:idKleimo"));
        data->SetParamInteger(data->ADOQuery, "lnkZavod", 7);
        data->SetParamString(data->ADOQuery, "tText", "");
        data->SetParamInteger(data->ADOQuery, "idKleimo", 1);
        data->ADOQuery.execSql();
        QCOMPARE(db->scalar("select lnkZavod from Kleima where idKleimo=1"), QVariant(7LL));
        QCOMPARE(db->scalar("select typeof(tText) from Kleima where idKleimo=1"), QVariant("text"));
    }

    void spaceIfEmpty()
    {
        // Both an empty and a null string give one blank; anything else, blanks included, is
        // returned as it is.
        QCOMPARE(TMyData::SpaceIfEmpty(""), QString(" "));
        QCOMPARE(TMyData::SpaceIfEmpty(QString()), QString(" "));
        QCOMPARE(TMyData::SpaceIfEmpty("  x "), QString("  x "));
    }

    void missingParameterIsAnError()
    {
        data->ADOQuery.setSql("select * from Zavod where idZavod=:idZavod");
        PlainMemo memo;
        OffscreenPicture picture;
        // Every setter throws DbError for a name the statement does not contain. SetParamDateTime
        // takes no query and works on ADOQuery, which the date test relies on.
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamString(data->ADOQuery, "tLName", "x"));
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamInteger(data->ADOQuery, "id", 1));
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamVariant(data->ADOQuery, "x", true));
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamDateTime("dt", 1.0));
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamMemo(data->ADOQuery, "m", memo));
        QVERIFY_THROWS_EXCEPTION(DbError, data->SetParamPhoto(data->ADOQuery, "p", picture));
        // Names match regardless of case: IDZAVOD binds :idZavod, and the query finds the one
        // seeded factory.
        data->SetParamInteger(data->ADOQuery, "IDZAVOD", 1);
        data->ADOQuery.open();
        QCOMPARE(data->ADOQuery.recordCount(), 1);
    }

    void readsFieldsWithTheNullRules()
    {
        data->ADOZavod.open();
        // A NULL text field reads as an empty string, while a stored single blank stays a blank. A
        // NULL number reads as an empty QString variant, which converts to 0.
        QCOMPARE(data->GetFieldText(data->ADOZavod, "tLName"), QString("Баженов"));
        QCOMPARE(data->GetFieldText(data->ADOZavod, "tFName"), QString(""));
        QCOMPARE(data->GetFieldText(data->ADOZavod, "tMName"), QString(" "));
        QCOMPARE(data->GetFieldText(data->ADOZavod, "idZavod"), QString("1"));
        QCOMPARE(data->GetFieldValue(data->ADOZavod, "idZavod").toInt(), 1);
        const QVariant nullValue = data->GetFieldValue(data->ADOZavod, "lnkStrana");
        QCOMPARE(nullValue.typeId(), int(QMetaType::QString));
        QCOMPARE(nullValue.toString(), QString(""));
        QCOMPARE(nullValue.toInt(), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, data->GetFieldText(data->ADOZavod, "nothing"));

        // ADOKleima reads ItemsCol, so tInCol 1 comes back as true and as the text True, and the
        // NULL tDubl as empty text and false.
        data->ADOKleima.open();
        QCOMPARE(data->GetFieldText(data->ADOKleima, "tInCol"), QString("True"));
        QCOMPARE(data->GetFieldValue(data->ADOKleima, "tInCol"), QVariant(true));
        QCOMPARE(data->GetFieldText(data->ADOKleima, "tDubl"), QString(""));
        QVERIFY(!data->GetFieldValue(data->ADOKleima, "tDubl").toBool());

        // An open query with no rows reads every field as empty, while the same read on the closed
        // query throws.
        data->ADOZavodKleima.close();
        data->ADOZavodKleima.setSql("select * from kleima where lnkZavod=99");
        data->ADOZavodKleima.open();
        QCOMPARE(data->GetFieldText(data->ADOZavodKleima, "tText"), QString(""));
        QCOMPARE(data->GetFieldValue(data->ADOZavodKleima, "idKleimo").toString(), QString(""));
        data->ADOZavodKleima.close();
        QVERIFY_THROWS_EXCEPTION(DbError, data->GetFieldText(data->ADOZavodKleima, "tText"));
    }

    void memoMovesWithCrLf()
    {
        data->ADOZavod.open();
        PlainMemo memo;
        // LoadMemo turns a lone CR and a lone LF into CR LF and leaves an existing CR LF single,
        // while GetBlobStream returns the stored UTF-8 bytes untouched.
        data->LoadMemo(data->ADOZavod, "mComment", memo);
        QCOMPARE(memo.text, QString("строка1\r\nстрока2\r\nстрока3\r\n"));
        QCOMPARE(data->GetBlobStream(data->ADOZavod, "mComment"), QString("строка1\rстрока2\nстрока3\r\n").toUtf8());

        data->ADOKleima.open();
        // The record's NULL comment loads as empty text.
        data->LoadMemo(data->ADOKleima, "mComment", memo);
        QCOMPARE(memo.text, QString(""));

        // Written as shown, CR LF between lines, nothing added; an empty edit is empty text.
        const QStringList texts{"одна\nдве", "конец\n", "", "a\r\nb"};
        const QStringList stored{"одна\r\nдве", "конец\r\n", "", "a\r\nb"};
        // Each edit is written and read back: LF becomes CR LF, an existing CR LF is not doubled,
        // and the empty edit must equal an empty string. scalar returns an empty string only for a
        // text value; a NULL leaves its variant invalid.
        for (int i = 0; i < texts.size(); ++i) {
            memo.text = texts[i];
            data->ADOQuery.close();
            data->ADOQuery.setSql("update ItemsCol set mComment=:mComment where idItem=1");
            data->SetParamMemo(data->ADOQuery, "mComment", memo);
            data->ADOQuery.execSql();
            QCOMPARE(db->scalar("select mComment from ItemsCol where idItem=1"), QVariant(stored[i]));
        }
        QCOMPARE(db->scalar("select typeof(mComment) from ItemsCol where idItem=1"), QVariant("text"));
    }

    void photographsKeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decodable");
        QTest::addColumn<QSize>("size");
        QTest::newRow("jpeg") << makeJpeg(64, 48) << true << QSize(64, 48);
        QTest::newRow("png by content") << pngBytes() << true << QSize(30, 20);
        // Starts with the JPEG start-of-image bytes but holds no image, so only decoding can tell
        // it apart.
        QTest::newRow("not a picture") << QByteArray("\xff\xd8garbage that only starts like a jpeg", 39) << false
                                       << QSize();
        // Empty bytes are not decodable, yet they load without an exception.
        QTest::newRow("empty") << QByteArray("") << false << QSize();
    }

    // Loading keeps the stored bytes in the control; saving writes them back
    // unchanged, also when they cannot be shown.
    void photographsKeepTheirBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decodable);
        QFETCH(QSize, size);
        db->setPhoto(1, bytes);
        openStrip();
        OffscreenPicture image;
        // Undecodable non-empty bytes throw PhotoError, yet the control still keeps them, as the
        // compare below checks.
        if (decodable || bytes.isEmpty())
            data->LoadPhoto(data->ADOZavodKleima, "tPhoto", image);
        else
            QVERIFY_THROWS_EXCEPTION(PhotoError, data->LoadPhoto(data->ADOZavodKleima, "tPhoto", image));
        QCOMPARE(image.picture().bytes(), bytes);
        QCOMPARE(image.picture().isDecodable(), decodable);
        if (decodable) {
            QCOMPARE(image.picture().size(), size);
            QCOMPARE(image.picture().decode().size(), size);
        }

        data->ADOQuery.close();
        // Saving after a failed load must still write the original bytes back as a blob, alongside
        // a changed text.
        data->ADOQuery.setSql(TMyData::MakeUpdateSql("Kleima", "tText,tPhoto", "where idKleimo=:idKleimo"));
        data->SetParamString(data->ADOQuery, "tText", "новый текст");
        data->SetParamPhoto(data->ADOQuery, "tPhoto", image);
        data->SetParamInteger(data->ADOQuery, "idKleimo", 1);
        data->ADOQuery.execSql();
        QCOMPARE(db->scalar("select tPhoto from Kleima where idKleimo=1").toByteArray(), bytes);
        QCOMPARE(db->scalar("select typeof(tPhoto) from Kleima where idKleimo=1"), QVariant("blob"));
    }

    void nullPhotographAndEmptyControl()
    {
        openStrip();
        OffscreenPicture image;
        // A NULL column gives an empty picture that is still not a null one.
        data->LoadPhoto(data->ADOZavodKleima, "tPhoto", image); // null column
        QVERIFY(image.picture().isEmpty());
        QVERIFY(!image.picture().isNull());

        OffscreenPicture never; // a control that was never given a picture
        data->ADOQuery.close();
        data->ADOQuery.setSql("update Kleima set tPhoto=:tPhoto where idKleimo=1");
        // A control never given a picture writes a zero-length blob, not NULL.
        data->SetParamPhoto(data->ADOQuery, "tPhoto", never);
        data->ADOQuery.execSql();
        QCOMPARE(db->scalar("select typeof(tPhoto) from Kleima where idKleimo=1"), QVariant("blob"));
        QCOMPARE(db->scalar("select length(tPhoto) from Kleima where idKleimo=1"), QVariant(0LL));
    }

    void pictureFilesLoadByContent()
    {
        const QByteArray jpegBytes = makeJpeg(50, 40);
        // A JPEG with the wrong extension, under a Russian name with blanks.
        const QString disguised = db->dir.filePath(QStringLiteral("Клеймо Баженова 1.png"));
        writeFile(disguised, jpegBytes);
        OffscreenPicture image;
        // The JPEG under a .png name loads by its content, and the bytes are kept unchanged.
        data->LoadPictureFile(disguised, image);
        QCOMPARE(image.picture().bytes(), jpegBytes);
        // The control holds the bytes: the file may go before the save.
        QVERIFY(QFile::remove(disguised));
        QCOMPARE(image.picture().bytes(), jpegBytes);
    }

    void badPictureFilesAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("told");

        // Each told value is a part the message must contain; some rows check only the quoted file
        // name.
        QTest::newRow("missing") << "missing.jpg" << QStringLiteral("Не удалось открыть файл «missing.jpg»");
        QTest::newRow("empty") << "empty.jpg" << QStringLiteral("Файл «empty.jpg» пуст");
        QTest::newRow("not a picture") << "text.jpg" << QStringLiteral("не является изображением");
        QTest::newRow("jpeg cut short") << "cut.jpg" << QStringLiteral("«cut.jpg»");
        QTest::newRow("sound header, body cut short") << "cut.ppm" << QStringLiteral("повреждено");
        // A real JPEG head stretched to 100 MiB by resize, refused for its size.
        QTest::newRow("100 MB") << "huge.jpg" << QStringLiteral("слишком велик");
        QTest::newRow("20000x20000 declared in a small png") << "vast.png" << QStringLiteral("«vast.png»");
    }

    void badPictureFilesAreRefusedWithAMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, told);

        const QByteArray jpegBytes = makeJpeg(50, 40);
        writeFile(db->dir.filePath(QStringLiteral("empty.jpg")), {});
        writeFile(db->dir.filePath(QStringLiteral("text.jpg")), "not a picture");
        // cut.jpg keeps the first third of a good JPEG. cut.ppm keeps 40 bytes of a PPM whose 30 x
        // 20 body alone needs 1,800, so the header reads but the pixels run out.
        writeFile(db->dir.filePath(QStringLiteral("cut.jpg")), jpegBytes.left(jpegBytes.size() / 3));
        QBuffer ppm;
        ppm.open(QIODevice::WriteOnly);
        QImage(30, 20, QImage::Format_RGB32).save(&ppm, "PPM");
        writeFile(db->dir.filePath(QStringLiteral("cut.ppm")), ppm.data().left(40));
        {
            QFile huge(db->dir.filePath(QStringLiteral("huge.jpg")));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write(jpegBytes);
            QVERIFY(huge.resize(100 * 1024 * 1024)); // sparse: no 100 MB written
        }
        writeFile(db->dir.filePath(QStringLiteral("vast.png")), vastPng());

        OffscreenPicture image;
        // A good picture is shown first, so the test can check that a refused file leaves it in
        // place.
        data->LoadPictureFile(writeFile(db->dir.filePath(QStringLiteral("shown.jpg")), jpegBytes), image);
        try {
            data->LoadPictureFile(db->dir.filePath(file), image);
            // Reached only when LoadPictureFile returned without throwing.
            QFAIL("the file was taken");
        } catch (const PhotoError& error) {
            QVERIFY2(error.message().contains(told), qPrintable(error.message()));
        }
        QCOMPARE(image.picture().bytes(), jpegBytes); // the shown picture stays
    }

    void vastJpegDecodesScaledDown()
    {
        // 20,000 x 20,000 declared: whatever the body holds, it is decoded at the DCT's smallest scale
        // for a small box, never whole.
        const QByteArray vast = withJpegSize(makeJpeg(64, 48), 20000, 20000);
        // size reports the dimensions the header declares without decoding the body.
        const Picture picture = Picture::fromBytes(vast);
        QCOMPARE(picture.size(), QSize(20000, 20000));
        const QImage shown = picture.decode(QSize(300, 300));
        // A null result is allowed; a decode larger than the 300 x 300 box is not.
        QVERIFY(shown.isNull() || (shown.width() <= 300 && shown.height() <= 300));
    }

    void dateTimesAreStoredAsLocalText()
    {
        const QDateTime when(QDate(2026, 3, 29), QTime(2, 30, 15)); // a daylight-saving night in Europe
        const double days = TMyData::toDayCount(when);
        QCOMPARE(TMyData::fromDayCount(days), when);
        // The whole part counts days from day zero and the fraction is the time of day: 2.5 is two
        // days on at 12:00, half of 24 hours.
        QCOMPARE(TMyData::fromDayCount(2.5), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
        // Before day zero the fraction is still the time of day.
        const QDateTime early(QDate(1899, 12, 29), QTime(6, 0));
        // -1.25 is day -1 plus 0.25 of a day, 06:00, not six hours before day -1 begins.
        QCOMPARE(TMyData::fromDayCount(-1.25), early);
        QCOMPARE(TMyData::toDayCount(early), -1.25);
        // A time a hair before midnight rounds to the next day's midnight, on either side of day zero.
        QCOMPARE(TMyData::fromDayCount(-1.9999999999), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        QCOMPARE(TMyData::fromDayCount(1.9999999999), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        data->ADOQuery.setSql("update Zavod set dtCreated=:dtCreated where idZavod=1");
        data->SetParamDateTime("dtCreated", days);
        data->ADOQuery.execSql();
        // The column holds local wall-clock text with seconds, not the day count.
        QCOMPARE(db->scalar("select dtCreated from Zavod"), QVariant("2026-03-29 02:30:15"));
    }

    void ownsEveryComponent()
    {
        // Each dataset's text is compared exactly, trailing CR LF and semicolons included.
        const QList<QPair<Query*, QString>> datasets{
            {&data->ADOKleima, "select * from itemscol\r\n"},
            {&data->ADOZavod, "select * from Zavod;\r\n"},
            {&data->ADOStrana, "select idStrana,tStrana from sprStrana\r\n"},
            {&data->ADOGubernia, "select * from sprGubernia order by tGubernia asc\r\n"},
            {&data->ADOGorod, "select * from sprGorod order by tGorod asc\r\n"},
            {&data->ADOZavodKleima, "select * from Kleima where 0=0;\r\n"},
        };
        for (const auto& [query, text] : datasets) {
            // Every dataset starts closed and must open against the seeded catalogue.
            QVERIFY(!query->isOpen());
            QCOMPARE(query->sqlText(), text);
            query->open();
        }
        QCOMPARE(&data->DSKleima.dataSet(), &data->ADOKleima);
        QCOMPARE(&data->DSZavod.dataSet(), &data->ADOZavod);
        QCOMPARE(&data->DSStat1.dataSet(), &data->ADOQueryStat1);
        QCOMPARE(&data->DSStat2.dataSet(), &data->ADOQueryStat2);
        QCOMPARE(&data->DSStrana.dataSet(), &data->ADOStrana);
        QCOMPARE(&data->DSGubernia.dataSet(), &data->ADOGubernia);
        QCOMPARE(&data->DSGorod.dataSet(), &data->ADOGorod);

        // The one stamp's factory has no province, which gives one group. The owner name is a
        // concatenation, and the NULL first name makes the whole name NULL.
        data->ADOQueryStat1.open();
        data->ADOQueryStat2.open();
        QCOMPARE(data->ADOQueryStat1.recordCount(), 1);
        QCOMPARE(data->ADOQueryStat2.value("tCnt").toInt(), 1);
        QVERIFY(data->ADOQueryStat2.value("tZavod").isNull()); // a null name part
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
