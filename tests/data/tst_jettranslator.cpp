/*
 * Checks translateJetSql row by row. Each row pairs a statement as the program writes it with the
 * exact SQLite text expected. The same statement is then run through Query on one catalogue
 * created in initTestCase, with every parameter bound to the string 1, so SQLite must accept it
 * too. Selects are opened and everything else executed, so deletes, updates and inserts act on the
 * shared catalogue as the rows go. jetParameterNames is tested separately for order, quoting and
 * repeats.
 */
#include "Connection.h"
#include "JetTranslator.h"
#include "Query.h"
#include "Schema.h"

#include <QTemporaryDir>
#include <QtTest>

// Every statement the program sends, in its own dialect, with what SQLite gets.
class TestJetTranslator : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened once in initTestCase and shared by every row of translates.
    Connection m_connection;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("kilnmarksdb.mdb"));
        createEmptyCatalogue(path);
        m_connection.openOrCreate(path);
    }

    void translates_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");

        const QString crlf = QStringLiteral("\r\n");
        // top n moves from after select to a limit at the end of the statement; with a trailing
        // semicolon the limit goes before it.
        QTest::newRow("top 1 factory key") << "select top 1 idZavod from Zavod order by idZavod desc"
                                           << "select idZavod from Zavod order by idZavod desc limit 1";
        QTest::newRow("top 1 stamp key") << "select top 1 idKleimo from Kleima order by idKleimo desc"
                                         << "select idKleimo from Kleima order by idKleimo desc limit 1";
        QTest::newRow("top 1 record of a stamp")
            << "select top 1 idItem from ItemsCol where lnkKleimo=12 order by idItem desc"
            << "select idItem from ItemsCol where lnkKleimo=12 order by idItem desc limit 1";
        QTest::newRow("top 1 without order") << "select top 1 idItem from ItemsCol where lnkKleimo=12"
                                             << "select idItem from ItemsCol where lnkKleimo=12 limit 1";
        QTest::newRow("top with trailing semicolon") << "select top 1 idZavod from Zavod;"
                                                     << "select idZavod from Zavod limit 1;";
        // The star after delete is dropped; a delete without it is left alone.
        QTest::newRow("delete star stamp") << "delete * from Kleima where idKleimo=4"
                                           << "delete from Kleima where idKleimo=4";
        QTest::newRow("delete star records") << "delete * from ItemsCol where lnkKleimo=4"
                                             << "delete from ItemsCol where lnkKleimo=4";
        QTest::newRow("delete star record") << "delete * from ItemsCol where idItem=9"
                                            << "delete from ItemsCol where idItem=9";
        QTest::newRow("plain delete") << "delete from ItemsCol where lnkKleimo=4"
                                      << "delete from ItemsCol where lnkKleimo=4";
        // Statements already valid in SQLite pass through unchanged, blanks and case included.
        QTest::newRow("factory cascade read") << "select * from Kleima where lnkZavod=3"
                                              << "select * from Kleima where lnkZavod=3";
        QTest::newRow("strip") << "select * from kleima where lnkZavod=3 order by idKleimo"
                               << "select * from kleima where lnkZavod=3 order by idKleimo";
        QTest::newRow("back link") << "update Kleima set lnkItemsCol=8 where idKleimo=3"
                                   << "update Kleima set lnkItemsCol=8 where idKleimo=3";
        // Leading blanks and :IDVALUE style parameters are kept.
        QTest::newRow("lookup id") << " select idStrana from sprStrana where tStrana=:IDVALUE"
                                   << " select idStrana from sprStrana where tStrana=:IDVALUE";
        QTest::newRow("lookup name") << " select tGorod from sprGorod where idGorod=:IDVALUE"
                                     << " select tGorod from sprGorod where idGorod=:IDVALUE";
        QTest::newRow("dictionary insert")
            << "insert into sprGubernia (tGubernia,lnkStrana) VALUES (:IDVALUE,:IDPARENTVALUE)"
            << "insert into sprGubernia (tGubernia,lnkStrana) VALUES (:IDVALUE,:IDPARENTVALUE)";
        // Doubled and tripled blanks from MakeUpdateSql are kept as they are.
        QTest::newRow("update with doubled blanks")
            << "update Kleima set  lnkZavod=:lnkZavod ,tText=:tText ,tPhoto=:tPhoto  where idKleimo=:idKleimo"
            << "update Kleima set  lnkZavod=:lnkZavod ,tText=:tText ,tPhoto=:tPhoto  where idKleimo=:idKleimo";
        QTest::newRow("dictionary update three blanks")
            << "update sprstrana set  tStrana=:tStrana   where idStrana=:IDStrana"
            << "update sprstrana set  tStrana=:tStrana   where idStrana=:IDStrana";
        QTest::newRow("fill countries") << "select idStrana,tStrana from sprStrana order by tStrana asc"
                                        << "select idStrana,tStrana from sprStrana order by tStrana asc";
        QTest::newRow("fill owners") << "select tLName from Zavod order by tLName asc"
                                     << "select tLName from Zavod order by tLName asc";
        QTest::newRow("narrow provinces") << "select * from sprGubernia where lnkStrana=2"
                                          << "select * from sprGubernia where lnkStrana=2";

        // The stamp list header, with CR LF line breaks and blanks kept exactly; nothing in it
        // needs changing.
        const QString listHead =
            QStringLiteral("SELECT Kleima.lnkZavod,Kleima.idKleimo,Kleima.tCode,Kleima.tText,Kleima.tPhoto,") + crlf +
            "ItemsCol.lnkKleimo,ItemsCol.tDubl,ItemsCol.tSource,ItemsCol.tOwner,ItemsCol.tInCol,ItemsCol.mComment,"
            "ItemsCol.idItem, " +
            crlf +
            "Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,Zavod.tFName,Zavod.tMName,"
            "Zavod.idZavod " +
            crlf + "FROM (ItemsCol left join Kleima on Kleima.idKleimo=ItemsCol.lnkKleimo) " + crlf +
            "left join Zavod on Kleima.lnkZavod=Zavod.idZavod " + crlf + " where " + crlf;
        QTest::newRow("stamp list, no filter") << listHead + " 0=0 " + crlf << listHead + " 0=0 " + crlf;
        // With all filters the conditions are joined by and on their own lines, and :LNAME follows
        // a blank after the equals sign.
        const QString filtered = listHead + " lnkStrana=2" + crlf + " and " + crlf + " lnkGubernia=5" + crlf +
                                 " and " + crlf + " lnkGorod=7" + crlf + " and " + crlf + " tLName= :LNAME " + crlf;
        QTest::newRow("stamp list, all filters") << filtered << filtered;

        const QString factories =
            QStringLiteral("select Zavod.lnkStrana,Zavod.lnkGubernia,Zavod.lnkGorod,Zavod.tAddress,Zavod.tLName,"
                           "Zavod.tFName,Zavod.tMName,Zavod.idZavod,Zavod.mComment,(tLName+' '+tFName+' '+tMName)as "
                           "tOwner, ") +
            crlf + "sprStrana.tStrana,sprGorod.tGorod,sprGubernia.tGubernia " + crlf +
            "From ((Zavod left join sprStrana on Zavod.lnkStrana=sprStrana.idStrana) " + crlf +
            "     left join sprGubernia on Zavod.lnkGubernia=sprGubernia.idGubernia) " + crlf +
            "     left join sprGorod on Zavod.lnkGorod=sprGorod.idGorod order by sprStrana.tStrana asc" + crlf;
        QString factoriesSqlite = factories;
        // The only change in the factory list is string concatenation: + becomes ||. The order by
        // on a plain column gets no collation.
        factoriesSqlite.replace("(tLName+' '+tFName+' '+tMName)as", "(tLName||' '||tFName||' '||tMName)as");
        QTest::newRow("factory list, nested joins") << factories << factoriesSqlite;

        const QString stat1 = QStringLiteral("SELECT count(Kleima.idkleimo)as tCnt, sprGubernia.tGubernia") + crlf +
                              "FROM (Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod) LEFT JOIN sprGubernia "
                              "ON sprGubernia.idGubernia=zavod.lnkGubernia group by sprGubernia.tGubernia ;" +
                              crlf;
        // Grouping by a plain column is left alone.
        QTest::newRow("statistics per province") << stat1 << stat1;
        // Grouping by a concatenation gets ||, and COLLATE RU_NOCASE after the group by
        // expression; the run below needs the connection to accept that collation.
        QTest::newRow("statistics per owner")
            << QStringLiteral("SELECT count(Kleima.idkleimo)as tCnt, (Zavod.tLname + ' '+Zavod.tFname+' '+Zavod.tMname) "
                              "as tZavod") +
                   crlf +
                   "FROM Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod group by (Zavod.tLname + ' "
                   "'+Zavod.tFname+' '+Zavod.tMname) ;" +
                   crlf
            << QStringLiteral("SELECT count(Kleima.idkleimo)as tCnt, (Zavod.tLname || ' '||Zavod.tFname||' "
                              "'||Zavod.tMname) as tZavod") +
                   crlf +
                   "FROM Kleima LEFT JOIN zavod ON Kleima.lnkZavod=zavod.idZavod group by (Zavod.tLname || ' "
                   "'||Zavod.tFname||' '||Zavod.tMname) COLLATE RU_NOCASE ;" +
                   crlf;

        const QString report = QStringLiteral(
            "select ItemsCol.idItem,Zavod.tLName,Zavod.tFName,Zavod.tMName,Kleima.tPhoto,Kleima.tText FROM (ItemsCol "
            "left join Kleima on ItemsCol.lnkKleimo=Kleima.idKleimo) left join Zavod on "
            "kleima.lnkZavod=Zavod.idZavod");
        QTest::newRow("report, all") << report << report;
        // The boolean literal true passes unchanged.
        QTest::newRow("report, duplicates") << report + " where ItemsCol.tDubl=true"
                                            << report + " where ItemsCol.tDubl=true";

        // Quoted text, including a doubled quote, is not rewritten: no ||, no change to delete *
        // and no parameter.
        QTest::newRow("literals untouched") << "select 'a+b', 'delete * from x', ':NOPARAM', 'it''s + fine' from Zavod"
                                            << "select 'a+b', 'delete * from x', ':NOPARAM', 'it''s + fine' from Zavod";
        // A concatenation in order by gets the same collation, placed before desc; the plain
        // second key is untouched.
        QTest::newRow("order by expression") << "select tLName from Zavod order by tLName+tFName desc, idZavod"
                                             << "select tLName from Zavod order by tLName||tFName COLLATE RU_NOCASE "
                                                "desc, idZavod";
    }

    // The translation is exact, and SQLite accepts what comes out.
    void translates()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(translateJetSql(jet), sqlite);

        Query query(m_connection);
        query.setSql(jet);
        // Every parameter the statement names gets the string 1, so no bind is left empty when it
        // runs.
        for (const QString& name : query.parameterNames())
            query.setParameter(name, QStringLiteral("1"));
        // Trimmed first, because the lookup rows begin with a blank.
        const QString trimmed = jet.trimmed();
        if (trimmed.startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            query.open();
        else
            query.execSql();
    }

    void parameterNames()
    {
        // Names come in order of first appearance with their case kept. ':quoted' is inside
        // quotes, and the trailing :IDValue is not listed a second time.
        QCOMPARE(jetParameterNames(QStringLiteral(
                     "insert into t (a,b) VALUES (:IDVALUE,:idparentvalue) -- ':quoted' :IDValue")),
                 QStringList({"IDVALUE", "idparentvalue"}));
        // A blank before the name does not matter.
        QCOMPARE(jetParameterNames(QStringLiteral(" tLName= :LNAME ")), QStringList{"LNAME"});
        // A colon inside a string literal is not a parameter.
        QVERIFY(jetParameterNames(QStringLiteral("select 'a:b' from t where 0=0")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJetTranslator)
#include "tst_jettranslator.moc"
