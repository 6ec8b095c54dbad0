#ifndef SITE_H
#define SITE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "bus_config.h"
#include "bus_line.h"
#include "history_store.h"
#include "link_supervisor.h"
#include "live_sample.h"
#include "monitor_core.h"

class BusBridge;
class HistoryDelivery;
class MqttPublisher;
class Recorder;
struct MqttExtras;

struct SiteOptions
{
    QString configPath;    // config.ini: the link, [record], [mqtt]
    BusConfig bus;         // not enabled: the one device the link names
    bool record = true;    // false: no history, whatever [record] says
    QString dbPath;        // empty: [record] database, else the default
    LinkSupervisor::Timing timing;
};

// Every controller of one line and what is done with what each reads, built
// from the settings: the line and its supervisor, one core per device (a
// single device is a bus of one), the history they share, and per device
// its recorder, history delivery and MQTT entities (with a bus, each behind
// the line's bridge device). A device's pieces are made when it appears
// (listed, or found by a scan) and go when it is removed.
//
//   Site site(options);
//   connect(&site, &Site::sampleTaken, ...);    // lines, metrics, a web page
//   connect(&site, &Site::said, ...);           // the words for a log
//   if (!site.setUp()) fail(site.errorString());
//   site.start();  ...  site.stop();  site.finish();
class Site : public QObject
{
    Q_OBJECT

public:
    explicit Site(const SiteOptions &options, QObject *parent = nullptr);
    ~Site() override;

    void setTiming(const LinkSupervisor::Timing &timing) { supervisor_.setTiming(timing); }
    // How often addresses=scan looks again for devices switched on later.
    void setRescanInterval(int ms) { rescanTimer_.setInterval(ms); }

    // Opens the history, starts MQTT and adds the devices the settings list;
    // false when the MQTT settings cannot be started with (errorString()).
    // Nothing is sent on the line yet.
    bool setUp();
    // Connects and keeps polling until stop().
    void start();
    // Ends polling and the link; no sample is handed on afterwards.
    void stop();
    // Drops every device's pieces (their MQTT entities go "offline" without
    // a word), then commits the history; false, said, when samples were lost.
    bool finish();

    // A device at address from now on, with all its pieces; none when it is
    // there already.
    void addDevice(int address);
    void removeDevice(int address);

    QString errorString() const { return error_; }
    bool isBus() const { return options_.bus.enabled; }
    BusLine &line() { return line_; }
    LinkSupervisor &supervisor() { return supervisor_; }
    QList<int> addresses() const { return devices_.keys(); }
    MonitorCore *core(int address) const;
    Recorder *recorder(int address) const;
    MqttPublisher *publisher(int address) const;   // nullptr without MQTT
    HistoryStore *store() { return recording_ ? &store_ : nullptr; }

signals:
    void deviceAppeared(int address);
    // Its core and pieces are still there while this is handled, gone after.
    void deviceRemoved(int address);
    // Every answered live-value step and every identity read, after the
    // history and the broker had them; inside the poll that produced them.
    void sampleTaken(const LiveSample &sample);
    void identityTaken(const DeviceIdentity &identity);
    // The line's link, after the supervisor said it.
    void linkChanged(const MonitorCore::LinkEvent &event);
    // A device of a bus went offline (cycles without an answer) or answers again.
    void deviceOnlineChanged(int address, bool online);
    // Words about the link, the devices, the history and the broker, for a log.
    void said(const QString &text);
    // An older history file brought up to date in setUp(): how far, 0..100.
    void historyProgress(int percent);
    void stopped();

private:
    struct Device;

    LinkConfig linkForNextAttempt();
    bool openHistory();
    bool startMqtt();
    bool setUpPublishing(int address, Device &device);
    void onLinkChanged(const MonitorCore::LinkEvent &event);
    void onScanFinished(const QList<int> &answered);
    void onOnlineChanged(int address, bool online);

    SiteOptions options_;
    QString error_;
    // Declared before what records into it, so it goes last.
    HistoryStore store_;
    bool recording_ = false;
    bool mqttEnabled_ = false;
    std::unique_ptr<BusBridge> bridge_;
    BusLine line_;
    LinkSupervisor supervisor_;
    QMap<int, std::shared_ptr<Device>> devices_;
    QTimer rescanTimer_;
    bool stopping_ = false;
};

// The words for a second answer behind the first at address.
QString doubtfulText(int address);

#endif
