#ifndef ALARM_RULES_H
#define ALARM_RULES_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include "live_sample.h"

class ConfigFile;

// One alarm of config.ini, a section each:
//
//   [alarm.battery_low]
//   value=batteryVoltage   ; a numeric key of the logger's JSON line
//   below=11.8             ; or above=
//   clear=12.2             ; the other side of the hysteresis (default: the threshold)
//   for=60                 ; seconds the condition, and later the clear, must hold
//   [alarm.fault]
//   lamp=any               ; or one lamp's key (lowVoltage, overLoad, ...)
//   [alarm.silent]
//   offline=300            ; seconds without an answer
//
// Each may add devices=1,3 (only these addresses) and repeat=SECONDS (a
// reminder while raised).
struct AlarmRule
{
    enum Kind { Value, Lamp, Offline };

    QString name;               // the section's name after "alarm."
    Kind kind = Value;
    LiveValue value = BatteryVoltage;
    bool below = true;          // raised under the threshold, else over it
    double threshold = 0;
    double clear = 0;
    // The thresholds are per 12 V of the system's voltage (the built-in
    // battery rule), scaled to 24, 36 or 48 V systems.
    bool perTwelveVolts = false;
    quint32 lampMask = 0;       // any of these status bits
    QString lampKey;            // "any" or the lamp's key
    int offlineSeconds = 0;
    int forSeconds = 0;
    int repeatSeconds = 0;      // 0: no reminders
    QList<int> devices;         // empty: every device

    bool covers(int address) const { return devices.isEmpty() || devices.contains(address); }
    // The key its value is reported under: the JSON key, the lamp, or "silentSeconds".
    QString valueKey() const;
};

// [notify] of config.ini: where alarms go beyond the journal and MQTT.
//
//   [notify]
//   command=/usr/local/bin/alarm-mail admin@example.org   ; no shell; the alarm as JSON on stdin
//   url=https://ntfy.sh/my-solar-alarms                   ; an HTTP(S) POST
//   format=json                                           ; a JSON body, else text
struct NotifyConfig
{
    QStringList command;   // the program and its arguments
    QUrl url;
    bool json = false;
};

// Reads [notify]; what is wrong, naming the key, or empty.
QString readNotifyConfig(const ConfigFile &config, NotifyConfig &notify);

struct AlarmConfig
{
    QVector<AlarmRule> rules;
    NotifyConfig notify;
    // [alarms] window=true: the window runs the rules too (the logger always does).
    bool window = false;
    // What is wrong, naming the section and key ("[alarm.x] below: ..."), or empty.
    QString fault;
};

// The built-in rules: battery low (11.5 V per 12 V, cleared at 12.2 per 12,
// held for 60 s), any fault lamp, and no answer for 300 s.
QVector<AlarmRule> defaultAlarmRules();

// The rules of config.ini: [alarm.NAME] sections, and the built-in ones
// unless [alarms] defaults=false. A section named as a built-in one
// replaces it. And [notify].
AlarmConfig readAlarmConfig(const ConfigFile &config);

// The nominal voltage of a system (12, 24, 36, 48 V) from its battery's
// voltage, as the controllers tell it at power-up.
int systemVoltageOf(double batteryVolts);

#endif
