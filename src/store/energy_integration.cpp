/*
 * Turns consecutive power readings into watt-hours per device and local day. EnergyChain keeps
 * each device's last accepted reading and yields a trapezoid interval from it to the next one.
 * EnergyBook routes each LiveSample to its device's state, records the day's voltage range and the
 * controller's totals, and spreads each interval over the local days it spans. LocalDays finds
 * those days and caches the bounds of the last day it settled. Day deltas build up until the
 * caller takes them with pending() and, once written, drops them with clearPending().
 */
#include "energy_integration.h"

#include <QDateTime>

namespace {

constexpr double MsPerHour = 3600000.0;

} // namespace

bool EnergyChain::add(qint64 timeMs, double pvWatts, double loadWatts, const EnergyRules &rules,
                      EnergyInterval *interval)
{
    // Written as a negated comparison, this also rejects NaN, since every comparison with NaN is
    // false. A rejected reading leaves the chain untouched, so the next interval still starts at
    // the last accepted reading.
    if (!(pvWatts <= rules.maxWatts && loadWatts <= rules.maxWatts) || pvWatts < 0 || loadWatts < 0)
        return false;
    // An interval needs a previous reading, a strictly later time, and a gap of at most maxGapMs;
    // otherwise this reading only restarts the chain. Example: 100 W, then 300 W 30 s later, gives
    // 30000 / 3600000 h × (100 + 300) / 2 W, about 1.667 Wh.
    const bool follows = m_has && timeMs > m_timeMs && timeMs - m_timeMs <= rules.maxGapMs;
    if (follows) {
        const double hours = double(timeMs - m_timeMs) / MsPerHour;
        interval->fromMs = m_timeMs;
        interval->toMs = timeMs;
        interval->generatedWh = (m_pv + pvWatts) / 2 * hours;
        interval->consumedWh = (m_load + loadWatts) / 2 * hours;
    }
    m_has = true;
    m_timeMs = timeMs;
    m_pv = pvWatts;
    m_load = loadWatts;
    return follows;
}

// Only a time outside the cached day's [start, end) recomputes the local date and moves the cache
// to it.
qint64 LocalDays::dayOf(qint64 timeMs)
{
    if (m_day < 0 || timeMs < m_start || timeMs >= m_end)
        settle(QDateTime::fromMSecsSinceEpoch(timeMs).date().toJulianDay());
    return m_day;
}

qint64 LocalDays::startMs(qint64 day)
{
    if (day == m_day)
        return m_start;
    // A day other than the cached one is computed without changing the cache.
    return QDate::fromJulianDay(day).startOfDay().toMSecsSinceEpoch();
}

void LocalDays::settle(qint64 day)
{
    m_start = QDate::fromJulianDay(day).startOfDay().toMSecsSinceEpoch();
    m_end = QDate::fromJulianDay(day + 1).startOfDay().toMSecsSinceEpoch();
    m_day = day;
}

// The cached pointer stays valid because std::unordered_map never moves its elements, even when it
// rehashes.
EnergyBook::Device &EnergyBook::device(int address)
{
    if (m_last && address == m_lastAddress)
        return *m_last;
    m_lastAddress = address;
    m_last = &m_devices[address];
    return *m_last;
}

// Searches from the newest end, where the wanted day usually is. A missing day is inserted so the
// list stays in ascending day order, and it counts toward m_pendingDays.
DayEnergyDelta &EnergyBook::dayOf(Device &d, int address, qint64 day)
{
    for (int i = d.days.size() - 1; i >= 0; --i)
        if (d.days[i].day == day)
            return d.days[i];
    DayEnergyDelta delta;
    delta.address = address;
    delta.day = day;
    // Oldest first, so the file gets a day's last totals from its newest batch.
    int at = d.days.size();
    while (at > 0 && d.days[at - 1].day > day)
        --at;
    d.days.insert(at, delta);
    ++m_pendingDays;
    return d.days[at];
}

// The day's reading statistics are updated for every sample, even one whose power the chain then
// rejects. Energy is added only when the chain closes an interval.
void EnergyBook::add(const LiveSample &s)
{
    Device &d = device(s.address);
    const qint64 day = m_days.dayOf(s.timeMs);
    DayEnergyDelta &today = dayOf(d, s.address, day);
    const qint64 volts = s.counts[BatteryVoltage];
    // The first reading of a day in this batch sets the voltage range and the day's first
    // controller totals.
    if (today.samples == 0) {
        today.lowestVoltage = today.highestVoltage = volts;
        today.firstGenerated = s.counts[GeneratedEnergyTotal];
        today.firstConsumed = s.counts[ConsumedEnergyTotal];
    }
    today.lowestVoltage = qMin(today.lowestVoltage, volts);
    today.highestVoltage = qMax(today.highestVoltage, volts);
    today.lastGenerated = s.counts[GeneratedEnergyTotal];
    today.lastConsumed = s.counts[ConsumedEnergyTotal];
    ++today.samples;
    d.lastDay = day;

    EnergyInterval interval;
    // Power in 0.1 W counts.
    if (d.chain.add(s.timeMs, s.counts[PvPower] / 10.0, s.counts[LoadPower] / 10.0, m_rules, &interval))
        spread(d, s.address, interval);
}

// Example: a 60 s interval running 30 s into a new day gives half of its energy and 30 s of
// coverage to each day. The span is never zero, since the chain only yields intervals that move
// forward in time.
void EnergyBook::spread(Device &d, int address, const EnergyInterval &interval)
{
    // An interval across midnight goes to both days by the time it spent in each.
    const double span = double(interval.toMs - interval.fromMs);
    qint64 from = interval.fromMs;
    while (from < interval.toMs) {
        const qint64 day = m_days.dayOf(from);
        const qint64 to = qMin(interval.toMs, m_days.endMs(day));
        const double share = double(to - from) / span;
        DayEnergyDelta &delta = dayOf(d, address, day);
        delta.generatedWh += interval.generatedWh * share;
        delta.consumedWh += interval.consumedWh * share;
        delta.coverageS += double(to - from) / 1000.0;
        from = to;
    }
}

// Any negative address breaks every device's chain, while an unknown address changes nothing.
void EnergyBook::breakChain(int address)
{
    if (address >= 0) {
        const auto it = m_devices.find(address);
        if (it != m_devices.end())
            it->second.chain.breakChain();
        return;
    }
    for (auto &entry : m_devices)
        entry.second.chain.breakChain();
}

// Returns a copy: each device's days in ascending order. The order of devices follows the
// unordered map and is unspecified.
QVector<DayEnergyDelta> EnergyBook::pending() const
{
    QVector<DayEnergyDelta> out;
    out.reserve(m_pendingDays);
    for (const auto &entry : m_devices)
        out += entry.second.days;
    return out;
}

void EnergyBook::clearPending()
{
    for (auto &entry : m_devices)
        entry.second.days.clear();
    m_pendingDays = 0;
}

qint64 EnergyBook::lastDay(int address) const
{
    const auto it = m_devices.find(address);
    return it == m_devices.end() ? -1 : it->second.lastDay;
}
