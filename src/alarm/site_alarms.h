#ifndef SITE_ALARMS_H
#define SITE_ALARMS_H

#include <QObject>
#include <QString>
#include <QVector>

#include "alarm_engine.h"
#include "alarm_notifier.h"

class Site;

// The alarms of a site: its devices' readings into the engine as devices
// come and go, the log in its history, and every notice out to the device's
// MQTT entities, to [notify] and as one line said. Made before site.setUp(), so the
// devices listed in the settings are followed from their start.
class SiteAlarms : public QObject
{
    Q_OBJECT

public:
    SiteAlarms(Site &site, const AlarmConfig &config, QObject *parent = nullptr);

    AlarmEngine &engine() { return engine_; }
    AlarmNotifier &notifier() { return notifier_; }

    // Every rule at every device it covers, raised or not: the metrics' series.
    struct State
    {
        int address = 0;
        QString rule;
        bool raised = false;
    };
    QVector<State> states() const;

signals:
    // One line per raise, clear and reminder.
    void said(const QString &text);
    // After every notice, once its channels had it.
    void alarm(const AlarmEvent &event);

private:
    void onDeviceAppeared(int address);
    void onAlarm(const AlarmEvent &event);

    Site &site_;
    AlarmEngine engine_;
    AlarmNotifier notifier_;
    bool logSet_ = false;
    QVector<int> addresses_;
};

#endif
