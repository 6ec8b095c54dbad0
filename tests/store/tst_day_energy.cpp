// Energy from the power readings, as the store keeps it per local day: the
// rules of the chain, a recorded month in any batching, daylight-saving days
// (run in Europe/Berlin), months and years as sums of their days, and an
// older file counted again on open with the figures of a fresh recording.
#include <QTemporaryDir>
#include <QtTest>

#include "day_energy.h"
#include "history_store.h"
#include "yield_month.h"

namespace {

const QDate FirstDay(2025, 12, 15);   // the month runs into the next year

QStringList rowsOf(const QVector<EnergyPeriod> &periods)
{
    QStringList rows;
    for (const EnergyPeriod &p : periods)
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(p.period)
                    .arg(p.generatedKwh(), 0, 'f', 3)
                    .arg(p.consumedKwh(), 0, 'f', 3)
                    .arg(p.coverage() * 100, 0, 'f', 1)
                    .arg(p.lowestV, 0, 'f', 2)
                    .arg(p.highestV, 0, 'f', 2);
    return rows;
}

// Every column of the day table, for comparing two files.
QStringList dayTable(HistoryStore &store)
{
    // Reads the row count, then each row by OFFSET in address and day order, so two files compare
    // line for line. Energies are printed to six places and coverage to three.
    QStringList rows;
    const qint64 n = store.queryInteger(QStringLiteral("SELECT count(*) FROM day_energy"));
    for (qint64 i = 0; i < n; ++i)
        rows << store.queryText(QStringLiteral(
                    "SELECT address || ' ' || day || ' ' || printf('%.6f %.6f %.3f', generated_wh, consumed_wh,"
                    " coverage_s) || ' ' || min_v || ' ' || max_v || ' ' || first_generated_total || ' ' ||"
                    " last_consumed_total || ' ' || samples FROM day_energy ORDER BY address, day LIMIT 1 OFFSET %1")
                                    .arg(i));
    return rows;
}

// Power counts are tenths of a watt (360 W becomes 3600), battery voltage is a fixed 1300 counts,
// and the address defaults to 1.
LiveSample reading(qint64 timeMs, double pvW, double loadW, int address = 1)
{
    LiveSample s;
    s.address = address;
    s.timeMs = timeMs;
    s.counts[PvPower] = qRound64(pvW * 10);
    s.counts[LoadPower] = qRound64(loadW * 10);
    s.counts[BatteryVoltage] = 1300;
    return s;
}

// Sums the book's pending per-day deltas, those not yet written anywhere.
double sumWh(const EnergyBook &book, bool generated)
{
    double wh = 0;
    for (const DayEnergyDelta &d : book.pending())
        wh += generated ? d.generatedWh : d.consumedWh;
    return wh;
}

} // namespace

class tst_day_energy : public QObject
{
    Q_OBJECT

private slots:
    void chainRules_data();
    void chainRules();
    void recordedMonth_data();
    void recordedMonth();
    void daylightSavingDays_data();
    void daylightSavingDays();
    void intervalAcrossMidnightIsSplit();
    void monthsAndYearsAreSumsOfDays();
    void olderFileCountedAgain();
};

// Readings "seconds:pvW" (or "break") and what they count.
void tst_day_energy::chainRules_data()
{
    // Each reading is seconds after local noon with its PV watts; load is set to half of that.
    QTest::addColumn<QStringList>("readings");
    QTest::addColumn<double>("generatedWh");
    QTest::addColumn<double>("coverageS");
    // 360 W over 60 s is 360 × 60 / 3600 = 6 Wh.
    QTest::newRow("constant 360 W for a minute") << QStringList{"0:360", "30:360", "60:360"} << 6.0 << 60.0;
    // Going from 0 to 120 W over 60 s averages 60 W, which is 1 Wh.
    QTest::newRow("a ramp is a trapezoid") << QStringList{"0:0", "60:120"} << 1.0 << 60.0;
    // An interval of exactly 60 s is still counted: 3600 W for 60 s is 60 Wh.
    QTest::newRow("the longest gap still counts") << QStringList{"0:3600", "60:3600"} << 60.0 << 60.0;
    // The step from 30 to 91 s is 61 s and adds nothing, so only 0–30 and 91–121 count: 30 + 30
    // Wh.
    QTest::newRow("a longer gap counts nothing")
        << QStringList{"0:3600", "30:3600", "91:3600", "121:3600"} << 60.0 << 60.0;
    // The step back from 1030 to 400 adds nothing; 1000–1030 and 400–430 give 30 s each.
    QTest::newRow("clock stepped back")
        << QStringList{"1000:3600", "1030:3600", "400:3600", "430:3600"} << 60.0 << 60.0;
    // A repeated time adds a zero-length interval, which leaves the total at 60 Wh.
    QTest::newRow("same time twice") << QStringList{"0:3600", "30:3600", "30:3600", "60:3600"} << 60.0 << 60.0;
    // The 25 kW reading is skipped and 0–40 s is counted at 3600 W: 40 Wh over 40 s.
    QTest::newRow("a spike is passed over")
        << QStringList{"0:3600", "20:25000", "40:3600"} << 40.0 << 40.0;
    // 20 kW over 36 s is 20000 × 36 / 3600 = 200 Wh.
    QTest::newRow("20 kW is credible") << QStringList{"0:20000", "36:20000"} << 200.0 << 36.0;
    // The break drops the 30–40 s step: 0–30 gives 30 Wh and 40–50 gives 10 Wh.
    QTest::newRow("link lost") << QStringList{"0:3600", "30:3600", "break", "40:3600", "50:3600"} << 40.0 << 40.0;
}

void tst_day_energy::chainRules()
{
    QFETCH(QStringList, readings);
    QFETCH(double, generatedWh);
    QFETCH(double, coverageS);
    EnergyBook book;
    const qint64 noon = QDateTime(QDate(2026, 6, 10), QTime(12, 0)).toMSecsSinceEpoch();
    for (const QString &r : readings) {
        if (r == QLatin1String("break")) {
            book.breakChain(1);
            continue;
        }
        const QStringList f = r.split(QLatin1Char(':'));
        book.add(reading(noon + f[0].toLongLong() * 1000, f[1].toDouble(), f[1].toDouble() / 2));
    }
    // Every row stays within one local day, so the book holds a single day's delta.
    QCOMPARE(book.pending().size(), 1);
    // Compared in rounded mWh to avoid floating-point noise. Consumed is expected at half, since
    // load was half the PV.
    QCOMPARE(qRound64(sumWh(book, true) * 1000), qRound64(generatedWh * 1000));
    QCOMPARE(qRound64(sumWh(book, false) * 1000), qRound64(generatedWh * 500));
    QCOMPARE(book.pending().first().coverageS, coverageS);
}

void tst_day_energy::recordedMonth_data()
{
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("reopenAt");   // a restart before this reading (0: none)
    QTest::newRow("ten samples a batch") << 10 << 0;
    QTest::newRow("batches of 777") << 777 << 0;
    // ones counts address-1 readings from 1. With 1440 a day and 180 missing from day 5, the days
    // before day 8 hold 8 × 1440 − 180, and reading 121 of day 8 is its 02:00 reading.
    QTest::newRow("batches as large as are held") << HistoryStore::MaxPendingSamples << 0;
    // Day 5 lacks three hours of readings.
    QTest::newRow("restart at 02:00 of day 8") << 500 << 8 * 1440 - 180 + 121;
}

void tst_day_energy::recordedMonth()
{
    QFETCH(int, batch);
    QFETCH(int, reopenAt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.sqlite"));
    // Held by pointer so a restart can be played: the assignment destroys the old store before the
    // new one opens the same file.
    auto store = std::make_unique<HistoryStore>();
    QVERIFY(store->open(path));
    store->setBatchLimits(batch, 60000);
    QVector<double> lifetime;
    // Connects to whichever store is current, collecting address 1's lifetime consumed total at
    // each commit.
    auto watch = [&] {
        connect(store.get(), &HistoryStore::energyCommitted, this, [&](const EnergyTotals &t) {
            if (t.address == 1)
                lifetime << t.consumedWh;
        });
    };
    watch();
    QVector<LiveSample> samples = YieldMonth::samples(FirstDay);
    int ones = 0;
    for (const LiveSample &s : samples) {
        if (s.address == 1 && ++ones == reopenAt) {
            store = std::make_unique<HistoryStore>();
            QVERIFY(store->open(path));
            store->setBatchLimits(batch, 60000);
            watch();
        }
        store->append(s);
    }
    QVERIFY(store->flush());

    QStringList expected = YieldMonth::expectedRows(FirstDay, false);
    if (reopenAt) {
        // The interval across the restart is not counted: a minute of load at night.
        QCOMPARE(expected[8], QStringLiteral("2025-12-23 3.360 1.200 100.0 12.58 13.58"));
        // One lost minute of night load takes consumed from 1.200 to 1.199 kWh and coverage from
        // 100.0 to 99.9 %.
        expected[8] = QStringLiteral("2025-12-23 3.360 1.199 99.9 12.58 13.58");
    }
    const QDate last = FirstDay.addDays(YieldMonth::Days - 1);
    // The asked range runs five days past both ends, yet only recorded days come back.
    QCOMPARE(rowsOf(DayEnergy::read(*store, EnergyGrouping::Day, FirstDay.addDays(-5), last.addDays(5), 1)),
             expected);
    // The second controller's noons, apart from the first's.
    QCOMPARE(rowsOf(DayEnergy::read(*store, EnergyGrouping::Day, FirstDay, last, 2)),
             QStringList({"2025-12-15 0.167 0.000 0.7 25.00 25.00", "2025-12-16 0.167 0.000 0.7 25.00 25.00",
                          "2025-12-17 0.167 0.000 0.7 25.00 25.00"}));
    // Address -1 means every controller: on the first day, one row from each of the two.
    QCOMPARE(DayEnergy::read(*store, EnergyGrouping::Day, FirstDay, FirstDay, -1).size(), 2);
    // The lifetime figure only ever grew, a restart included, and ends at the sum.
    QVERIFY(!lifetime.isEmpty());
    QVERIFY(std::is_sorted(lifetime.cbegin(), lifetime.cend()));
    double sum = 0;
    for (const EnergyPeriod &p : DayEnergy::read(*store, EnergyGrouping::Day, FirstDay, last, 1))
        sum += p.consumedWh;
    // Compared exactly, so the committed lifetime figure has no rounding drift against the day
    // rows.
    QCOMPARE(lifetime.last(), sum);
}

// Europe/Berlin: 2026-03-29 has 23 hours, 2026-10-25 has 25.
void tst_day_energy::daylightSavingDays_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("hours");
    QTest::newRow("spring") << QDate(2026, 3, 29) << 23;
    QTest::newRow("autumn") << QDate(2026, 10, 25) << 25;
    QTest::newRow("an ordinary day") << QDate(2026, 6, 1) << 24;
}

void tst_day_energy::daylightSavingDays()
{
    QFETCH(QDate, day);
    QFETCH(int, hours);
    QTemporaryDir dir;
    HistoryStore store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("h.sqlite"))));
    // 1 kW a minute apart from the day before's 23:00 to the day after's 01:00.
    const qint64 from = QDateTime(day.addDays(-1), QTime(23, 0)).toMSecsSinceEpoch();
    const qint64 to = QDateTime(day.addDays(1), QTime(1, 0)).toMSecsSinceEpoch();
    // One reading a minute, both ends included, so every interval is exactly 60 s and counted.
    for (qint64 t = from; t <= to; t += 60000)
        store.append(reading(t, 1000, 0));
    QVERIFY(store.flush());
    const QVector<EnergyPeriod> days = DayEnergy::read(store, EnergyGrouping::Day, day.addDays(-1), day.addDays(1), 1);
    QCOMPARE(days.size(), 3);
    QCOMPARE(days[1].period, day.toString(Qt::ISODate));
    // periodS is the length of the local day, for example 23 × 3600 = 82800 s in spring.
    QCOMPARE(days[1].periodS, hours * 3600.0);
    QCOMPARE(days[1].coverageS, hours * 3600.0);
    QCOMPARE(days[1].coverage(), 1.0);
    // 1 kW for 23 hours is 23000 Wh, which is 23,000,000 mWh, matching hours × 1000000.
    QCOMPARE(qRound64(days[1].generatedWh * 1000), qint64(hours) * 1000000);
    QCOMPARE(qRound64(days[0].generatedWh), qint64(1000));   // its last hour
    QCOMPARE(qRound64(days[2].generatedWh), qint64(1000));   // its first hour
}

void tst_day_energy::intervalAcrossMidnightIsSplit()
{
    EnergyBook book;
    // startOfDay gives local midnight in the zone the test runs in.
    const qint64 midnight = QDate(2026, 3, 1).startOfDay().toMSecsSinceEpoch();
    // 3600 W over 60 s is 60 Wh, split by time: 15 s gives 15 Wh to February 28 and 45 s gives 45
    // Wh to March 1.
    book.add(reading(midnight - 15000, 3600, 0));
    book.add(reading(midnight + 45000, 3600, 0));
    const QVector<DayEnergyDelta> days = book.pending();
    QCOMPARE(days.size(), 2);
    // Days are keyed by Julian day number.
    QCOMPARE(days[0].day, QDate(2026, 2, 28).toJulianDay());
    QCOMPARE(qRound64(days[0].generatedWh * 1000), qint64(15000));
    QCOMPARE(qRound64(days[1].generatedWh * 1000), qint64(45000));
    QCOMPARE(days[0].coverageS, 15.0);
    QCOMPARE(days[1].coverageS, 45.0);
}

void tst_day_energy::monthsAndYearsAreSumsOfDays()
{
    QTemporaryDir dir;
    HistoryStore store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("h.sqlite"))));
    store.setBatchLimits(5000, 60000);
    for (const LiveSample &s : YieldMonth::samples(FirstDay))
        store.append(s);
    QVERIFY(store.flush());
    const QDate from(2025, 1, 1), to(2026, 12, 31);
    const QVector<EnergyPeriod> days = DayEnergy::read(store, EnergyGrouping::Day, from, to, -1);
    for (EnergyGrouping by : {EnergyGrouping::Month, EnergyGrouping::Year}) {
        // Prefix lengths of the ISO day: "2025-12" for a month and "2025" for a year.
        const int length = by == EnergyGrouping::Month ? 7 : 4;
        QMap<QString, EnergyPeriod> summed;   // "period address" -> sums of the days
        for (const EnergyPeriod &d : days) {
            // Keyed by period prefix and address, matching the month or year rows read below.
            EnergyPeriod &p = summed[d.period.left(length) + QString::number(d.address)];
            p.generatedWh += d.generatedWh;
            p.consumedWh += d.consumedWh;
            p.coverageS += d.coverageS;
            p.samples += d.samples;
        }
        const QVector<EnergyPeriod> periods = DayEnergy::read(store, by, from, to, -1);
        QCOMPARE(periods.size(), summed.size());
        // The recording spans December 2025 and January 2026 for the first controller and only
        // December for the second.
        QCOMPARE(periods.size(), 3);   // two of the first controller, one of the second
        for (const EnergyPeriod &p : periods) {
            const EnergyPeriod &s = summed[p.period + QString::number(p.address)];
            QCOMPARE(p.generatedWh, s.generatedWh);
            QCOMPARE(p.consumedWh, s.consumedWh);
            QCOMPARE(p.coverageS, s.coverageS);
            QCOMPARE(p.samples, s.samples);
        }
    }
    // December has 31 days, of which 17 were recorded by the first controller.
    const QVector<EnergyPeriod> december =
        DayEnergy::read(store, EnergyGrouping::Month, QDate(2025, 12, 1), QDate(2025, 12, 31), 1);
    QCOMPARE(december.size(), 1);
    // periodS is the full calendar month, not only the recorded days.
    QCOMPARE(december[0].periodS, 31 * 86400.0);
    QCOMPARE(december[0].lowestV, 11.0);
}

// A file of the previous schema: its days are counted again from its readings.
void tst_day_energy::olderFileCountedAgain()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    const QString old = dir.filePath(QStringLiteral("old.sqlite"));
    const QVector<LiveSample> samples = YieldMonth::samples(FirstDay);
    QStringList freshTable;
    // The same recording is written twice. The second copy is then turned into a schema 3 file:
    // day_energy dropped, a day_yield table created, and user_version set to 3.
    for (const QString &path : {fresh, old}) {
        HistoryStore store;
        QSignalSpy said(&store, &HistoryStore::migrationProgress);
        QVERIFY(store.open(path));
        QCOMPARE(said.size(), 0);   // a new file has nothing to count again
        store.setBatchLimits(333, 60000);
        for (const LiveSample &s : samples)
            store.append(s);
        QVERIFY(store.flush());
        if (path == fresh)
            freshTable = dayTable(store);
        else
            QVERIFY(store.execute(QStringLiteral(
                "DROP TABLE day_energy; CREATE TABLE day_yield(address INTEGER NOT NULL, day INTEGER NOT NULL,"
                " PRIMARY KEY(address, day)) WITHOUT ROWID; PRAGMA user_version=3")));
    }
    // 27 days of the first controller (17 in December, 10 in January) and 3 of the second.
    QCOMPARE(freshTable.size(), 27 + 3);

    HistoryStore store;
    QVector<int> progress;
    connect(&store, &HistoryStore::migrationProgress, this, [&](int percent) { progress << percent; });
    QVERIFY2(store.open(old), qPrintable(store.errorString()));
    // Opening the older file raises it to the current schema.
    QCOMPARE(store.queryInteger(QStringLiteral("PRAGMA user_version")), qint64(HistoryStore::SchemaVersion));
    // The days recounted from the kept readings match the fresh file in every column.
    QCOMPARE(dayTable(store), freshTable);
    QVERIFY(!store.queryText(QStringLiteral("SELECT name FROM sqlite_master WHERE name='day_yield'")).size());
    // No reading is lost: every appended sample is still in the file.
    QCOMPARE(store.countRange(0, std::numeric_limits<qint64>::max()), qint64(samples.size()));
    // Progress runs from 0 to 100 without going back, with at least the two ends reported.
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.first(), 0);
    QCOMPARE(progress.last(), 100);
    QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
    // Opening again counts nothing again.
    store.close();
    progress.clear();
    QVERIFY(store.open(old));
    // Once migrated, the file reports no progress on a later open.
    QVERIFY(progress.isEmpty());
    QCOMPARE(dayTable(store), freshTable);
}

QTEST_GUILESS_MAIN(tst_day_energy)
#include "tst_day_energy.moc"
