// Energy counted from the readings, three figures:
// - what the integration adds to each recorded reading (EnergyBook::add), in
//   ns, against 1 us;
// - a file of the previous schema holding a year of readings, one every
//   BENCH_YIELD_PERIOD_S seconds (1 by default: 31.5 million rows), brought
//   to the current one on open: its days counted again from every reading,
//   against 15 s;
// - the History tab's Day, Month and Year views on three years of days
//   (the day rows written directly), from the button's click to its first
//   paint, against 300 ms each.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include "bench_support.h"
#include "day_energy.h"
#include "history_store.h"
#include "mainwindow.h"
#include "yield_view.h"

namespace {

constexpr double TargetMs = 300.0;
constexpr double MigrationTargetS = 15.0;
constexpr double IntegrationTargetNs = 1000.0;
constexpr int Days = 365;
constexpr int ViewYears = 3;
constexpr int Runs = 5;

// Returns the env value in ms if it parses and is positive, else 1000; e.g. unset or 0 gives 1000,
// 60 gives 60000.
qint64 periodMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("BENCH_YIELD_PERIOD_S", &ok);
    return (ok && seconds > 0 ? seconds : 1) * 1000;
}

// Samples straight into the table (appending 31 million readings one by one
// would take longer than the measurement is worth), the file set back to the
// previous schema, then opened: returns the seconds the open took.
double writeYear(const QString &path, qint64 endMs, qint64 *rows)
{
    // 365 × 86400 × 1000 / period: 31,536,000 rows at 1 s, 525,600 at 60 s.
    const qint64 period = periodMs();
    *rows = qint64(Days) * 86400 * 1000 / period;
    // The last row lands at `start + (rows-1) × period`, one period before `endMs`.
    const qint64 start = endMs - *rows * period;
    {
        HistoryStore store;
        if (!store.open(path))
            return -1;
        // One reading through the store's own path, one period before the generated rows, so the
        // rows the bulk insert needs exist.
        LiveSample first;
        first.timeMs = start - period;
        first.address = 1;
        first.chargeStageText = QStringLiteral("MPPT");
        first.pvStateText = QStringLiteral("Generating");
        store.append(first);   // the device and label rows
        store.flush();
        // Durability off and one transaction make the tens of millions of inserts affordable.
        store.execute(QStringLiteral("PRAGMA synchronous=OFF"));
        store.execute(QStringLiteral("BEGIN"));
        // The recursive CTE yields i = 0 … rows-1 and each row is timed `start + i × period`; `&&`
        // stops at the first failing step, so the drop and the version change only follow a
        // committed insert.
        const bool ok = store.execute(QStringLiteral(
            "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i < %1) "
            "INSERT INTO sample SELECT %2 + i * %3, 1, 3600, 1500 + i % 7, (i / 20) % 1000,"
            " (i / 20) % 3000, 1250 + i % 150, (i / 20) % 1000 - 120, 18 + i % 5, 60 + i % 40,"
            " 1250 + i % 150, 120 + i % 11, 150 + i % 30, 30 + i % 4, 1234 + i / 5000, 1100 + i / 6000,"
            " 1000 + i / 2000, 500 + i / 4000, 0, 1, 1 FROM c")
                                   .arg(*rows - 1).arg(start).arg(period))
                        && store.execute(QStringLiteral("COMMIT"))
                        && store.execute(QStringLiteral("DROP TABLE day_energy"))
                        && store.execute(QStringLiteral("PRAGMA user_version=3"));
        // Folds the write-ahead log into the file before the timed open.
        store.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (!ok)
            return -1;
    }
    // Only the second open is timed: it finds the previous schema and counts the days again.
    QElapsedTimer clock;
    clock.start();
    HistoryStore store;
    if (!store.open(path))
        return -1;
    const double seconds = clock.nsecsElapsed() / 1e9;
    *rows = store.queryInteger(QStringLiteral("SELECT sum(samples) FROM day_energy"));
    return seconds;
}

// Three years of days for address 1, written directly.
bool writeDays(const QString &path)
{
    HistoryStore store;
    if (!store.open(path))
        return false;
    QVector<DayEnergyDelta> days;
    const QDate today = QDate::currentDate();
    // Three years back through today inclusive, one row a day.
    for (QDate d = today.addYears(-ViewYears); d <= today; d = d.addDays(1)) {
        DayEnergyDelta day;
        day.address = 1;
        day.day = d.toJulianDay();
        day.generatedWh = 1500 + d.dayOfYear() * 7;
        day.consumedWh = 900 + d.day() * 11;
        // The 13th of every month gets 40000 s of coverage, every other day 86400.
        day.coverageS = d.day() == 13 ? 40000 : 86400;
        day.lowestVoltage = 1210 + d.day();
        day.highestVoltage = 1390 + d.day();
        day.samples = 86400;
        days.append(day);
    }
    QString why;
    // `&&` skips the commit if writing the days fails.
    return store.execute(QStringLiteral("BEGIN")) && DayEnergy::write(store.handle(), days, &why)
           && store.execute(QStringLiteral("COMMIT"));
}

// ns of EnergyBook::add per reading, over a day of one-second readings.
double integrationNs()
{
    QVector<LiveSample> samples(86400);
    // A day from local midnight, one reading a second, so every reading falls in the same day.
    const qint64 start = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
    for (int i = 0; i < samples.size(); ++i) {
        LiveSample &s = samples[i];
        s.address = 1;
        s.timeMs = start + i * 1000LL;
        // PV power steps once a minute through 0 … 3999.
        s.counts[PvPower] = (i / 60) % 4000;
        s.counts[LoadPower] = 500 + i % 13;
        s.counts[BatteryVoltage] = 1250 + i % 150;
    }
    QVector<double> ns;
    for (int run = 0; run < Runs; ++run) {
        EnergyBook book;
        QElapsedTimer clock;
        clock.start();
        for (const LiveSample &s : qAsConst(samples))
            book.add(s);
        ns.append(double(clock.nsecsElapsed()) / samples.size());
        // One day's readings must leave exactly one pending day; otherwise -1, which fails the `ns
        // >= 0` check in `main`.
        if (book.pending().size() != 1)
            return -1;
    }
    return median(ns);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    reportNote(machineDescription());
    // A temporary directory under the working directory, made current so the relative `config.ini`
    // and `days.sqlite` resolve inside it; the old one is restored at the end.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-yield-XXXXXX"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    qint64 rows = 0;
    const double buildSeconds = writeYear(dir.filePath(QStringLiteral("history.sqlite")),
                                          QDateTime::currentMSecsSinceEpoch(), &rows);
    if (buildSeconds < 0) {
        reportNote(QStringLiteral("writing the recorded year failed"));
        return 1;
    }
    if (!writeDays(dir.filePath(QStringLiteral("days.sqlite")))) {
        reportNote(QStringLiteral("writing the days failed"));
        return 1;
    }
    QFile config(QStringLiteral("config.ini"));
    config.open(QIODevice::WriteOnly);
    // Points the window's recording at the three years of days rather than the migrated year.
    config.write("[record]\nenabled=true\ndatabase=days.sqlite\n");
    config.close();

    const double ns = integrationNs();
    reportResult(QStringLiteral("Energy integration per recorded reading"), ns, QStringLiteral("ns"),
                 QStringLiteral("target <= %1 ns").arg(IntegrationTargetNs), ns / IntegrationTargetNs,
                 ns >= 0 && ns <= IntegrationTargetNs);
    reportResult(QStringLiteral("History file of a year of readings brought to the new schema"), buildSeconds,
                 QStringLiteral("s"), QStringLiteral("target <= %1 s").arg(MigrationTargetS),
                 buildSeconds / MigrationTargetS, buildSeconds <= MigrationTargetS);
    reportNote(QStringLiteral("%1 readings over %2 days counted again").arg(rows).arg(Days));

    // Indexed by `int(by)`, so the names follow the enum's order.
    const char *const names[] = {"Day", "Month", "Year"};
    for (EnergyGrouping by : {EnergyGrouping::Day, EnergyGrouping::Month, EnergyGrouping::Year}) {
        QVector<double> wall, cpu;
        int periods = 0;
        for (int i = 0; i < Runs; ++i) {
            // A new window each run; the refresh timer is stopped so no poll adds work to the
            // timing.
            MainWindow w;
            w.core.refreshTimer.stop();
            w.show();
            QApplication::processEvents();
            auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
            auto *view = w.findChild<YieldView *>();
            // Index 2 is taken as the History tab; its first processing happens before the clock
            // starts.
            tabs->setCurrentIndex(2);
            QApplication::processEvents();
            const double cpuStart = cpuSeconds();
            QElapsedTimer clock;
            clock.start();
            // One event pass after the click is timed, covering the regrouping and its first
            // paint.
            view->groupingButton(by)->click();
            QApplication::processEvents();
            wall.append(clock.nsecsElapsed() / 1e6);
            cpu.append((cpuSeconds() - cpuStart) * 1000.0);
            periods = view->periods().size();
        }
        const double ms = median(wall);
        reportNote(QStringLiteral("%1 view on %2 years of days: %3 periods; CPU %4 ms")
                       .arg(QLatin1String(names[int(by)])).arg(ViewYears).arg(periods).arg(median(cpu), 0, 'f', 1));
        reportResult(QStringLiteral("History tab, %1 view on three years").arg(QLatin1String(names[int(by)])), ms,
                     QStringLiteral("ms"), QStringLiteral("target <= %1 ms").arg(TargetMs), ms / TargetMs,
                     ms <= TargetMs && periods > 0);
    }
    QDir::setCurrent(previous);
    return 0;
}
