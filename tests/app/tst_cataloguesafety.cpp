/*
 * Tests how the program guards its catalogue file. The cases cover a lock that keeps a second copy
 * out and a lock left by a killed run. They also cover files it cannot write or whose schema lacks
 * a table or field, the automatic backup, and a disk that fills during a save. init gives each
 * test a fresh TestCatalogue with a settings file and one country row. start() puts the Program
 * into m_program, and cleanup destroys it before the window system and catalogue it refers to.
 * change writes through the program's own query, while countries reads back through a separate
 * connection, so results reflect what reached the file.
 */
#include "CatalogueBackup.h"
#include "CatalogueLock.h"
#include "Connection.h"
#include "DataModule.h"
#include "DbError.h"
#include "MainWindow.h"
#include "Program.h"
#include "Schema.h"
#include "ScriptedWindowSystem.h"
#include "TestCatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <QLockFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Kind = ScriptedWindowSystem::Kind;

// The catalogue's file through everything that can go wrong around it: a second copy of the
// program, a run that ended without closing it, files the program cannot use, a full disk, and
// the automatic backup.
class tst_CatalogueSafety : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void secondCopyIsRefused();
    void catalogueHeldByAnotherProgram();
    void uncleanEndChecksTheCatalogue();
    void damagedCatalogueAfterUncleanEndNamesTheBackup();
    void lockWithoutOwnerIsAnUncleanEnd();
    void lockWithoutOwnerThatIsHeldIsRefused();
    void unusableCatalogueIsRefused_data();
    void unusableCatalogueIsRefused();
    void backupBeforeTheFirstChange();
    void backupAtMostOnceADayKeepsThePreviousOne();
    void failedBackupIsReportedOnceAndTheChangeGoesOn();
    void fullDiskDuringASave();

private:
    // Starts the program on the fixture's folder; false when start-up refused.
    bool start(Program*& program);
    // Closes the shared query first, since a test may leave it open on a select. The insert is
    // parameterised, and failures surface as DbError.
    void change(Program& program, const QString& name);
    QStringList countries(const QString& path) const;
    QString lastError() const;

    // Destroyed explicitly in cleanup, program first, because Program keeps a reference to *m_ws
    // and works on the catalogue's folder.
    std::unique_ptr<TestCatalogue> m_catalogue;
    std::unique_ptr<ScriptedWindowSystem> m_ws;
    std::unique_ptr<Program> m_program;
};

namespace {

// An empty array when the file cannot be opened; tests compare before and after bytes to prove
// nothing was written.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a file or folder unwritable even for root (the immutable attribute), else by its mode.
// Returns false when neither works here.
bool makeReadOnly(const QString& path, bool folder)
{
    // chattr fails without the attribute support or the right to set it. Then the mode bits are
    // cleared instead, which root ignores, so the probe below decides.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
        ::chmod(path.toLocal8Bit().constData(), folder ? 0555 : 0444);
    // A folder is probed by creating a file in it. A file is opened for append, so a successful
    // probe does not truncate it.
    const QString probe = folder ? path + QStringLiteral("/probe") : path;
    QFile file(probe);
    const bool writable = file.open(folder ? QIODevice::WriteOnly : QIODevice::Append);
    if (writable) {
        file.close();
        if (folder)
            QFile::remove(probe);
    }
    return !writable;
}

// A lock left by a run that was killed: taken by a process that ended without releasing it.
void leaveStaleLock(const QString& databasePath)
{
    // The lock is taken in a child process, so it belongs to another pid. _exit ends the child
    // without running QLockFile's destructor, leaving the lock file naming a process that no
    // longer exists.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(CatalogueLock::lockPath(databasePath));
        // tryLock(0) does not wait; exit status 0 reports that the child really took the lock.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(CatalogueLock::lockPath(databasePath)));
}

// Reverses both methods regardless of which one applied, ignoring chattr's result where it is
// unavailable.
void makeWritable(const QString& path, bool folder)
{
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    ::chmod(path.toLocal8Bit().constData(), folder ? 0755 : 0644);
}

} // namespace

void tst_CatalogueSafety::init()
{
    m_catalogue = std::make_unique<TestCatalogue>();
    QVERIFY(m_catalogue->isValid());
    m_catalogue->writeFile(QStringLiteral("conf.ini"), "[Kleima]\r\nUsername=tester\r\n");
    // One country, so every countries() list in these tests starts with it.
    m_catalogue->exec(QStringLiteral("insert into sprStrana (tStrana) values ('Россия')"));
    m_ws = std::make_unique<ScriptedWindowSystem>();
}

void tst_CatalogueSafety::cleanup()
{
    m_program.reset();
    m_ws.reset();
    m_catalogue.reset();
}

bool tst_CatalogueSafety::start(Program*& program)
{
    // The new Program is built before the old one is destroyed, so tests that reopen reset
    // m_program first.
    m_program = std::make_unique<Program>(*m_ws, m_catalogue->folder());
    program = m_program.get();
    return m_program->startUp();
}

void tst_CatalogueSafety::change(Program& program, const QString& name)
{
    Query& q = program.context().MyData->ADOQuery;
    q.close();
    q.setSql(QStringLiteral("insert into sprStrana (tStrana) values (:NAME)"));
    q.setParameter(QStringLiteral("NAME"), name);
    q.execSql();
}

// Opens its own connection, so it sees only what the program committed to the file. Ordering by id
// gives insertion order.
QStringList tst_CatalogueSafety::countries(const QString& path) const
{
    Connection connection;
    connection.openOrCreate(path);
    QStringList names;
    Query q(connection);
    q.setSql(QStringLiteral("select tStrana from sprStrana order by idStrana"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        names << q.value(QStringLiteral("tStrana")).toString();
    return names;
}

QString tst_CatalogueSafety::lastError() const
{
    const QStringList errors = m_ws->texts(Kind::Error);
    return errors.isEmpty() ? QString() : errors.last();
}

void tst_CatalogueSafety::secondCopyIsRefused()
{
    Program* first = nullptr;
    QVERIFY(start(first));
    ScriptedWindowSystem otherWs;
    {
        // The second copy lives in its own scope; the first keeps its lock meanwhile.
        Program second(otherWs, m_catalogue->folder());
        QVERIFY(!second.startUp());
    }
    QCOMPARE(otherWs.texts(Kind::Error).size(), 1);
    QVERIFY2(otherWs.texts(Kind::Error).first().contains(QStringLiteral("уже открыт другой копией программы")),
             qPrintable(otherWs.texts(Kind::Error).first()));
    // The first copy works on undisturbed, and once it is closed the catalogue opens again.
    change(*first, QStringLiteral("Польша"));
    m_program.reset();
    QVERIFY(start(first));
    // The first copy's change survived, and reopening after reset succeeded.
    QCOMPARE(countries(m_catalogue->databasePath()), (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша")}));
}

void tst_CatalogueSafety::catalogueHeldByAnotherProgram()
{
    Program* program = nullptr;
    QVERIFY(start(program));
    // Another program (the sqlite3 shell, say) holds a write transaction on the file.
    Connection other;
    other.openOrCreate(m_catalogue->databasePath());
    // begin immediate takes the write lock at once, so the program's next write finds the file
    // busy.
    other.exec(QStringLiteral("begin immediate; insert into sprStrana (tStrana) values ('чужая')"));
    try {
        change(*program, QStringLiteral("Польша"));
        QFAIL("the change went through a held catalogue");
    } catch (const DbError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("занят другой программой")), qPrintable(error.message()));
    }
    // Rolling back drops the other connection's row, so only the program's own insert ends up in
    // the file.
    other.exec(QStringLiteral("rollback"));
    other.close();
    // Once it lets go, the same change goes through, and nothing of either is half there.
    change(*program, QStringLiteral("Польша"));
    QCOMPARE(countries(m_catalogue->databasePath()), (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша")}));
}

void tst_CatalogueSafety::uncleanEndChecksTheCatalogue()
{
    // A lock from a dead process marks the last run as ended uncleanly, and an intact catalogue
    // must still open without a word.
    leaveStaleLock(m_catalogue->databasePath());
    Program* program = nullptr;
    QVERIFY(start(program));
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    QVERIFY(m_program->context().MyData->ADOConnection.isOpen());
}

void tst_CatalogueSafety::damagedCatalogueAfterUncleanEndNamesTheBackup()
{
    // A recursive query inserts 3000 long city names, so the table and its index hold many rows
    // before the damage.
    m_catalogue->exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                     "insert into sprGorod (tGorod, lnkGubernia) "
                                     "select 'Город номер ' || i || ' с длинным названием', 1 from n"));
    const QString path = m_catalogue->databasePath();
    // The backup is copied before the damage, at the path the program will name in its message.
    QVERIFY(QFile::copy(path, CatalogueBackup::backupPath(path)));
    // A page of the cities' index overwritten, as a failing disk would leave it; the schema stays readable.
    {
        Connection connection;
        connection.openOrCreate(path);
        Query q(connection);
        q.setSql(QStringLiteral("select rootpage from sqlite_master where name = 'ixGorodGubernia'"));
        q.open();
        const int page = q.value(QStringLiteral("rootpage")).toInt();
        q.close();
        // The checkpoint moves everything from the write-ahead log into the main file and empties
        // the log, so the overwrite below is not undone by a replay.
        connection.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
        connection.close();
        // Root page above 1 keeps the schema page intact, so the catalogue still opens and only
        // the check finds damage.
        QVERIFY(page > 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages are counted from 1 and taken as 4096 bytes, so for example page 5 starts at byte
        // 16384.
        QVERIFY(file.seek(qint64(page - 1) * 4096));
        file.write(QByteArray(4096, '\x5a'));
    }
    // The stale lock makes this start an unclean end, which is what triggers the check.
    leaveStaleLock(path);
    const QByteArray damaged = fileBytes(path);

    Program* program = nullptr;
    QVERIFY(!start(program));
    const QString message = lastError();
    QVERIFY2(message.contains(QStringLiteral("повреждения")), qPrintable(message));
    QVERIFY2(message.contains(CatalogueBackup::backupPath(path)), qPrintable(message));
    // The damaged file is left exactly as found, with no repair attempted.
    QCOMPARE(fileBytes(path), damaged);
}

void tst_CatalogueSafety::lockWithoutOwnerIsAnUncleanEnd()
{
    // What a kill between the lock file's creation and the writing of its owner leaves, and what
    // a power cut commonly leaves: the file, empty. Found by the crash test.
    const QString path = m_catalogue->databasePath();
    const QString lockPath = CatalogueLock::lockPath(path);
    // An empty lock file, holding no owner.
    m_catalogue->writeFile(QFileInfo(lockPath).fileName(), QByteArray());
    {
        CatalogueLock lock(path);
        lock.acquire();
        QVERIFY(lock.lastRunEndedUncleanly());
    }

    // Written again because the CatalogueLock above may have replaced or removed it when it went
    // out of scope.
    m_catalogue->writeFile(QFileInfo(lockPath).fileName(), QByteArray());
    Program* program = nullptr;
    QVERIFY2(start(program), qPrintable(lastError()));
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    // The lock is this run's now, and it keeps a second copy off as any lock does.
    qint64 pid = 0;
    QString host, application;
    QVERIFY(QLockFile(lockPath).getLockInfo(&pid, &host, &application));
    // The lock now names this process, written by the program's own start.
    QCOMPARE(pid, QCoreApplication::applicationPid());
    ScriptedWindowSystem otherWs;
    {
        Program second(otherWs, m_catalogue->folder());
        QVERIFY(!second.startUp());
    }
    QVERIFY(otherWs.texts(Kind::Error).value(0).contains(QStringLiteral("уже открыт другой копией программы")));
}

void tst_CatalogueSafety::lockWithoutOwnerThatIsHeldIsRefused()
{
    // A copy that has just made the file and not yet written its owner holds the file's own lock.
    const QString lockPath = CatalogueLock::lockPath(m_catalogue->databasePath());
    m_catalogue->writeFile(QFileInfo(lockPath).fileName(), QByteArray());
    // O_CLOEXEC keeps the descriptor, and so the flock, from passing to child processes.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Closing the descriptor at scope end releases the flock.
    const auto release = qScopeGuard([fd] { ::close(fd); });
    // An exclusive flock on the empty file stands for a copy that made the file and has not
    // written its owner yet.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    Program* program = nullptr;
    QVERIFY(!start(program));
    QVERIFY2(lastError().contains(QStringLiteral("уже открыт другой копией программы")), qPrintable(lastError()));
    // A held lock is not deleted, even though it names no owner.
    QVERIFY(QFile::exists(lockPath));
}

void tst_CatalogueSafety::unusableCatalogueIsRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("told");

    QTest::newRow("read-only file") << "read-only file" << QStringLiteral("доступен только для чтения");
    QTest::newRow("read-only folder") << "read-only folder" << QStringLiteral("Нет права на запись в папку");
    QTest::newRow("a table missing") << "drop table Kleima" << QStringLiteral("нет таблицы «Kleima»");
    // Column names are compared case-insensitively below, so the message's lower-case field name
    // matches.
    QTest::newRow("a column missing") << "alter table ItemsCol drop column tDubl"
                                      << QStringLiteral("нет поля «tdubl»");
}

void tst_CatalogueSafety::unusableCatalogueIsRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, told);

    const QString path = m_catalogue->databasePath();
    // The damage column is either a read-only keyword or SQL run on the catalogue.
    const bool folder = damage == QLatin1String("read-only folder");
    const QString target = folder ? m_catalogue->folder() : path;
    if (damage.startsWith(QLatin1String("read-only"))) {
        if (!makeReadOnly(target, folder))
            QSKIP("nothing here makes a file read-only");
    } else {
        m_catalogue->exec(damage);
    }
    // Write rights are restored even if a check fails, so cleanup can delete the folder.
    const auto restore = qScopeGuard([&] { makeWritable(target, folder); });
    // The bytes are taken after the damage, so the comparison checks only what the program did.
    const QByteArray before = fileBytes(path);

    Program* program = nullptr;
    QVERIFY(!start(program));
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
    QVERIFY2(lastError().contains(told, Qt::CaseInsensitive), qPrintable(lastError()));
    // The program is destroyed before the bytes are read, so it has let go of the file.
    m_program.reset();
    QCOMPARE(fileBytes(path), before);
}

void tst_CatalogueSafety::backupBeforeTheFirstChange()
{
    const QString path = m_catalogue->databasePath();
    const QString backup = CatalogueBackup::backupPath(path);
    Program* program = nullptr;
    QVERIFY(start(program));
    QVERIFY(!QFile::exists(backup)); // reading changes nothing, so it makes no backup

    change(*program, QStringLiteral("Польша"));
    change(*program, QStringLiteral("Литва"));
    // The backup runs in the background, so the test waits for it to finish.
    program->backup()->waitForFinished();
    // Processing events delivers any error the backup queued, before the check for none.
    QCoreApplication::processEvents();
    QCOMPARE(m_ws->texts(Kind::Error), QStringList());
    // The state just before the first change, whole and consistent.
    QCOMPARE(countries(backup), QStringList{QStringLiteral("Россия")});
    // No temporary file left, so the backup was written aside and then renamed into place.
    QVERIFY(!QFile::exists(backup + QStringLiteral(".tmp")));
    QCOMPARE(countries(path),
             (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша"), QStringLiteral("Литва")}));
}

void tst_CatalogueSafety::backupAtMostOnceADayKeepsThePreviousOne()
{
    const QString path = m_catalogue->databasePath();
    const QString backup = CatalogueBackup::backupPath(path);
    const QString previous = CatalogueBackup::previousBackupPath(path);
    Program* program = nullptr;
    QVERIFY(start(program));
    change(*program, QStringLiteral("Польша"));
    program->backup()->waitForFinished();

    // A second run the same day makes none.
    m_program.reset();
    QVERIFY(start(program));
    change(*program, QStringLiteral("Литва"));
    program->backup()->waitForFinished();
    QCOMPARE(countries(backup), QStringList{QStringLiteral("Россия")});
    // No previous backup either, since the same-day run made no second one.
    QVERIFY(!QFile::exists(previous));

    // A day later: a new one, and the one before is kept.
    m_program.reset();
    QFile stamp(backup);
    QVERIFY(stamp.open(QIODevice::ReadWrite));
    // Dated two days back, so the next change finds the backup older than a day.
    QVERIFY(stamp.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    stamp.close();
    QVERIFY(start(program));
    change(*program, QStringLiteral("Латвия"));
    program->backup()->waitForFinished();
    // The previous file holds the old backup, the state before Польша. The new one holds the state
    // before Латвия.
    QCOMPARE(countries(previous), QStringList{QStringLiteral("Россия")});
    QCOMPARE(countries(backup),
             (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша"), QStringLiteral("Литва")}));
}

void tst_CatalogueSafety::failedBackupIsReportedOnceAndTheChangeGoesOn()
{
    const QString path = m_catalogue->databasePath();
    // Something in the way of the backup's file.
    QVERIFY(QDir(m_catalogue->folder()).mkpath(QStringLiteral("kilnmarksdb.mdb.bak.tmp/inside")));
    Program* program = nullptr;
    QVERIFY(start(program));
    change(*program, QStringLiteral("Польша"));
    change(*program, QStringLiteral("Литва"));
    program->backup()->waitForFinished();
    // QTRY waits because the error reaches the window system through events.
    QTRY_COMPARE(m_ws->texts(Kind::Error).size(), 1);
    QVERIFY2(lastError().contains(QStringLiteral("резервную копию")), qPrintable(lastError()));
    QCOMPARE(countries(path),
             (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша"), QStringLiteral("Литва")}));
    change(*program, QStringLiteral("Латвия"));
    QTest::qWait(50);
    // A later change on the same run does not repeat the error.
    QCOMPARE(m_ws->texts(Kind::Error).size(), 1);
}

void tst_CatalogueSafety::fullDiskDuringASave()
{
    // A small file system of its own, filled up while the program runs.
    const QString mount = m_catalogue->folder() + QStringLiteral("/small");
    QVERIFY(QDir().mkpath(mount));
    // Mounting needs the right to do so; without it the test is skipped.
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=3m"), QStringLiteral("tmpfs"), mount}) != 0)
        QSKIP("cannot mount a small file system here");
    // The program is destroyed before unmounting, since open files would keep the mount busy.
    const auto unmount = qScopeGuard([&] {
        m_program.reset();
        QProcess::execute(QStringLiteral("umount"), {mount});
    });
    const QString path = mount + QStringLiteral("/kilnmarksdb.mdb");
    QVERIFY(QFile::copy(m_catalogue->databasePath(), path));
    QVERIFY(QFile::copy(m_catalogue->folder() + QStringLiteral("/conf.ini"), mount + QStringLiteral("/conf.ini")));
    m_program = std::make_unique<Program>(*m_ws, mount);
    QVERIFY(m_program->startUp());
    Program& program = *m_program;
    // The backup is made first and fits; then the disk fills.
    change(program, QStringLiteral("Польша"));
    program.backup()->waitForFinished();
    {
        QFile filler(mount + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // Writes 64 KiB blocks until one is cut short, which means the file system is full.
        while (filler.write(block) == block.size()) {
        }
    }
    Query& q = program.context().MyData->ADOQuery;
    q.close();
    q.setSql(QStringLiteral("insert into sprGorod (tGorod, lnkGubernia) values (:NAME, 1)"));
    // 300000 copies of a letter that takes two bytes in UTF-8 give about 600 KB per row. Twenty
    // rows make about 12 MB, far beyond the 3 MB mount.
    q.setParameter(QStringLiteral("NAME"), QString(300000, QChar(u'Ж')));
    bool failed = false;
    try {
        Transaction transaction(program.context().MyData->ADOConnection);
        for (int i = 0; i < 20; ++i)
            q.execSql();
        transaction.commit();
    } catch (const DbError& error) {
        failed = true;
        QVERIFY2(error.message().contains(QStringLiteral("Недостаточно места на диске")), qPrintable(error.message()));
    }
    QVERIFY(failed);
    // The filler is removed, so reopening and the integrity check have room.
    QFile::remove(mount + QStringLiteral("/filler"));
    m_program.reset();
    // Nothing of the failed save, everything before it, and a sound file.
    Connection connection;
    connection.openOrCreate(path);
    QCOMPARE(connection.integrityCheck(), QStringLiteral("ok"));
    connection.close();
    // Only rows from before the failed transaction are present.
    QCOMPARE(countries(path), (QStringList{QStringLiteral("Россия"), QStringLiteral("Польша")}));
}

QTEST_MAIN(tst_CatalogueSafety)
#include "tst_cataloguesafety.moc"
