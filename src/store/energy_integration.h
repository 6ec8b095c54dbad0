#ifndef ENERGY_INTEGRATION_H
#define ENERGY_INTEGRATION_H

#include <QVector>
#include <QtGlobal>
#include <unordered_map>

#include "live_sample.h"

// Watt-hours from the power readings as they are recorded. The controller's
// own energy totals count in 0.01 MWh (10 kWh a count), too coarse for a
// home system's day, so the day's energy is integrated from PV and load
// power instead: the trapezoid between two consecutive accepted readings of
// one device.
//
// Nothing is counted
// - across a gap longer than maxGapMs (a device that did not answer),
// - across a break of the chain (link lost, program started, another
//   controller at the address),
// - backwards or standing still in time (a clock stepped back),
// and a reading whose power is not credible (above maxWatts) is passed over
// as if it had not been read.
struct EnergyRules
{
    static constexpr qint64 DefaultMaxGapMs = 60000;
    // No home or small commercial controller of this kind comes near it; a
    // reading above it is a garbled answer. (The identity carries no rated
    // power to take a tighter bound from.)
    static constexpr double MaxCredibleWatts = 20000;

    qint64 maxGapMs = DefaultMaxGapMs;
    double maxWatts = MaxCredibleWatts;
};

// Energy counted between two readings.
struct EnergyInterval
{
    qint64 fromMs = 0;
    qint64 toMs = 0;
    double generatedWh = 0;
    double consumedWh = 0;
};

// The last accepted reading of one device, where the next interval starts.
class EnergyChain
{
public:
    void breakChain() { m_has = false; }
    bool linked() const { return m_has; }
    // Takes a reading; true with the interval it closes, when it counts.
    bool add(qint64 timeMs, double pvWatts, double loadWatts, const EnergyRules &rules,
             EnergyInterval *interval);

private:
    bool m_has = false;
    qint64 m_timeMs = 0;
    double m_pv = 0;
    double m_load = 0;
};

// Local days of this machine's time zone (so a daylight-saving day has 23 or
// 25 hours), by Julian day number; the last day asked is kept, as readings
// come in order.
class LocalDays
{
public:
    qint64 dayOf(qint64 timeMs);
    qint64 startMs(qint64 day);
    qint64 endMs(qint64 day) { return day == m_day ? m_end : startMs(day + 1); }   // exclusive

private:
    void settle(qint64 day);
    qint64 m_day = -1;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

// What one device's readings added to one local day, not yet in the file.
struct DayEnergyDelta
{
    int address = 0;
    qint64 day = 0;                 // Julian day
    double generatedWh = 0;
    double consumedWh = 0;
    double coverageS = 0;           // seconds of counted intervals
    qint64 lowestVoltage = 0;       // batteryVoltage counts (0.01 V)
    qint64 highestVoltage = 0;
    qint64 firstGenerated = 0;      // the controller's totals (0.01 MWh) at
    qint64 firstConsumed = 0;       // the day's first and last reading
    qint64 lastGenerated = 0;
    qint64 lastConsumed = 0;
    qint64 samples = 0;
};

// The days the readings of every device add to, gathered until they are
// written (DayEnergy::write()) in the same transaction as the readings. The
// live recording and the rebuild of an older file both go through add(), so
// both count by the same rules.
class EnergyBook
{
public:
    void setRules(const EnergyRules &rules) { m_rules = rules; }
    const EnergyRules &rules() const { return m_rules; }

    void add(const LiveSample &s);
    // The next reading of address (every address with -1) starts a new chain.
    void breakChain(int address = -1);

    bool isEmpty() const { return m_pendingDays == 0; }
    // Every day touched since the last clear, per device oldest first.
    QVector<DayEnergyDelta> pending() const;
    void clearPending();
    // The local day of the newest reading of address; -1 when none was added.
    qint64 lastDay(int address) const;

private:
    struct Device
    {
        EnergyChain chain;
        QVector<DayEnergyDelta> days;
        qint64 lastDay = -1;
    };
    Device &device(int address);
    DayEnergyDelta &dayOf(Device &d, int address, qint64 day);
    void spread(Device &d, int address, const EnergyInterval &interval);

    EnergyRules m_rules;
    LocalDays m_days;
    std::unordered_map<int, Device> m_devices;   // node based: a held reference stays valid
    int m_lastAddress = -1;
    Device *m_last = nullptr;
    int m_pendingDays = 0;
};

#endif
