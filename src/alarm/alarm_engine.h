#ifndef ALARM_ENGINE_H
#define ALARM_ENGINE_H

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>

#include "alarm_rules.h"
#include "live_sample.h"

class HistoryStore;

// One notice about a rule at one device.
struct AlarmEvent
{
    enum Kind { Raised, Cleared, Reminder };

    Kind kind = Raised;
    QString rule;
    int address = 0;
    QString valueKey;     // batteryVoltage, the lamp ("any"), silentSeconds
    double value = 0;     // the value, the lit status bits, or the seconds without an answer
    int decimals = 0;
    QString lamps;        // a lamp rule: the lit lamps' keys, "lowVoltage,overLoad"
    qint64 timeMs = 0;
    qint64 raisedMs = 0;  // when it was raised (the raise's own time for a raise)

    const char *stateWord() const;   // "raised", "cleared", "reminder"
};

// {"alarm":"battery_low","state":"raised","address":1,"key":"batteryVoltage",
//  "value":11.40,"time":"2026-12-13T06:00:00.000+01:00","raised":"..."}
QByteArray alarmEventJson(const AlarmEvent &event);
// "alarm battery_low raised at address 1: batteryVoltage 11.40"
QString alarmEventText(const AlarmEvent &event);

// The rules applied to every device's readings: a rule is raised once its
// condition held for its `for` seconds and cleared once its clear side held
// as long, with one notice each (and the reminders a rule asks for). The
// time is the readings' own; silence and reminders are looked at on a timer
// against clock(). With a log, what it holds as raised is raised here from
// the start without a word, and each raise and clear is written to it.
class AlarmEngine : public QObject
{
    Q_OBJECT

public:
    explicit AlarmEngine(const QVector<AlarmRule> &rules, QObject *parent = nullptr);

    const QVector<AlarmRule> &rules() const { return rules_; }
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // How often silence and reminders are looked at (1 s).
    void setCheckInterval(int ms) { timer_.setInterval(ms); }
    void setLog(HistoryStore *store);

    // Its silence is counted from now.
    void addDevice(int address);
    void removeDevice(int address);
    bool hasDevice(int address) const { return devices_.contains(address); }
    void takeSample(const LiveSample &sample);
    // Silence and reminders, at clock(); the timer calls it.
    void check();

    struct Active
    {
        QString rule;
        int address = 0;
        qint64 raisedMs = 0;
        double value = 0;
    };
    QVector<Active> active() const;

signals:
    void alarm(const AlarmEvent &event);

private:
    struct State
    {
        bool applies = true;
        bool raised = false;
        qint64 sinceMs = -1;   // the side that would change the state holds since then
        qint64 raisedMs = 0;
        qint64 noticeMs = 0;   // the last notice, for reminders
        double raisedValue = 0;
        double threshold = 0;
        double clear = 0;
    };
    struct Device
    {
        QVector<State> states;   // one per rule
        qint64 lastAnswerMs = 0;
        bool scaled = false;     // thresholds set for the system's voltage
    };

    void scale(Device &device, const LiveSample &sample);
    void step(int address, int rule, State &state, bool raise, bool clear, qint64 timeMs, double value,
              quint32 lamps);
    void notify(AlarmEvent::Kind kind, int address, int rule, const State &state, qint64 timeMs,
                double value, quint32 lamps);

    QVector<AlarmRule> rules_;
    QHash<int, Device> devices_;
    // Raised in the log, for devices not added yet: "rule\naddress" -> record.
    struct Restored
    {
        qint64 raisedMs = 0;
        double value = 0;
    };
    QHash<QString, Restored> restored_;
    QPointer<HistoryStore> log_;   // the window's may be replaced at a Connect
    std::function<qint64()> clock_;
    QTimer timer_;
};

#endif
