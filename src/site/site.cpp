/*
 * Runs a logging site: one BusLine with its LinkSupervisor, a Device per polled address holding a
 * core, a recorder and, with MQTT, a publisher, history delivery and extras, plus a history store
 * and, on a bus, a BusBridge. setUp opens the history, starts MQTT and only then adds the devices,
 * because each device's publishing needs the bridge and the store. start and stop drive the
 * supervisor, and finish removes every device, drops the bridge and flushes the store. With
 * scanning enabled, a scan on each link up and every ScanRepeatMs after that adds the addresses
 * that answered.
 */
#include "site.h"

#include <QFileInfo>

#include "bus_bridge.h"
#include "config_file.h"
#include "history_delivery.h"
#include "link_config.h"
#include "mqtt_extras_feeds.h"
#include "mqtt_publisher.h"
#include "recorder.h"

namespace {

QString addressList(const QList<int> &addresses)
{
    QStringList parts;
    for (int a : addresses)
        parts.append(QString::number(a));
    // An empty list prints "none", so a scan with no answers still reads as a sentence.
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

} // namespace

QString doubtfulText(int address)
{
    return QStringLiteral("two devices seem to answer at address %1: their readings are left out; "
                          "give each controller its own address")
        .arg(address);
}

// What one device has beside its core; what feeds the publisher goes first.
struct Site::Device
{
    MonitorCore *core = nullptr;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<MqttPublisher> publisher;
    std::unique_ptr<HistoryDelivery> delivery;
    std::unique_ptr<MqttExtras> extras;

    // recorder->stop relies on a recorder always being set; addDevice sets it before the Device is
    // stored.
    ~Device()
    {
        recorder->stop();
        extras.reset();
        delivery.reset();
        if (publisher) {
            // "offline" and a clean goodbye, without a word at the end.
            QObject::disconnect(publisher.get(), nullptr, nullptr, nullptr);
            publisher->stop();
        }
    }
};

Site::Site(const SiteOptions &options, QObject *parent)
    : QObject(parent),
      options_(options),
      supervisor_(line_, [this] { return linkForNextAttempt(); })
{
    line_.carrier().configPath = options.configPath;
    supervisor_.setBus(isBus());
    supervisor_.setTiming(options.timing);
    if (isBus()) {
        line_.setCycleInterval(options.bus.intervalMs < 0 ? BusLine::StepPace : options.bus.intervalMs);
        line_.setOfflineInterval(options.bus.offlineIntervalMs);
    }
    rescanTimer_.setInterval(ScanRepeatMs);
    connect(&rescanTimer_, &QTimer::timeout, this, [this] {
        if (line_.linkIsUp() && !line_.scanning())
            line_.scan(BusScanFirst, BusScanLast);
    });
    connect(&supervisor_, &LinkSupervisor::said, this, &Site::said);
    connect(&supervisor_, &LinkSupervisor::linkChanged, this, &Site::onLinkChanged);
    connect(&line_, &BusLine::scanFinished, this, &Site::onScanFinished);
    connect(&line_, &BusLine::deviceOnlineChanged, this, &Site::onOnlineChanged);
    connect(&line_, &BusLine::doubtfulAnswers, this, [this](int address) { emit said(doubtfulText(address)); });

    connect(&store_, &HistoryStore::errorOccurred, this,
            [this](const QString &text) { emit said(text + QStringLiteral("; polling goes on")); });
    connect(&store_, &HistoryStore::migrationProgress, this, &Site::historyProgress);
    connect(&store_, &HistoryStore::writeRecovered, this, [this](qint64 dropped) {
        QString text = QStringLiteral("history file %1 takes writes again").arg(store_.path());
        if (dropped > 0)
            text += QStringLiteral("; %1 readings were dropped, the oldest, past the %2 held")
                        .arg(dropped)
                        .arg(HistoryStore::MaxPendingSamples);
        emit said(text);
    });
}

Site::~Site()
{
    // Disconnected first, so signals the line gives while devices are torn down reach no slot of
    // this site; the devices go before the bridge their publishers sit behind.
    disconnect(&line_, nullptr, this, nullptr);
    devices_.clear();
    bridge_.reset();
}

MonitorCore *Site::core(int address) const
{
    // devices_.value gives a null pointer for an unknown address, so each getter then returns
    // null.
    const auto d = devices_.value(address);
    return d ? d->core : nullptr;
}

Recorder *Site::recorder(int address) const
{
    const auto d = devices_.value(address);
    return d ? d->recorder.get() : nullptr;
}

MqttPublisher *Site::publisher(int address) const
{
    const auto d = devices_.value(address);
    return d ? d->publisher.get() : nullptr;
}

bool Site::setUp()
{
    // The result says whether recording was wanted, not whether the file opened: a failed open
    // still returns true.
    recording_ = openHistory();
    if (!startMqtt())
        return false;
    if (isBus()) {
        for (int a : qAsConst(options_.bus.addresses))
            addDevice(a);
    } else {
        // Over TCP the engine keeps the address it has (1 at the start); a
        // serial link names it.
        addDevice(readLinkConfig(ConfigFile(options_.configPath)).deviceAddress(1));
    }
    // With MQTT on, a device whose publisher failed to start makes the whole setup fail.
    for (const auto &d : qAsConst(devices_)) {
        if (mqttEnabled_ && !d->publisher) {
            error_ = QStringLiteral("not started: see [mqtt] in %1").arg(options_.configPath);
            return false;
        }
    }
    return true;
}

// Unless recording is off (--no-record, or [record] enabled=false without
// a file named); a file that cannot be opened is said, and polling goes on.
bool Site::openHistory()
{
    const RecordConfig record = readRecordConfig(ConfigFile(options_.configPath), true);
    if (!options_.record || (options_.dbPath.isEmpty() && !record.enabled))
        return false;
    store_.applySettings(record);
    // An explicit dbPath wins over the config's path, and either one is made absolute, so the path
    // that is said and stored does not depend on the working directory.
    const QString path = QFileInfo(options_.dbPath.isEmpty() ? historyPath(record, options_.configPath)
                                                             : options_.dbPath)
                             .absoluteFilePath();
    if (store_.open(path))
        emit said(QStringLiteral("recording to %1").arg(store_.path()));
    return true;
}

// A bus is a device of its own in MQTT, the bridge every controller of the
// line is published behind.
bool Site::startMqtt()
{
    const MqttConfig mqtt = readMqttConfig(ConfigFile(options_.configPath));
    mqttEnabled_ = mqtt.enabled;
    if (!mqttEnabled_)
        return true;
    for (const QString &warning : mqtt.warnings)
        emit said(warning);
    // A single device publishes with the plain config; only a bus gets a bridge, named after its
    // serial port or after host:port.
    if (!isBus())
        return true;
    const LinkConfig link = readLinkConfig(ConfigFile(options_.configPath));
    bridge_ = std::make_unique<BusBridge>(mqtt, link.serial() ? link.serialPort
                                                              : QStringLiteral("%1:%2").arg(link.host).arg(link.port));
    if (!bridge_->start()) {
        error_ = bridge_->errorString();
        return false;
    }
    return true;
}

void Site::addDevice(int address)
{
    // A duplicate address, whether from the configured list or from a scan, is ignored.
    if (devices_.contains(address))
        return;
    // A single device takes the link's type at every connect; a bus's may have its own.
    const QString controller =
        isBus() ? options_.bus.controllerFor(address, readLinkConfig(ConfigFile(options_.configPath)).controller)
                : QString();
    auto d = std::make_shared<Device>();
    d->core = line_.addDevice(address, controller);
    d->recorder = std::make_unique<Recorder>(*d->core);
    // Every answer of this core restarts the supervisor's silence clock.
    supervisor_.watch(d->core);
    connect(d->recorder.get(), &Recorder::sampleTaken, this, &Site::sampleTaken, Qt::DirectConnection);
    connect(d->recorder.get(), &Recorder::identityTaken, this, &Site::identityTaken, Qt::DirectConnection);
    d->recorder->setStore(store());
    if (mqttEnabled_)
        setUpPublishing(address, *d);
    devices_.insert(address, d);
    emit deviceAppeared(address);
}

// The device's own broker connection, so that its last will is its own;
// what the broker missed goes out from the history; energy today, the link
// figures and the load switch beside the live values.
bool Site::setUpPublishing(int address, Device &d)
{
    // Behind a bridge each device gets the bridge's settings for its address; a single device
    // reads the MQTT config again.
    MqttConfig config = bridge_ ? bridge_->deviceConfig(address) : readMqttConfig(ConfigFile(options_.configPath));
    config.warnings.clear();   // said once, at setUp()
    auto publisher = std::make_unique<MqttPublisher>();
    connect(publisher.get(), &MqttPublisher::linkChanged, this, [this, address](const MqttLinkStatus &status) {
        emit said(isBus() ? QStringLiteral("address %1: %2").arg(address).arg(status.text) : status.text);
    });
    if (!publisher->start(config, address)) {
        emit said(publisher->errorString());
        return false;
    }
    d.publisher = std::move(publisher);
    d.recorder->setPublisher(d.publisher.get());
    // A delivery needs the store, so one is only made while recording.
    if (recording_) {
        d.delivery = std::make_unique<HistoryDelivery>(&store_, d.publisher.get());
        d.recorder->setDelivery(d.delivery.get());
    }
    d.extras = std::make_unique<MqttExtras>();
    addMqttExtras(line_, *d.recorder, store(), *d.publisher, *d.extras);
    return true;
}

void Site::removeDevice(int address)
{
    if (!devices_.contains(address))
        return;
    // Whoever holds its core lets go now, while it is still there.
    emit deviceRemoved(address);
    std::shared_ptr<Device> d = devices_.take(address);
    // Removes the supervisor's watch on this core, so no answer from a core being torn down
    // reaches it.
    disconnect(d->core, nullptr, &supervisor_, nullptr);
    d.reset();   // its pieces go before its core
    // The line frees the core only after every piece that used it is gone.
    line_.removeDevice(address);
}

void Site::start()
{
    stopping_ = false;
    supervisor_.start();
}

void Site::stop()
{
    // A second stop does nothing, so stopped is emitted once per start.
    if (stopping_)
        return;
    stopping_ = true;
    for (const auto &d : qAsConst(devices_))
        d->recorder->stop();
    rescanTimer_.stop();
    supervisor_.stop();
    emit stopped();
}

bool Site::finish()
{
    const QList<int> all = devices_.keys();
    for (int a : all)
        removeDevice(a);
    bridge_.reset();
    if (!recording_)
        return true;
    // A store that never opened counts as written; the result is false if the flush failed or any
    // sample was lost.
    const bool written = !store_.isOpen() || store_.flush();
    if (store_.lostSamples() > 0)
        emit said(QStringLiteral("%1 samples could not be recorded in %2")
                      .arg(store_.lostSamples())
                      .arg(store_.path().isEmpty() ? HistoryStore::defaultPath() : store_.path()));
    return written && store_.lostSamples() == 0;
}

// A single device's address is read afresh with the link: a serial link
// names it, over TCP the engine keeps the one it has.
LinkConfig Site::linkForNextAttempt()
{
    const LinkConfig link = readLinkConfig(ConfigFile(options_.configPath));
    // Only a single device outside a bus can change address. When it does, the same Device is
    // re-keyed under the new address: a serial config naming 3 while the core has 1 moves the
    // entry from key 1 to key 3.
    if (!isBus() && devices_.size() == 1) {
        const int before = devices_.firstKey();
        const auto d = devices_.first();
        line_.setAddress(d->core, link.deviceAddress(d->core->deviceAddress()));
        const int now = d->core->deviceAddress();
        if (now != before) {
            devices_.remove(before);
            devices_.insert(now, d);
        }
    }
    return link;
}

void Site::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    // Scans run only when enabled and not while stopping; a lost link also stops the repeat timer
    // until the next time the link comes up.
    if (event.state == MonitorCore::LinkState::Up && options_.bus.scan && !stopping_) {
        line_.scan(BusScanFirst, BusScanLast);
        rescanTimer_.start();
    } else if (event.state == MonitorCore::LinkState::Down) {
        rescanTimer_.stop();
    }
    emit linkChanged(event);
}

void Site::onScanFinished(const QList<int> &answered)
{
    if (stopping_)
        return;
    // Only addresses not yet polled are added, so a rescan that finds the same devices changes
    // nothing but the message. For example, answers from 1, 2 and 5, with 1 and 2 already polled,
    // read "1, 2, 5 answered, polling 5 from now on".
    QList<int> fresh;
    for (int a : answered)
        if (!devices_.contains(a))
            fresh.append(a);
    emit said(QStringLiteral("scan of %1..%2: %3 answered%4")
                  .arg(BusScanFirst)
                  .arg(BusScanLast)
                  .arg(addressList(answered))
                  .arg(fresh.isEmpty() ? QString()
                                       : QStringLiteral(", polling %1 from now on").arg(addressList(fresh))));
    for (int a : qAsConst(fresh))
        addDevice(a);
}

void Site::onOnlineChanged(int address, bool online)
{
    // Only a bus reports and publishes online changes.
    if (!isBus())
        return;
    emit said(online ? QStringLiteral("address %1 answers again").arg(address)
                     : QStringLiteral("address %1 offline: %2 cycles without an answer; asked once every %3 s")
                           .arg(address)
                           .arg(BusLine::FailedCyclesOffline)
                           .arg(options_.bus.offlineIntervalMs / 1000.0));
    // Only a device that has a publisher gets the availability.
    if (MqttPublisher *p = publisher(address))
        p->setAvailable(address, online);
    emit deviceOnlineChanged(address, online);
}
