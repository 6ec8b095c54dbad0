// The history store on a real SQLite file: what survives a restart and a
// killed writer, batching, failures that must not stop the caller, retention
// and schema versions.
#include <QProcess>
#include <QSignalSpy>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "history_store.h"
#include "config_file.h"

// Each private slot is one test case. QtTest runs them in declaration order, and each makes its
// own QTemporaryDir, so no case depends on another's file.
class TstHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void restartKeepsSamplesAndIdentity();
    void batchCommitsAfterCountOrTime();
    void killedWriterLosesAtMostOneBatch();
    void readOnlyFileReportedAppendsGoOn();
    void fullDiskReportedThenRecovered();
    void fileSystemFullPastTheBound();
    void rangeByTimeAndAddressAndPrune();
    void schemaVersion();
    void recordConfig();
};

namespace {

// Builds a reading whose every field follows from seed, so a read-back can be checked against a
// fresh copy. Counts are seed * 7 + v, with 500 taken off the BatteryCurrent slot so that it is
// negative for small seeds (seed 1 gives 7 + v - 500). The status word keeps the low 11 bits of
// seed, and the charge stage text is Float for odd seeds and MPPT for even ones.
LiveSample sampleAt(qint64 timeMs, int address, qint64 seed)
{
    LiveSample s;
    s.timeMs = timeMs;
    s.utcOffsetSeconds = 3600;
    s.address = address;
    for (int v = 0; v < LiveValueCount; ++v)
        s.counts[v] = seed * 7 + v - (v == BatteryCurrent ? 500 : 0);
    s.statusWord = quint32(seed) & 0x7FF;
    s.chargeStageText = seed % 2 ? QStringLiteral("Float") : QStringLiteral("MPPT");
    s.pvStateText = QStringLiteral("Generating");
    return s;
}

// Compares every field that sampleAt() sets. A failing QCOMPARE returns from this helper only, so
// the caller's loop goes on to the next sample, although the test is already marked failed.
void compareSamples(const LiveSample &a, const LiveSample &b)
{
    QCOMPARE(a.timeMs, b.timeMs);
    QCOMPARE(a.utcOffsetSeconds, b.utcOffsetSeconds);
    QCOMPARE(a.address, b.address);
    for (int v = 0; v < LiveValueCount; ++v)
        QCOMPARE(a.counts[v], b.counts[v]);
    QCOMPARE(a.statusWord, b.statusWord);
    QCOMPARE(a.chargeStageText, b.chargeStageText);
    QCOMPARE(a.pvStateText, b.pvStateText);
}

// Counts the sample rows in the file at path, or returns -1 when the file cannot be opened or the
// count cannot be read. Without SQLITE_OPEN_CREATE, a missing file is not created. When integrity
// is given, it receives the first row of the integrity check, and it stays untouched if that check
// yields no row.
qint64 rowsInFile(const QString &path, QString *integrity = nullptr)
{
    // A connection of its own, beside whatever store has the file open.
    qint64 rows = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // The store's own connection may hold a lock at the moment of reading; waiting up to 5 s
        // keeps that from turning into a count of -1.
        sqlite3_busy_timeout(db, 5000);
        // Runs one statement and passes its first row, if there is one, to take. A failed prepare
        // leaves stmt null, which sqlite3_finalize accepts.
        auto first = [db](const char *sql, auto take) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                take(stmt);
            sqlite3_finalize(stmt);
        };
        if (integrity)
            first("PRAGMA integrity_check", [integrity](sqlite3_stmt *s) {
                *integrity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
            });
        first("SELECT count(*) FROM sample", [&rows](sqlite3_stmt *s) { rows = sqlite3_column_int64(s, 0); });
    }
    // Closed on every path, because sqlite3_open_v2 may hand back a handle even when it fails, and
    // closing a null handle does nothing.
    sqlite3_close(db);
    return rows;
}

} // namespace

void TstHistoryStore::restartKeepsSamplesAndIdentity()
{
    QTemporaryDir dir;
    // The sub directory does not exist yet, so the first open() must create it for the test to go
    // on.
    const QString path = dir.filePath(QStringLiteral("sub/history.sqlite"));
    QVector<LiveSample> written;
    {
        HistoryStore store;
        QVERIFY2(store.open(path), qPrintable(store.errorString()));
        DeviceIdentity id;
        id.address = 3;
        id.model = QStringLiteral("MPPT-40A");
        id.serialNumber = QStringLiteral("SN0042");
        id.version = QStringLiteral("HRV1.2,SFV3.4");
        store.setIdentity(id);
        // Seven readings 1500 ms apart at address 3. written keeps copies to compare the read-back
        // with, field by field and in the same order.
        for (int i = 0; i < 7; ++i) {
            written.append(sampleAt(1700000000000 + i * 1500, 3, i));
            store.append(written.last());
        }
        QCOMPARE(store.pendingSamples(), 7);   // below the batch size: gathered, not written
    }   // destruction commits
    // A second store on the same file sees only what the first one committed, so everything below
    // checks what was on disk when the first store was destroyed.
    HistoryStore store;
    QVERIFY(store.open(path));
    const QVector<LiveSample> read = store.readRange(0, std::numeric_limits<qint64>::max());
    QCOMPARE(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i)
        compareSamples(read.at(i), written.at(i));
    const DeviceIdentity id = store.identityAt(3);
    QCOMPARE(id.serialNumber, QStringLiteral("SN0042"));
    QCOMPARE(id.version, QStringLiteral("HRV1.2,SFV3.4"));
    qint64 first = 0, last = 0;
    // span() must report the times of the first and seventh readings as the earliest and latest.
    QVERIFY(store.span(&first, &last));
    QCOMPARE(first, written.first().timeMs);
    QCOMPARE(last, written.last().timeMs);
}

void TstHistoryStore::batchCommitsAfterCountOrTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    HistoryStore store;
    // A batch ends at 3 readings or when the time limit of 80 runs out, whichever comes first.
    store.setBatchLimits(3, 80);
    QVERIFY(store.open(path));
    store.append(sampleAt(1000, 1, 1));
    store.append(sampleAt(2000, 1, 2));
    QCOMPARE(rowsInFile(path), qint64(0));   // another reader sees only committed batches
    store.append(sampleAt(3000, 1, 3));
    // The third reading fills the batch, so all three are committed inside that append() call.
    QCOMPARE(rowsInFile(path), qint64(3));
    store.append(sampleAt(4000, 1, 4));
    QCOMPARE(rowsInFile(path), qint64(3));
    // The fourth reading sits alone until the time limit commits it. QTRY_COMPARE_WITH_TIMEOUT
    // keeps the event loop running for up to 2 s while it polls, so the time limit can act.
    QTRY_COMPARE_WITH_TIMEOUT(rowsInFile(path), qint64(4), 2000);
    QCOMPARE(store.pendingSamples(), 0);
}

void TstHistoryStore::killedWriterLosesAtMostOneBatch()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    const int batch = 25;
    QProcess writer;
    // The writer program gets the file path and the batch size, and prints the index of each
    // reading it has appended on a line of its own. The last check shows that its readings are
    // 1000 ms apart from a fixed start.
    writer.start(QStringLiteral(HISTORY_WRITER_EXE), {path, QString::number(batch)});
    QVERIFY(writer.waitForStarted());
    qint64 lastAppended = -1;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Kill it at some sample in the middle of a batch, several batches in.
    while (lastAppended < 40 * batch && t.elapsed() < 20000) {
        writer.waitForReadyRead(200);
        out += writer.readAllStandardOutput();
        // Only complete lines count. end is the last newline, start follows the newline before it
        // (or is 0 when there is just one line), and a partly received line after end waits for
        // the next round.
        const int end = out.lastIndexOf('\n');
        if (end > 0) {
            const int start = out.lastIndexOf('\n', end - 1) + 1;
            lastAppended = out.mid(start, end - start).toLongLong();
        }
    }
    ::kill(pid_t(writer.processId()), SIGKILL);
    QVERIFY(writer.waitForFinished());
    out += writer.readAllStandardOutput();
    // Lines printed between the last look and the kill are read here, so lastAppended becomes the
    // writer's final index.
    lastAppended = out.trimmed().split('\n').last().toLongLong();
    // Fails when the 20 s limit ran out before the writer passed 40 batches.
    QVERIFY(lastAppended >= 40 * batch);

    QString integrity;
    const qint64 rows = rowsInFile(path, &integrity);
    QCOMPARE(integrity, QStringLiteral("ok"));
    // Whole batches only, and no more than the one being gathered is missing.
    QCOMPARE(rows % batch, qint64(0));
    // lastAppended is an index, so lastAppended + 1 readings were appended. With 1013 appended and
    // batches of 25, at least 988 rows must be there, and since rows are whole batches that means
    // 1000 or more.
    QVERIFY2(rows >= lastAppended + 1 - batch, qPrintable(QStringLiteral("%1 rows, %2 appended")
                                                               .arg(rows).arg(lastAppended + 1)));
    HistoryStore store;
    QVERIFY(store.open(path));
    const QVector<LiveSample> read = store.readRange(0, std::numeric_limits<qint64>::max());
    QCOMPARE(read.size(), int(rows));
    // The newest stored reading must be the rows-th one the writer made, so the committed batches
    // are the first ones and none was skipped.
    QCOMPARE(read.last().timeMs, 1800000000000 + (rows - 1) * 1000);
}

void TstHistoryStore::readOnlyFileReportedAppendsGoOn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    {
        HistoryStore store;
        QVERIFY(store.open(path));
        store.append(sampleAt(1000, 1, 1));
    }
    // The directory is made read-only as well, so nothing new can be created beside the file
    // either, such as SQLite's journal files.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    // root writes anything: take an ordinary user's rights for the open.
    const bool root = ::geteuid() == 0;
    if (root)
        QVERIFY(::seteuid(65534) == 0);
    HistoryStore store;
    QSignalSpy errors(&store, &HistoryStore::errorOccurred);
    const bool opened = store.open(path);
    if (root)
        QVERIFY(::seteuid(0) == 0);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    QVERIFY(!opened);
    QCOMPARE(errors.count(), 1);
    QVERIFY2(store.errorString().contains(path), qPrintable(store.errorString()));
    // The store is not open, yet appends must be taken without complaint; each one is counted as
    // lost once flush() fails.
    for (int i = 0; i < 100; ++i)
        store.append(sampleAt(2000 + i, 1, i));
    QVERIFY(!store.flush());
    QCOMPARE(store.lostSamples(), qint64(100));
    QCOMPARE(errors.count(), 1);   // reported once, not at every sample
    // The reading written before the rights were taken away is still the only row.
    QCOMPARE(rowsInFile(path), qint64(1));
}

void TstHistoryStore::fullDiskReportedThenRecovered()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    HistoryStore store;
    store.setBatchLimits(100, 50);
    QVERIFY(store.open(path));
    QSignalSpy errors(&store, &HistoryStore::errorOccurred);
    QSignalSpy recovered(&store, &HistoryStore::writeRecovered);
    // A file that may not grow is what a full disk looks like to SQLite.
    bool ok = false;
    // max_page_count belongs to a single SQLite connection, so it must be set through the store's
    // own connection and not through rowsInFile(). Setting it to the current page count returns
    // that count as the new limit, and from then on any write that needs a new page fails with
    // SQLITE_FULL.
    const qint64 pages = store.queryInteger(QStringLiteral("PRAGMA page_count"), &ok);
    QVERIFY(ok);
    QVERIFY(store.queryInteger(QStringLiteral("PRAGMA max_page_count=%1").arg(pages), &ok) == pages && ok);
    for (int i = 0; i < 1000; ++i)
        store.append(sampleAt(1000 + i * 1000, 1, i));
    QVERIFY(!store.flush());
    QVERIFY(store.writeFailing());
    QCOMPARE(errors.count(), 1);
    // The failure is reported once, with a message the test expects to contain the word full.
    QVERIFY2(errors.at(0).at(0).toString().contains(QLatin1String("full")),
             qPrintable(errors.at(0).at(0).toString()));
    QCOMPARE(store.pendingSamples(), 1000);   // kept for the next try
    // Lifting the limit lets the store's next try succeed without any further call from the test.
    QVERIFY(store.queryInteger(QStringLiteral("PRAGMA max_page_count=1000000"), &ok) == 1000000 && ok);
    QTRY_COMPARE_WITH_TIMEOUT(recovered.count(), 1, 3000);   // the retry timer writes them
    QCOMPARE(store.countRange(0, std::numeric_limits<qint64>::max()), qint64(1000));
    QCOMPARE(store.lostSamples(), qint64(0));
}

// A file system of its own that fills up while readings keep coming: past
// the bound the oldest held are dropped, counted and said once; once space
// is freed the rest is written and the file is sound.
void TstHistoryStore::fileSystemFullPastTheBound()
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // Room for the bound's readings once the filler is gone.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=16m") != 0)
        QSKIP("cannot mount a tmpfs here (needs root)");
    // Unmounts on every way out of the function after a successful mount, failed checks included;
    // MNT_DETACH lets the unmount go ahead even while a file there is still open. Being declared
    // after dir, it is destroyed before dir, so QTemporaryDir then removes the plain directory
    // underneath.
    struct Unmount
    {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    const QString fillerPath = dir.filePath(QStringLiteral("filler"));
    constexpr int Max = HistoryStore::MaxPendingSamples;
    // Reading n always gets time T0 + n * 1000, so a stored row's time tells which reading it was.
    constexpr qint64 T0 = 1700000000000;
    qint64 expectedRows = -1;
    {
        HistoryStore store;
        store.setBatchLimits(50, 60000);
        QVERIFY(store.open(path));
        QSignalSpy errors(&store, &HistoryStore::errorOccurred);
        QSignalSpy recovered(&store, &HistoryStore::writeRecovered);
        {
            QFile filler(fillerPath);
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray chunk(4096, 'x');
            // Writes 4 KiB chunks until a write or flush comes up short, which leaves the 16 MiB
            // tmpfs with no free space. The file closes at the end of the block.
            while (filler.write(chunk) == chunk.size() && filler.flush()) {
            }
        }
        // Batches go in until the file cannot grow.
        qint64 appended = 0;
        // The cap of 100000 ends the loop if the store never reports that writes are failing.
        while (!store.writeFailing() && appended < 100000) {
            store.append(sampleAt(T0 + appended * 1000, 1, appended));
            ++appended;
        }
        QVERIFY(store.writeFailing());
        // Readings that are not pending were committed before the disk filled. For example, with
        // 1234 appended and 34 pending, written is 1200.
        const qint64 written = appended - store.pendingSamples();
        const int beforeBound = errors.count();
        QCOMPARE(beforeBound, 1);   // the disk is full
        const qint64 extra = 300;
        // Appending up to total hands the store Max + extra readings since the failure, so exactly
        // extra of them, the oldest, must be dropped.
        const qint64 total = written + Max + extra;
        for (; appended < total; ++appended)
            store.append(sampleAt(T0 + appended * 1000, 1, appended));
        QCOMPARE(store.pendingSamples(), Max);
        QCOMPARE(store.lostSamples(), extra);
        QCOMPARE(errors.count(), 2);   // the drops are said once
        QVERIFY2(errors.last().at(0).toString().contains(QStringLiteral("%1 readings wait").arg(Max)),
                 qPrintable(errors.last().at(0).toString()));

        QVERIFY(QFile::remove(fillerPath));
        // Removing the filler frees space, and an explicit flush() writes the held readings at
        // once instead of waiting for a retry.
        QVERIFY(store.flush());
        QCOMPARE(recovered.count(), 1);
        // writeRecovered carries how many readings were lost, here the 300 dropped ones.
        QCOMPARE(recovered.at(0).at(0).toLongLong(), extra);
        expectedRows = written + Max;
        QCOMPARE(store.countRange(0, std::numeric_limits<qint64>::max()), expectedRows);
        // What went is the oldest of the held ones, and nothing else.
        const QVector<LiveSample> rows = store.readRange(0, std::numeric_limits<qint64>::max());
        for (int i = 0; i < rows.size(); ++i) {
            // Rows before written are readings 0 to written - 1; after them the 300 dropped
            // readings are skipped. With written 1200, row 1200 is reading 1500, at T0 + 1500000.
            const qint64 index = i < written ? i : i + extra;
            QCOMPARE(rows.at(i).timeMs, T0 + index * 1000);
        }
        QCOMPARE(store.queryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    QString integrity;
    // The store is closed by now, and a separate connection must see the same rows and a sound
    // file.
    QCOMPARE(rowsInFile(path, &integrity), expectedRows);   // as another program reads it
    QCOMPARE(integrity, QStringLiteral("ok"));
}

void TstHistoryStore::rangeByTimeAndAddressAndPrune()
{
    QTemporaryDir dir;
    HistoryStore store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("h.sqlite"))));
    for (int i = 0; i < 20; ++i)
        store.append(sampleAt(10000 + i * 1000, 1 + i % 2, i));
    QVERIFY(store.flush());
    QCOMPARE(store.readRange(12000, 15000).size(), 4);                    // both ends included
    const QVector<LiveSample> second = store.readRange(0, 100000, 2);
    QCOMPARE(second.size(), 10);
    for (const LiveSample &s : second)
        QCOMPARE(s.address, 2);
    QCOMPARE(store.countRange(0, 100000, 1), qint64(10));
    // Alarms: one cleared before the bound goes; one cleared after and one
    // still raised, however old, stay.
    QVERIFY(store.logAlarmRaised(QStringLiteral("old"), 1, 1000, 11.0));
    QVERIFY(store.logAlarmCleared(QStringLiteral("old"), 1, 2000));
    QVERIFY(store.logAlarmRaised(QStringLiteral("late"), 1, 3000, 11.0));
    QVERIFY(store.logAlarmCleared(QStringLiteral("late"), 1, 16000));
    QVERIFY(store.logAlarmRaised(QStringLiteral("raised"), 2, 1000, 11.0));
    // Readings before 15000 are removed: those at 10000 to 14000, five in all. The count returned
    // covers readings only, since the removed old alarm is not included in it.
    QCOMPARE(store.prune(15000), qint64(5));
    QCOMPARE(store.readRange(0, 100000).first().timeMs, qint64(15000));
    QVector<HistoryStore::AlarmRecord> alarms;
    QVERIFY(store.alarmRecords(10, &alarms));
    QStringList rulesKept;
    for (const HistoryStore::AlarmRecord &a : qAsConst(alarms))
        rulesKept << a.rule;
    rulesKept.sort();
    // Sorted before comparing because the test does not fix the order in which alarmRecords()
    // returns records.
    QCOMPARE(rulesKept, (QStringList{QStringLiteral("late"), QStringLiteral("raised")}));

    // Retention counts days back from now; everything older goes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    store.append(sampleAt(now - 10 * 86400000LL, 1, 1));
    store.append(sampleAt(now - 4 * 86400000LL, 1, 2));
    QVERIFY(store.flush());
    // setRetentionDays() must prune at once, because nothing else runs before the read. The twenty
    // readings with times just after the epoch are also older than five days, which is why only
    // one reading remains.
    store.setRetentionDays(5);
    const QVector<LiveSample> kept = store.readRange(0, now);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().timeMs, now - 4 * 86400000LL);
}

void TstHistoryStore::schemaVersion()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    {
        HistoryStore store;
        QVERIFY(store.open(path));
        QCOMPARE(store.queryInteger(QStringLiteral("PRAGMA user_version")), qint64(HistoryStore::SchemaVersion));
        QCOMPARE(store.queryText(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        // Stamping the file with 99 makes it look like a later schema, as long as SchemaVersion
        // stays below 99.
        QVERIFY(store.execute(QStringLiteral("PRAGMA user_version=99")));
    }
    HistoryStore store;
    QVERIFY(!store.open(path));   // a newer program's file is left alone
    QVERIFY2(store.errorString().contains(QLatin1String("newer")), qPrintable(store.errorString()));
}

void TstHistoryStore::recordConfig()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Record]\nEnabled=true\ndatabase=/data/h.sqlite\nretention_days=30\nenergy_max_gap=2.5\n");
    f.close();
    RecordConfig c = readRecordConfig(ConfigFile(path));
    QVERIFY(c.enabled);
    QCOMPARE(c.database, QStringLiteral("/data/h.sqlite"));
    QCOMPARE(c.retentionDays, 30);
    QCOMPARE(c.energyMaxGapSeconds, 2.5);
    QVERIFY(c.fault.isEmpty());
    c = readRecordConfig(ConfigFile(dir.filePath(QStringLiteral("missing.ini"))));
    QVERIFY(!c.enabled);   // off unless asked, for the window
    QCOMPARE(c.energyMaxGapSeconds, RecordConfig::DefaultEnergyMaxGapSeconds);
    // The second argument sets what enabled becomes when the file says nothing about it.
    QVERIFY(readRecordConfig(ConfigFile(dir.filePath(QStringLiteral("missing.ini"))), true).enabled);
}

// QTEST_GUILESS_MAIN gives the tests a QCoreApplication, so timers and signals work without a
// display. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstHistoryStore)
#include "tst_history_store.moc"
