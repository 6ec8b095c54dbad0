/*
 * Runs the logger for a whole bus line: each configured or scanned address gets a core from the
 * line and a recorder of its own, and every sample and identity those recorders take goes to each
 * added sink. start() registers the configured addresses and connects. Link events from the line's
 * carrier then drive the retry object, the silence watchdog and the periodic rescans. A scan adds
 * the answering addresses that are not polled yet. stop() sets stopping_ before it drops the link,
 * so no later event reconnects.
 */
#include "bus_logger.h"

#include <QDateTime>
#include <QMetaEnum>
#include <QTextStream>

#include "config_file.h"
#include "link_config.h"

namespace {

void say(const QString &line)
{
    QTextStream(stderr) << "solar-logger: " << line << '\n';
}

// The name comes from Qt's meta-enum; a value with no enumerator prints "?" rather than passing a
// null pointer to fromLatin1.
QString reasonText(MonitorCore::LinkReason reason)
{
    const char *key = QMetaEnum::fromType<MonitorCore::LinkReason>().valueToKey(int(reason));
    return QString::fromLatin1(key ? key : "?");
}

QString addressList(const QList<int> &addresses)
{
    QStringList parts;
    for (int a : addresses)
        parts.append(QString::number(a));
    // An empty list reads "none", so the scan message never shows a blank where the addresses go.
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

} // namespace

BusLogger::BusLogger(const QString &configPath, const BusConfig &bus, QObject *parent)
    : QObject(parent), configPath_(configPath), bus_(bus)
{
    line.carrier().configPath = configPath;
    // A negative interval in the bus settings selects BusLine::StepPace instead of a fixed cycle
    // length.
    line.setCycleInterval(bus.intervalMs < 0 ? BusLine::StepPace : bus.intervalMs);
    line.setOfflineInterval(bus.offlineIntervalMs);
    connect(&silenceTimer_, &QTimer::timeout, this, &BusLogger::checkSilence);
    rescanTimer_.setInterval(ScanRepeatMs);
    // A rescan is skipped while the link is down or the previous scan still runs, so scans never
    // overlap.
    connect(&rescanTimer_, &QTimer::timeout, this, [this] {
        if (line.linkIsUp() && !line.scanning())
            line.scan(BusScanFirst, BusScanLast);
    });
    // A direct connection handles each link change the moment the carrier emits it.
    connect(&line.carrier(), &MonitorCore::linkChanged, this, &BusLogger::onLinkChanged,
            Qt::DirectConnection);
    connect(&line, &BusLine::scanFinished, this, &BusLogger::onScanFinished);
    connect(&line, &BusLine::deviceOnlineChanged, this, [this](int address, bool online) {
        say(online ? QStringLiteral("address %1 answers again").arg(address)
                   : QStringLiteral("address %1 offline: %2 cycles without an answer; asked once every %3 s")
                         .arg(address).arg(BusLine::FailedCyclesOffline)
                         .arg(bus_.offlineIntervalMs / 1000.0));
    });
    connect(&line, &BusLine::doubtfulAnswers, this, [](int address) { say(doubtfulText(address)); });
    // The default timing gives the retry, the connect timeout and the silence timer values before
    // any caller sets its own.
    setTiming(HeadlessLogger::Timing());
}

BusLogger::~BusLogger()
{
    // Signals that the line and the cores emit while they are torn down no longer reach this
    // object. Each recorder is also stopped first.
    disconnect(&line.carrier(), nullptr, this, nullptr);
    disconnect(&line, nullptr, this, nullptr);
    for (const auto &d : qAsConst(devices_)) {
        d->recorder->stop();
        disconnect(d->core, nullptr, this, nullptr);
    }
}

void BusLogger::setTiming(const HeadlessLogger::Timing &timing)
{
    timing_ = timing;
    retry_.setTiming(timing.firstRetryMs, timing.maxRetryMs);
    line.carrier().setConnectTimeout(timing.connectTimeoutMs);
    // The silence check runs four times per silence window, but no more often than every 100 ms.
    // For example, silenceMs 2000 gives 500 ms, and silenceMs 200 gives 100 ms.
    silenceTimer_.setInterval(qMax(100, timing.silenceMs / 4));
}

void BusLogger::start()
{
    retry_.linkUp();
    for (int a : qAsConst(bus_.addresses))
        addDevice(a);
    reconnect();
}

void BusLogger::stop()
{
    // A second call does nothing, so stopped is emitted once.
    if (stopping_)
        return;
    stopping_ = true;
    for (const auto &d : qAsConst(devices_))
        d->recorder->stop();
    retry_.stop();
    silenceTimer_.stop();
    rescanTimer_.stop();
    // stopping_ is already set, so the Down event this causes schedules no retry.
    if (line.linkIsUp())
        line.disconnectLink();
    emit stopped();
}

void BusLogger::addDevice(int address)
{
    // A duplicate address is ignored. This matters because a scan may report addresses that are
    // already polled.
    if (devices_.contains(address))
        return;
    // The link settings are read again from the config file on every add, so a device found by a
    // later scan uses the file as it is then.
    const LinkConfig link = readLinkConfig(ConfigFile(configPath_));
    auto d = std::make_shared<Device>();
    d->core = line.addDevice(address, bus_.controllerFor(address, link.controller));
    d->recorder = std::make_unique<Recorder>(*d->core);
    // An answer from any device restarts the silence clock, so the watchdog fires only when the
    // whole line is quiet.
    connect(d->core, &MonitorCore::stepAnswered, this, [this] { sinceAnswer_.start(); },
            Qt::DirectConnection);
    connect(d->recorder.get(), &Recorder::sampleTaken, this, [this](const LiveSample &sample) {
        for (SampleSink *sink : qAsConst(sinks_))
            sink->writeSample(sample);
    }, Qt::DirectConnection);
    connect(d->recorder.get(), &Recorder::identityTaken, this, [this](const DeviceIdentity &identity) {
        // Each identity is stamped with the current time and the UTC offset at that moment.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const int offset = utcOffsetNow(now);
        for (SampleSink *sink : qAsConst(sinks_))
            sink->writeIdentity(identity, now, offset);
    }, Qt::DirectConnection);
    // The setup hook gets the recorder before the device is stored, so the store and publisher are
    // attached before the device is known as polled.
    if (setupDevice_)
        setupDevice_(address, *d->recorder);
    devices_.insert(address, d);
}

void BusLogger::onScanFinished(const QList<int> &answered)
{
    if (stopping_)
        return;
    QList<int> fresh;
    for (int a : answered)
        if (!devices_.contains(a))
            fresh.append(a);
    say(QStringLiteral("scan of %1..%2: %3 answered%4")
            .arg(BusScanFirst).arg(BusScanLast).arg(addressList(answered))
            .arg(fresh.isEmpty() ? QString() : QStringLiteral(", polling %1 from now on").arg(addressList(fresh))));
    for (int a : qAsConst(fresh))
        addDevice(a);
}

void BusLogger::reconnect()
{
    if (stopping_)
        return;
    line.connectLink(readLinkConfig(ConfigFile(configPath_)));
}

void BusLogger::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    QString text = QStringLiteral("link %1: %2")
                       .arg(event.state == MonitorCore::LinkState::Up ? QStringLiteral("up")
                            : event.state == MonitorCore::LinkState::Connecting ? QStringLiteral("connecting")
                                                                                 : QStringLiteral("down"),
                            reasonText(event.reason));
    if (!event.portName.isEmpty())
        text += QStringLiteral(" ") + event.portName;
    if (!event.errorText.isEmpty())
        text += QStringLiteral(" (") + event.errorText + QStringLiteral(")");
    if (event.permissionDenied)
        text += QStringLiteral(" - is this user in the dialout group?");
    say(text);

    switch (event.state) {
    case MonitorCore::LinkState::Up:
        retry_.linkUp();
        sinceAnswer_.start();
        silenceTimer_.start();
        if (bus_.scan) {
            line.scan(BusScanFirst, BusScanLast);
            rescanTimer_.start();
        }
        return;
    case MonitorCore::LinkState::Connecting:
        return;
    case MonitorCore::LinkState::Down:
        silenceTimer_.stop();
        rescanTimer_.stop();
        // The timers stop on every Down. A retry follows unless the logger is stopping, or unless
        // the user closed the link for a reason other than the silence drop.
        if (stopping_)
            return;
        if (event.reason == MonitorCore::LinkReason::ClosedByUser && !droppingSilentLink_)
            return;
        // The flag marks only the one close made by checkSilence, so it is cleared once that Down
        // has been seen.
        droppingSilentLink_ = false;
        retry_.linkDown(event);
        return;
    }
}

// No device of the line answered for a while: the link is begun anew.
void BusLogger::checkSilence()
{
    // The check waits while a scan runs, and an elapsed time of less than silenceMs leaves the
    // link alone.
    if (!line.linkIsUp() || line.scanning() || sinceAnswer_.elapsed() < timing_.silenceMs)
        return;
    say(QStringLiteral("no answer on the line for %1 ms").arg(sinceAnswer_.elapsed()));
    droppingSilentLink_ = true;
    line.disconnectLink();
}
