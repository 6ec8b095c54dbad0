/*
 * Connects one Site to one AlarmEngine: device arrivals and removals keep the engine's devices and
 * the local address list in step, samples go straight into the engine, and each engine alarm goes
 * on to the MQTT publisher, the notifier and the two signals. Devices the site already lists are
 * added at the end of the constructor, after every connection is in place.
 */
#include "site_alarms.h"

#include "mqtt_publisher.h"
#include "site.h"

SiteAlarms::SiteAlarms(Site &site, const AlarmConfig &config, QObject *parent)
    : QObject(parent), site_(site), engine_(config.rules), notifier_(config.notify)
{
    connect(&notifier_, &AlarmNotifier::said, this, &SiteAlarms::said);
    connect(&site, &Site::deviceAppeared, this, &SiteAlarms::onDeviceAppeared);
    // Removal also drops the address from addresses_, so states() stops listing it.
    connect(&site, &Site::deviceRemoved, this, [this](int address) {
        engine_.removeDevice(address);
        addresses_.removeAll(address);
    });
    // A direct connection, so each sample reaches the engine in the emitting thread before the
    // emit returns.
    connect(&site, &Site::sampleTaken, this, [this](const LiveSample &sample) {
        // A single device's address may change at a reconnect.
        if (!engine_.hasDevice(sample.address) && site_.core(sample.address))
            onDeviceAppeared(sample.address);
        engine_.takeSample(sample);
    }, Qt::DirectConnection);
    connect(&engine_, &AlarmEngine::alarm, this, &SiteAlarms::onAlarm);
    for (int a : site.addresses())
        onDeviceAppeared(a);
}

void SiteAlarms::onDeviceAppeared(int address)
{
    // The history is open once the site has set up, before its first device.
    if (!logSet_) {
        logSet_ = true;
        engine_.setLog(site_.store());
    }
    // The publisher learns the names of the rules covering this address before the engine starts
    // following the device.
    if (MqttPublisher *p = site_.publisher(address)) {
        QStringList names;
        for (const AlarmRule &r : engine_.rules())
            if (r.covers(address))
                names.append(r.name);
        p->setAlarmRules(names);
    }
    engine_.addDevice(address);
    addresses_.append(address);
    // Raised before a restart: the broker is told the state, without an event.
    if (MqttPublisher *p = site_.publisher(address))
        for (const AlarmEngine::Active &a : engine_.active())
            if (a.address == address)
                p->publishAlarm(address, a.rule, true, QByteArray());
}

void SiteAlarms::onAlarm(const AlarmEvent &event)
{
    emit said(alarmEventText(event));
    // The broker has each raise and clear; its binary sensor says "still raised".
    MqttPublisher *p = site_.publisher(event.address);
    // Reminders reach the notifier and the signals but not the broker, which gets only raises and
    // clears.
    if (p && event.kind != AlarmEvent::Reminder)
        p->publishAlarm(event.address, event.rule, event.kind == AlarmEvent::Raised, alarmEventJson(event));
    notifier_.notify(event);
    emit alarm(event);
}

// Lists addresses in the order they appeared and, for each, the covering rules in the engine's
// order; a pair counts as raised when any active entry matches both its address and its rule name.
QVector<SiteAlarms::State> SiteAlarms::states() const
{
    const QVector<AlarmEngine::Active> active = engine_.active();
    QVector<State> out;
    for (int a : addresses_) {
        for (const AlarmRule &r : engine_.rules()) {
            if (!r.covers(a))
                continue;
            State s{a, r.name, false};
            for (const AlarmEngine::Active &x : active)
                s.raised = s.raised || (x.address == a && x.rule == r.name);
            out.append(s);
        }
    }
    return out;
}
