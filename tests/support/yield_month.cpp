/*
 * Builds the month's readings and, separately, the per-day results expected from them. Both are
 * worked out from the same small rules (pvWatts, noReadings, outage) and the same first date.
 * expected() lists days in order and skips those without readings, and expectedRows() formats each
 * of them with row().
 */
#include "yield_month.h"

#include <QDateTime>

namespace {

constexpr qint64 MinuteMs = 60000;
constexpr int LoadWatts = 50;

int pvWatts(int day)
{
    return 200 + 10 * day;
}

bool noReadings(int day)
{
    return day >= 20 && day <= 22;
}

bool outage(int day, int minute)
{
    return day == 5 && minute >= 9 * 60 && minute < 12 * 60;
}

} // namespace

QVector<LiveSample> YieldMonth::samples(const QDate &first)
{
    QVector<LiveSample> out;
    for (int day = 0; day < Days; ++day) {
        if (noReadings(day))
            continue;
        const QDate date = first.addDays(day);
        const qint64 start = date.startOfDay().toMSecsSinceEpoch();
        const qint64 end = date.addDays(1).startOfDay().toMSecsSinceEpoch();
        // Steps one minute at a time from one local midnight to the next, so a 23-hour day gives
        // 1380 readings and a 25-hour day 1500. On a 25-hour day the repeated hour produces the
        // same clock minutes twice.
        for (qint64 t = start; t < end; t += MinuteMs) {
            // By the local clock, which a daylight-saving day moves.
            const QTime clock = QDateTime::fromMSecsSinceEpoch(t).time();
            const int minute = clock.hour() * 60 + clock.minute();
            if (outage(day, minute))
                continue;
            LiveSample s;
            s.address = 1;
            s.timeMs = t;
            s.utcOffsetSeconds = QDateTime::fromMSecsSinceEpoch(s.timeMs).offsetFromUtc();
            const bool sun = minute >= 6 * 60 && minute < 18 * 60;
            // Counts hold ten times the watts and a hundred times the volts; expected() uses the
            // plain watts and divides the voltage counts by 100.
            s.counts[PvPower] = sun ? pvWatts(day) * 10 : 0;
            s.counts[LoadPower] = LoadWatts * 10;
            s.counts[BatteryVoltage] = 1250 + day;
            if (minute == 12 * 60)
                s.counts[BatteryVoltage] = 1350 + day;
            if (day == 5 && minute == 19 * 60)
                s.counts[BatteryVoltage] = 1100;
            s.counts[GeneratedEnergyTotal] = 4000;
            s.counts[ConsumedEnergyTotal] = 2500;
            s.chargeStageText = QStringLiteral("MPPT");
            s.pvStateText = QStringLiteral("Generating");
            out.append(s);
            // Address 2 adds eleven readings a day, from 12:00 to 12:10 inclusive, with values far
            // from address 1's, so mixing them into address 1's figures would show at once, for
            // instance as a highest voltage of 25.00.
            if (day <= 2 && minute >= 12 * 60 && minute <= 12 * 60 + 10) {
                LiveSample other = s;
                other.address = 2;
                other.counts[PvPower] = 10000;
                other.counts[LoadPower] = 0;
                other.counts[BatteryVoltage] = 2500;
                out.append(other);
            }
        }
    }
    return out;
}

QVector<YieldMonth::Day> YieldMonth::expected(const QDate &first, bool lastIsToday)
{
    QVector<Day> days;
    for (int day = 0; day < Days; ++day) {
        if (noReadings(day))
            continue;
        // One-minute intervals counted in the day: each reading to the next,
        // the last one to the next day's midnight reading.
        const QDate date = first.addDays(day);
        const qint64 daySeconds =
            (date.addDays(1).startOfDay().toMSecsSinceEpoch() - date.startOfDay().toMSecsSinceEpoch()) / 1000;
        // A normal day has 86400 / 60 = 1440 intervals. Day 0 then gives 720 * 200 / 60000 = 2.400
        // kWh generated, 1440 * 50 / 60000 = 1.200 kWh consumed and 100.0 % coverage.
        int intervals = int(daySeconds / 60);
        int sunIntervals = 12 * 60;   // 05:59-06:00 and 17:59-18:00 count half each
        if (day == 5) {
            // For day 5 this leaves 1259 intervals, so coverage is 1259 * 60 * 100 / 86400 = 87.4
            // %, and 539 sun intervals at 250 W give 2.246 kWh.
            intervals -= 181;        // 08:59 to 12:00 is one gap of three hours
            sunIntervals -= 181;
        }
        // Day 20 has no readings and day 29 is the last day, so the final reading of day 19 and of
        // day 29 has no next reading.
        if (day == 19 || day == Days - 1)
            intervals -= 1;          // no reading at the next midnight
        Day d;
        d.date = date;
        d.generatedKwh = sunIntervals * pvWatts(day) / 60.0 / 1000.0;
        d.consumedKwh = intervals * LoadWatts / 60.0 / 1000.0;
        d.coveragePercent = intervals * 60 * 100.0 / daySeconds;
        if (lastIsToday && day == Days - 1) {
            // Today is counted up to now only, readings of later hours included.
            const double passed = double(QDateTime::currentMSecsSinceEpoch()
                                         - d.date.startOfDay().toMSecsSinceEpoch()) / 1000.0;
            // The readings run to the end of the day while passed is shorter, so the ratio exceeds
            // 100 until midnight and is capped.
            d.coveragePercent = qMin(100.0, intervals * 60 * 100.0 / passed);
        }
        d.lowestV = (day == 5 ? 1100 : 1250 + day) / 100.0;
        d.highestV = (1350 + day) / 100.0;
        days.append(d);
    }
    return days;
}

QString YieldMonth::row(const Day &d)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(d.date.toString(Qt::ISODate))
        .arg(d.generatedKwh, 0, 'f', 3)
        .arg(d.consumedKwh, 0, 'f', 3)
        .arg(d.coveragePercent, 0, 'f', 1)
        .arg(d.lowestV, 0, 'f', 2)
        .arg(d.highestV, 0, 'f', 2);
}

QStringList YieldMonth::expectedRows(const QDate &first, bool lastIsToday)
{
    QStringList rows;
    for (const Day &d : expected(first, lastIsToday))
        rows << row(d);
    return rows;
}
