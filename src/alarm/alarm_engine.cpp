/*
 * Turns device readings into alarm raises, clears and reminders for each rule and device, and
 * writes each notice as JSON or as one text line. Readings enter through takeSample, which passes
 * each applying rule's State to step. step handles the hysteresis and the hold time and passes
 * each change to notify, which emits alarm. The timer runs check, which judges silence for offline
 * rules and sends reminders against clock_. setLog and removeDevice park raised states in
 * restored_, and addDevice takes them up again, so a raise survives a restart or a device's
 * absence without a second notice.
 */
#include "alarm_engine.h"

#include <QDateTime>

#include "code_tables.h"
#include "history_store.h"

namespace {

QString restoredKey(const QString &rule, int address)
{
    return rule + QLatin1Char('\n') + QString::number(address);
}

// Joins, in table order, the keys of every status entry whose mask meets the bits; no lit bit
// gives an empty string, which both writers treat as no lamp list.
QString litLamps(quint32 bits)
{
    QStringList keys;
    for (const StatusBit &bit : StatusBits::table)
        if (bits & bit.mask)
            keys.append(QLatin1String(bit.key));
    return keys.join(QLatin1Char(','));
}

// Offset in seconds of local time at that instant, so a time on the other side of a
// daylight-saving change keeps its own offset.
int offsetAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
}

QByteArray jsonString(const QString &text)
{
    QByteArray out("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += '\\';
        if (c.unicode() < 0x20)
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        else
            out += QString(c).toUtf8();
    }
    return out + '"';
}

} // namespace

// Reminder, and any value outside the enum, reaches the return after the switch.
const char *AlarmEvent::stateWord() const
{
    switch (kind) {
    case Raised:
        return "raised";
    case Cleared:
        return "cleared";
    case Reminder:
        break;
    }
    return "reminder";
}

QByteArray alarmEventJson(const AlarmEvent &e)
{
    QByteArray out("{\"alarm\":");
    out += jsonString(e.rule);
    out += ",\"state\":\"";
    out += e.stateWord();
    out += "\",\"address\":";
    out += QByteArray::number(e.address);
    out += ",\"key\":";
    out += jsonString(e.valueKey);
    out += ",\"value\":";
    // Fixed notation with the rule's decimals, so 11.4 with two decimals is written 11.40.
    out += QByteArray::number(e.value, 'f', e.decimals);
    if (!e.lamps.isEmpty()) {
        out += ",\"lamps\":";
        out += jsonString(e.lamps);
    }
    out += ",\"time\":\"";
    appendIsoTime(out, e.timeMs, offsetAt(e.timeMs));
    out += "\",\"raised\":\"";
    appendIsoTime(out, e.raisedMs, offsetAt(e.raisedMs));
    out += "\"}";
    return out;
}

// A lamp list takes the place of the value; for silence, a clear reads "answers again" and other
// kinds give whole seconds.
QString alarmEventText(const AlarmEvent &e)
{
    QString text = QStringLiteral("alarm %1 %2 at address %3: ")
                       .arg(e.rule, QLatin1String(e.stateWord()))
                       .arg(e.address);
    if (!e.lamps.isEmpty())
        return text + QStringLiteral("lamp %1").arg(e.lamps);
    if (e.valueKey == QLatin1String("silentSeconds"))
        return text + (e.kind == AlarmEvent::Cleared ? QStringLiteral("answers again")
                                                     : QStringLiteral("no answer for %1 s").arg(qint64(e.value)));
    return text + QStringLiteral("%1 %2").arg(e.valueKey, QString::number(e.value, 'f', e.decimals));
}

// The clock can be replaced with setClock; the timer starts on the first addDevice, not here.
AlarmEngine::AlarmEngine(const QVector<AlarmRule> &rules, QObject *parent)
    : QObject(parent), rules_(rules), clock_([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &AlarmEngine::check);
}

// Setting a log, even null, drops earlier restored entries and rebuilds them from the log's raised
// alarms; these are marked raised without any notice.
void AlarmEngine::setLog(HistoryStore *store)
{
    log_ = store;
    restored_.clear();
    QVector<HistoryStore::AlarmRecord> raised;
    if (!store || !store->raisedAlarms(&raised))
        return;
    const qint64 now = clock_();
    for (const auto &r : qAsConst(raised)) {
        const auto rule = std::find_if(rules_.cbegin(), rules_.cend(),
                                       [&](const AlarmRule &x) { return x.name == r.rule; });
        if (rule == rules_.cend()) {
            // A rule taken out of the settings: nothing more will be said of it.
            store->logAlarmCleared(r.rule, r.address, now);
            continue;
        }
        // A device not added yet keeps the record under "rule\naddress" until addDevice; a later
        // record with the same pair replaces an earlier one.
        auto d = devices_.find(r.address);
        if (d == devices_.end()) {
            restored_.insert(restoredKey(r.rule, r.address), Restored{r.raisedMs, r.value});
            continue;
        }
        State &s = d->states[int(rule - rules_.cbegin())];
        s.raised = true;
        s.raisedMs = r.raisedMs;
        // Reminders count from now, so an alarm raised long ago does not remind as soon as the log
        // is read.
        s.noticeMs = now;
        s.raisedValue = r.value;
    }
}

void AlarmEngine::addDevice(int address)
{
    if (devices_.contains(address))
        return;
    Device d;
    const qint64 now = clock_();
    // Silence counts from the add, so an offline rule cannot see silence until offlineSeconds pass
    // with no reading.
    d.lastAnswerMs = now;
    d.states.resize(rules_.size());
    for (int i = 0; i < rules_.size(); ++i) {
        State &s = d.states[i];
        s.applies = rules_[i].covers(address);
        s.threshold = rules_[i].threshold;
        s.clear = rules_[i].clear;
        // A parked raise is taken up only where the rule covers this address; the entry is left in
        // restored_.
        const auto r = restored_.constFind(restoredKey(rules_[i].name, address));
        if (r != restored_.cend() && s.applies) {
            s.raised = true;
            s.raisedMs = r->raisedMs;
            s.raisedValue = r->value;
            s.noticeMs = now;
        }
    }
    devices_.insert(address, d);
    if (!timer_.isActive())
        timer_.start();
}

// Removal neither logs nor notifies a clear; raised states are parked so that a later addDevice
// restores them.
void AlarmEngine::removeDevice(int address)
{
    const auto d = devices_.constFind(address);
    if (d == devices_.cend())
        return;
    // Its raised alarms stay raised, in the log and for its return.
    for (int i = 0; i < rules_.size(); ++i)
        if (d->states[i].raised)
            restored_.insert(restoredKey(rules_[i].name, address),
                             Restored{d->states[i].raisedMs, d->states[i].raisedValue});
    devices_.erase(d);
    if (devices_.isEmpty())
        timer_.stop();
}

// A per-12-V rule takes its thresholds from the first reading's battery.
void AlarmEngine::scale(Device &d, const LiveSample &sample)
{
    // Set before scaling, so later readings never rescale, even if the battery reading changes.
    d.scaled = true;
    // If systemVoltageOf gives 24, the factor is 2 and a per-12-V threshold of 11.5 becomes 23.0.
    const double factor = systemVoltageOf(sample.value(BatteryVoltage)) / 12.0;
    for (int i = 0; i < rules_.size(); ++i) {
        if (rules_[i].perTwelveVolts) {
            d.states[i].threshold = rules_[i].threshold * factor;
            d.states[i].clear = rules_[i].clear * factor;
        }
    }
}

void AlarmEngine::takeSample(const LiveSample &sample)
{
    auto it = devices_.find(sample.address);
    if (it == devices_.end())
        return;
    Device &d = *it;
    if (!d.scaled)
        scale(d, sample);
    const qint64 t = sample.timeMs;
    // qMax keeps a reading that carries an older time from moving the silence clock back.
    d.lastAnswerMs = qMax(d.lastAnswerMs, t);
    const int n = rules_.size();
    for (int i = 0; i < n; ++i) {
        State &s = d.states[i];
        if (!s.applies)
            continue;
        const AlarmRule &rule = rules_[i];
        switch (rule.kind) {
        case AlarmRule::Value: {
            const double v = sample.value(rule.value);
            // With threshold 11.5 and clear 12.0 on a below-rule, 11.8 neither raises nor clears,
            // so step keeps the state and restarts the hold count.
            const bool raise = rule.below ? v < s.threshold : v > s.threshold;
            const bool clear = rule.below ? v >= s.clear : v <= s.clear;
            step(sample.address, i, s, raise, clear, t, v, 0);
            break;
        }
        case AlarmRule::Lamp: {
            // The lit bits go in as both value and lamps, so notify can name them.
            const quint32 lit = sample.statusWord & rule.lampMask;
            step(sample.address, i, s, lit != 0, lit == 0, t, lit, lit);
            break;
        }
        case AlarmRule::Offline:
            // Any reading is an answer, so here an offline rule can only move toward a clear.
            step(sample.address, i, s, false, true, t, 0, 0);
            break;
        }
    }
}

void AlarmEngine::check()
{
    const qint64 now = clock_();
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        Device &d = *it;
        for (int i = 0; i < rules_.size(); ++i) {
            State &s = d.states[i];
            const AlarmRule &rule = rules_[i];
            if (!s.applies)
                continue;
            // A raised rule that hears answers is left for takeSample to clear; an unraised rule
            // that is not silent still goes through step, which restarts its hold count. The value
            // is whole seconds, so 2500 ms gives 2.
            if (rule.kind == AlarmRule::Offline) {
                const qint64 silentMs = now - d.lastAnswerMs;
                const bool silent = silentMs >= qint64(rule.offlineSeconds) * 1000;
                // Only the raise is looked at here: answers clear it.
                if (silent || !s.raised)
                    step(it.key(), i, s, silent, !silent, now, double(silentMs / 1000), 0);
            } else if (s.raised && rule.repeatSeconds > 0 && now - s.noticeMs >= qint64(rule.repeatSeconds) * 1000) {
                s.noticeMs = now;
                notify(AlarmEvent::Reminder, it.key(), i, s, now, s.raisedValue, 0);
            }
        }
    }
}

void AlarmEngine::step(int address, int i, State &s, bool raise, bool clear, qint64 t, double value,
                       quint32 lamps)
{
    const AlarmRule &rule = rules_[i];
    // Only the side opposite the current state counts: clear for a raised rule, raise for one that
    // is not raised.
    const bool changing = s.raised ? clear : raise;
    if (!changing) {
        s.sinceMs = -1;
    } else {
        if (s.sinceMs < 0)
            s.sinceMs = t;
        // With forSeconds 60, raising steps at 0 s, 30 s and 60 s change the state at the third; a
        // failing step between them resets sinceMs and starts the count again.
        if (t - s.sinceMs >= qint64(rule.forSeconds) * 1000) {
            s.sinceMs = -1;
            s.raised = !s.raised;
            s.noticeMs = t;
            if (s.raised) {
                s.raisedMs = t;
                s.raisedValue = value;
                if (log_)
                    log_->logAlarmRaised(rule.name, address, t, value);
                notify(AlarmEvent::Raised, address, i, s, t, value, lamps);
            } else {
                if (log_)
                    log_->logAlarmCleared(rule.name, address, t);
                notify(AlarmEvent::Cleared, address, i, s, t, value, lamps);
            }
            // Returning here means no reminder goes out together with a raise or clear.
            return;
        }
    }
    // Reminders also come from readings, at the reading's time, once repeatSeconds have passed
    // since the last notice.
    if (s.raised && rule.repeatSeconds > 0 && t - s.noticeMs >= qint64(rule.repeatSeconds) * 1000) {
        s.noticeMs = t;
        notify(AlarmEvent::Reminder, address, i, s, t, value, lamps);
    }
}

void AlarmEngine::notify(AlarmEvent::Kind kind, int address, int i, const State &s, qint64 t, double value,
                         quint32 lamps)
{
    const AlarmRule &rule = rules_[i];
    AlarmEvent e;
    e.kind = kind;
    e.rule = rule.name;
    e.address = address;
    e.valueKey = rule.valueKey();
    e.value = value;
    e.decimals = rule.kind == AlarmRule::Value ? liveFields[rule.value].decimals : 0;
    // A clear or a timer reminder with no lit bits names the lamps stored in raisedValue at the
    // raise.
    if (rule.kind == AlarmRule::Lamp)
        e.lamps = litLamps(lamps ? lamps : quint32(s.raisedValue));
    e.timeMs = t;
    e.raisedMs = s.raisedMs;
    emit alarm(e);
}

// Raises parked in restored_ for absent devices are not listed.
QVector<AlarmEngine::Active> AlarmEngine::active() const
{
    QVector<Active> out;
    for (auto it = devices_.cbegin(); it != devices_.cend(); ++it)
        for (int i = 0; i < rules_.size(); ++i)
            if (it->states[i].raised)
                out.append(Active{rules_[i].name, it.key(), it->states[i].raisedMs, it->states[i].raisedValue});
    return out;
}
