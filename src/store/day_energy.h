#ifndef DAY_ENERGY_H
#define DAY_ENERGY_H

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "energy_integration.h"

class HistoryStore;
struct sqlite3;

// What one controller generated and consumed in one period (a local day, a
// month or a year), read from the days the store keeps beside the samples:
// a month is the sum of its days, a year of its months' days.
struct EnergyPeriod
{
    int address = 0;
    QString period;              // "2026-03-29", "2026-03" or "2026"
    QDate first;                 // its first day
    double generatedWh = 0;
    double consumedWh = 0;
    double coverageS = 0;        // seconds of counted intervals
    double periodS = 0;          // seconds the period has had (up to now)
    bool hasVoltage = false;
    double lowestV = 0;
    double highestV = 0;
    qint64 samples = 0;

    double generatedKwh() const { return generatedWh / 1000.0; }
    double consumedKwh() const { return consumedWh / 1000.0; }
    // Share of the period counted, 0..1.
    double coverage() const { return periodS > 0 ? qMin(1.0, coverageS / periodS) : 0; }
};

enum class EnergyGrouping { Day, Month, Year };

// The controller's figures the logger publishes once they are in the file.
struct EnergyTotals
{
    int address = 0;
    QDate day;                   // the local day of the newest reading
    double generatedTodayWh = 0;
    double consumedTodayWh = 0;
    double generatedWh = 0;      // lifetime: the sum of every day kept
    double consumedWh = 0;
};

namespace DayEnergy {

// Schema step that adds the day table.
QStringList schema();
// Adds the gathered days to the table inside the caller's transaction.
bool write(sqlite3 *db, const QVector<DayEnergyDelta> &days, QString *why);
// Counts the days again from every stored reading, with the live rules.
// progress gets 0..100 as the readings go by.
bool rebuild(sqlite3 *db, const EnergyRules &rules, const std::function<void(int)> &progress,
             QString *why);
// Today's and the lifetime figures of address; false on a read error.
bool totals(sqlite3 *db, int address, const QDate &day, EnergyTotals *out);

// Periods from first to last (days, inclusive) of one address or all (-1),
// oldest first, then by address; periods without a reading are not listed.
QVector<EnergyPeriod> read(HistoryStore &store, EnergyGrouping by, const QDate &first, const QDate &last,
                           int address = -1);

// "YYYY-MM-DD" and back.
QString dayKey(const QDate &date);

} // namespace DayEnergy

#endif
