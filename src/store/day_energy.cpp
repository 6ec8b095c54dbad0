/*
 * Keeps the table of energy per address and local day beside the samples. It defines that table's
 * schema and adds the day deltas an EnergyBook gathered. It can rebuild the figures from every
 * stored sample, and it reads back today's and lifetime totals or day, month and year sums. Live
 * recording and the rebuild both run samples through EnergyBook and hand its pending days to
 * write(), which adds them onto existing rows. Days are keyed by ISO "YYYY-MM-DD" text, so a month
 * or a year is simply a prefix of that key to group by.
 */
#include "day_energy.h"

#include <QDateTime>
#include <QHash>

#include "history_store.h"
#include "sqlite_statement.h"

namespace {

// The rebuild writes what it gathered once this many days wait.
constexpr int RebuildDaysPerWrite = 4096;

// Returns the SQL expression that turns a day key into its period key: the first 7 characters give
// the month, the first 4 the year, and days use the key itself.
QString periodColumn(EnergyGrouping by)
{
    switch (by) {
    case EnergyGrouping::Month:
        return QStringLiteral("substr(day, 1, 7)");
    case EnergyGrouping::Year:
        return QStringLiteral("substr(day, 1, 4)");
    case EnergyGrouping::Day:
        break;
    }
    return QStringLiteral("day");
}

// The first day of a period and of the one after it.
QDate periodStart(EnergyGrouping by, const QString &period)
{
    switch (by) {
    case EnergyGrouping::Month:
        // A month key gets "-01", and a year key "-01-01", appended so that it parses as the
        // period's first day.
        return QDate::fromString(period + QStringLiteral("-01"), Qt::ISODate);
    case EnergyGrouping::Year:
        return QDate::fromString(period + QStringLiteral("-01-01"), Qt::ISODate);
    case EnergyGrouping::Day:
        break;
    }
    return QDate::fromString(period, Qt::ISODate);
}

// Returns the exclusive end: the first day of the next period.
QDate periodEnd(EnergyGrouping by, const QDate &start)
{
    switch (by) {
    case EnergyGrouping::Month:
        return start.addMonths(1);
    case EnergyGrouping::Year:
        return start.addYears(1);
    case EnergyGrouping::Day:
        break;
    }
    return start.addDays(1);
}

} // namespace

QString DayEnergy::dayKey(const QDate &date)
{
    return date.toString(Qt::ISODate);
}

// Both day tables are dropped before the new one is created, so none of their earlier rows survive
// this step. Rows are keyed by (address, day) without a rowid.
QStringList DayEnergy::schema()
{
    // The older day table counted the controller's coarse totals; its figures
    // are replaced, not kept. Voltages in volts, the controller's totals as
    // recorded (counts of 0.01 MWh).
    return {QStringLiteral("DROP TABLE IF EXISTS day_yield"),
            QStringLiteral("DROP TABLE IF EXISTS day_energy"),
            QStringLiteral("CREATE TABLE day_energy(address INTEGER NOT NULL, day TEXT NOT NULL,"
                           " generated_wh REAL NOT NULL, consumed_wh REAL NOT NULL, coverage_s REAL NOT NULL,"
                           " min_v REAL, max_v REAL,"
                           " first_generated_total INTEGER, first_consumed_total INTEGER,"
                           " last_generated_total INTEGER, last_consumed_total INTEGER,"
                           " samples INTEGER NOT NULL,"
                           " PRIMARY KEY(address, day)) WITHOUT ROWID")};
}

// Each delta either inserts a new row or adds onto the existing one. For example, 120 Wh already
// stored plus a 30 Wh delta gives 150 Wh. SQLite's multi-argument min() and max() return NULL when
// any argument is NULL, so coalesce falls back to whichever voltage is set. The first totals keep
// the stored value, and the last totals take the newer one. An empty list succeeds without
// touching the database.
bool DayEnergy::write(sqlite3 *db, const QVector<DayEnergyDelta> &days, QString *why)
{
    if (days.isEmpty())
        return true;
    // A day's figures grow batch by batch; its first totals stay those of its first batch.
    SqliteStatement upsert(db, QStringLiteral(
        "INSERT INTO day_energy(address, day, generated_wh, consumed_wh, coverage_s, min_v, max_v,"
        " first_generated_total, first_consumed_total, last_generated_total, last_consumed_total, samples)"
        " VALUES(?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT(address, day) DO UPDATE SET"
        " generated_wh = generated_wh + excluded.generated_wh,"
        " consumed_wh = consumed_wh + excluded.consumed_wh,"
        " coverage_s = coverage_s + excluded.coverage_s,"
        " min_v = coalesce(min(min_v, excluded.min_v), min_v, excluded.min_v),"
        " max_v = coalesce(max(max_v, excluded.max_v), max_v, excluded.max_v),"
        " first_generated_total = coalesce(first_generated_total, excluded.first_generated_total),"
        " first_consumed_total = coalesce(first_consumed_total, excluded.first_consumed_total),"
        " last_generated_total = coalesce(excluded.last_generated_total, last_generated_total),"
        " last_consumed_total = coalesce(excluded.last_consumed_total, last_consumed_total),"
        " samples = samples + excluded.samples"));
    if (!upsert.isValid()) {
        *why = upsert.error();
        return false;
    }
    sqlite3_stmt *q = upsert.get();
    for (const DayEnergyDelta &d : days) {
        sqlite3_bind_int(q, 1, d.address);
        upsert.bind(2, dayKey(QDate::fromJulianDay(d.day)));
        sqlite3_bind_double(q, 3, d.generatedWh);
        sqlite3_bind_double(q, 4, d.consumedWh);
        sqlite3_bind_double(q, 5, d.coverageS);
        // A day reached only by an interval across midnight has no reading of its own.
        if (d.samples > 0) {
            sqlite3_bind_double(q, 6, d.lowestVoltage / 100.0);
            sqlite3_bind_double(q, 7, d.highestVoltage / 100.0);
            const qint64 totals[] = {d.firstGenerated, d.firstConsumed, d.lastGenerated, d.lastConsumed};
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_int64(q, 8 + i, totals[i]);
        } else {
            // A delta with no readings binds NULL to the voltage and total columns, so the
            // coalesce calls above keep what the row already had.
            for (int i = 6; i <= 11; ++i)
                sqlite3_bind_null(q, i);
        }
        sqlite3_bind_int64(q, 12, d.samples);
        if (!upsert.run()) {
            *why = upsert.error();
            return false;
        }
    }
    return true;
}

// Reads every stored sample in time order through a fresh EnergyBook and writes its days through
// write(), so the figures are added onto whatever day_energy holds. The device table maps sample
// rows to addresses first. The time span of all samples scales the progress percentage.
bool DayEnergy::rebuild(sqlite3 *db, const EnergyRules &rules, const std::function<void(int)> &progress,
                        QString *why)
{
    QHash<int, int> addresses;   // device row -> address
    qint64 firstMs = 0, lastMs = 0;
    {
        SqliteStatement devices(db, QStringLiteral("SELECT id, address FROM device"));
        SqliteStatement span(db, QStringLiteral("SELECT min(time), max(time) FROM sample"));
        // On an empty sample table, min and max are NULL and read as 0; the span below is then
        // clamped to 1 ms.
        if (!devices.isValid() || !span.isValid() || span.step() != SQLITE_ROW) {
            *why = devices.isValid() ? span.error() : devices.error();
            return false;
        }
        firstMs = span.int64(0);
        lastMs = span.int64(1);
        while (devices.step() == SQLITE_ROW)
            addresses.insert(devices.integer(0), devices.integer(1));
    }
    // A whole-file scan reads faster through a mapping than through read().
    sqlite3_exec(db, "PRAGMA mmap_size=1099511627776", nullptr, nullptr, nullptr);
    // In the order of the key, so nothing is sorted: the book keeps every
    // device's chain apart.
    SqliteStatement rows(db, QStringLiteral(
        "SELECT device, time, pvPower, loadPower, batteryVoltage, generatedEnergyTotal,"
        " consumedEnergyTotal FROM sample ORDER BY time, device"));
    if (!rows.isValid()) {
        *why = rows.error();
        return false;
    }
    EnergyBook book;
    book.setRules(rules);
    LiveSample s;
    int device = -1;
    int said = -1;
    // At least 1 ms, so the percentage never divides by zero when all samples share one time.
    const double span = double(qMax<qint64>(1, lastMs - firstMs));
    sqlite3_stmt *q = rows.get();
    int rc;
    qint64 n = 0;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
        const int d = sqlite3_column_int(q, 0);
        // The address is looked up only when the device row changes. A device id missing from the
        // map gives address 0.
        if (d != device)
            s.address = addresses.value(device = d);
        s.timeMs = sqlite3_column_int64(q, 1);
        s.counts[PvPower] = sqlite3_column_int64(q, 2);
        s.counts[LoadPower] = sqlite3_column_int64(q, 3);
        s.counts[BatteryVoltage] = sqlite3_column_int64(q, 4);
        s.counts[GeneratedEnergyTotal] = sqlite3_column_int64(q, 5);
        s.counts[ConsumedEnergyTotal] = sqlite3_column_int64(q, 6);
        book.add(s);
        // Every 65536 rows, progress is reported if the percentage changed, for example 37 once
        // rather than on every batch. The gathered days are written once 4096 or more wait, which
        // bounds memory on long files; the book is cleared only after a successful write.
        if ((++n & 0xFFFF) == 0) {
            if (progress) {
                const int percent = int(100.0 * double(s.timeMs - firstMs) / span);
                if (percent != said)
                    progress(said = percent);
            }
            const QVector<DayEnergyDelta> days = book.pending();
            if (days.size() >= RebuildDaysPerWrite) {
                if (!write(db, days, why))
                    return false;
                book.clearPending();
            }
        }
    }
    if (rc != SQLITE_DONE) {
        *why = rows.error();
        return false;
    }
    sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    // Days still gathered after the scan are written here, even if fewer than the batch size
    // remain.
    if (!write(db, book.pending(), why))
        return false;
    if (progress)
        progress(100);
    return true;
}

// Lifetime totals are summed over every stored day of the address, and today's totals over the
// given day only; ?1 and ?2 are each reused. SQLite's total() gives 0.0 over no rows, so an
// address without days yields zeros and true.
bool DayEnergy::totals(sqlite3 *db, int address, const QDate &day, EnergyTotals *out)
{
    SqliteStatement q(db, QStringLiteral(
        "SELECT total(generated_wh), total(consumed_wh),"
        " total(CASE WHEN day = ?2 THEN generated_wh END), total(CASE WHEN day = ?2 THEN consumed_wh END)"
        " FROM day_energy WHERE address = ?1"));
    if (!q.isValid())
        return false;
    q.bind(1, qint64(address));
    q.bind(2, dayKey(day));
    if (q.step() != SQLITE_ROW)
        return false;
    sqlite3_stmt *s = q.get();
    out->address = address;
    out->day = day;
    out->generatedWh = sqlite3_column_double(s, 0);
    out->consumedWh = sqlite3_column_double(s, 1);
    out->generatedTodayWh = sqlite3_column_double(s, 2);
    out->consumedTodayWh = sqlite3_column_double(s, 3);
    return true;
}

// Sums the stored days between first and last per address and per period. Rows come oldest period
// first, then by address. A closed store or an unprepared statement gives an empty result, the
// same as a range without days.
QVector<EnergyPeriod> DayEnergy::read(HistoryStore &store, EnergyGrouping by, const QDate &first,
                                      const QDate &last, int address)
{
    QVector<EnergyPeriod> out;
    if (!store.isOpen())
        return out;
    const QString period = periodColumn(by);
    QString sql = QStringLiteral(
        "SELECT address, %1 AS period, total(generated_wh), total(consumed_wh), total(coverage_s),"
        " min(min_v), max(max_v), total(samples) FROM day_energy WHERE day BETWEEN ? AND ?").arg(period);
    if (address >= 0)
        sql += QStringLiteral(" AND address = ?");
    sql += QStringLiteral(" GROUP BY address, period ORDER BY period, address");
    SqliteStatement q(store.handle(), sql);
    if (!q.isValid())
        return out;
    q.bind(1, dayKey(first));
    q.bind(2, dayKey(last));
    if (address >= 0)
        q.bind(3, qint64(address));
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    sqlite3_stmt *s = q.get();
    while (q.step() == SQLITE_ROW) {
        EnergyPeriod p;
        p.address = q.integer(0);
        p.period = q.text(1);
        p.generatedWh = sqlite3_column_double(s, 2);
        p.consumedWh = sqlite3_column_double(s, 3);
        p.coverageS = sqlite3_column_double(s, 4);
        // Voltage is marked absent only when no day of the period had a reading of its own,
        // because min() skips NULLs.
        p.hasVoltage = !q.isNull(5);
        p.lowestV = sqlite3_column_double(s, 5);
        p.highestV = sqlite3_column_double(s, 6);
        p.samples = sqlite3_column_int64(s, 7);
        // The seconds the period had, the part asked for and up to now:
        // today and this month are not yet whole.
        p.first = periodStart(by, p.period);
        // The period's length is clipped to the asked range and to now. With month grouping and
        // last in mid-month, end is the day after last. A past 30-day month covers 2592000 s,
        // while the current month counts only up to now, so coverage() compares like with like.
        const QDate end = qMin(periodEnd(by, p.first), last.addDays(1));
        const qint64 fromMs = qMax(p.first, first).startOfDay().toMSecsSinceEpoch();
        const qint64 toMs = qMin(end.startOfDay().toMSecsSinceEpoch(), nowMs);
        p.periodS = double(qMax<qint64>(0, toMs - fromMs)) / 1000.0;
        out.append(p);
    }
    return out;
}
