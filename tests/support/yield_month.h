#ifndef YIELD_MONTH_H
#define YIELD_MONTH_H

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include "live_sample.h"

// A recorded month of one controller (address 1), a reading a minute around
// the clock, with what goes wrong in real files: PV power P = 200 + 10 d W
// from 06:00 to 18:00 of day d, the load at 50 W throughout, a three-hour
// outage on day 5 (09:00 to 12:00, so the day's coverage is below 90 %), no
// readings on days 20 to 22, a voltage dip on day 5; and a second
// controller (address 2) answering for ten minutes at noon on days 0 to 2.
// Times are the local clock's, so a daylight-saving day has its 23 or 25
// hours of readings.
namespace YieldMonth {

constexpr int Days = 30;

// Readings in time order, the month starting on local day first.
QVector<LiveSample> samples(const QDate &first);

struct Day
{
    QDate date;
    double generatedKwh;
    double consumedKwh;
    double coveragePercent;
    double lowestV;
    double highestV;
};

// The expected days of address 1, worked out from the scenario above (not
// by the code that counts them). The last day is today's in the tests, whose
// coverage counts only the hours that have passed.
QVector<Day> expected(const QDate &first, bool lastIsToday);

// The same as rows: "yyyy-MM-dd generated consumed coverage lowest highest",
// kWh with 3 decimals, coverage with 1, volts with 2.
QStringList expectedRows(const QDate &first, bool lastIsToday = true);
QString row(const Day &d);

} // namespace YieldMonth

#endif
