/*
 * Keeps one device polled through a BusLine that holds only it, and brings the link back by
 * itself. The constructor wires the carrier's link changes, the core's answers and the recorder's
 * samples to this object. start() tells LinkRetry the link is up and connects at once. Each later
 * Down event is handed to LinkRetry, whose callback calls reconnect() again. A silence timer runs
 * only while the link is up and drops a link whose device has stopped answering. stop() sets a
 * flag that reconnect() and the Down branch check before planning anything.
 */
#include "headless_logger.h"

#include <QDateTime>
#include <QMetaEnum>
#include <QTextStream>

#include "config_file.h"
#include "link_config.h"

namespace {

QString reasonText(MonitorCore::LinkReason reason)
{
    // valueToKey gives null for a value the enum does not declare, so such a reason is printed as
    // "?".
    const char *key = QMetaEnum::fromType<MonitorCore::LinkReason>().valueToKey(int(reason));
    return QString::fromLatin1(key ? key : "?");
}

void say(const QString &line)
{
    QTextStream(stderr) << "solar-logger: " << line << '\n';
}

} // namespace

// The message for the line's doubtfulAnswers signal: address 3 gives "two devices seem to answer
// at address 3: ...".
QString doubtfulText(int address)
{
    return QStringLiteral("two devices seem to answer at address %1: their readings are left out; "
                          "give each controller its own address")
        .arg(address);
}

// Over TCP the engine keeps the address it has (1 at the start); a serial
// link names it.
HeadlessLogger::HeadlessLogger(const QString &configPath, QObject *parent)
    : QObject(parent),
      core(*line.addDevice(readLinkConfig(ConfigFile(configPath)).deviceAddress(1))),
      configPath_(configPath)
{
    // The carrier and the core get the path as well; configPath_ is what reconnect() rereads
    // before each attempt.
    line.carrier().configPath = configPath;
    core.configPath = configPath;
    connect(&silenceTimer_, &QTimer::timeout, this, &HeadlessLogger::checkSilence);
    // DirectConnection runs the handler inside the emitting call, so the retry is planned and the
    // silence timer set before the carrier's call returns.
    connect(&line.carrier(), &MonitorCore::linkChanged, this, &HeadlessLogger::onLinkChanged,
            Qt::DirectConnection);
    // Any answer at all shows the device is alive.
    connect(&core, &MonitorCore::stepAnswered, this, [this] { sinceAnswer_.start(); },
            Qt::DirectConnection);
    connect(&recorder, &Recorder::sampleTaken, this, &HeadlessLogger::onSample, Qt::DirectConnection);
    connect(&recorder, &Recorder::identityTaken, this, &HeadlessLogger::onIdentity,
            Qt::DirectConnection);
    connect(&line, &BusLine::doubtfulAnswers, this, [](int address) { say(doubtfulText(address)); });
    // Applies the default Timing, so the retry steps, the connect timeout and the check interval
    // are set even if the caller never calls setTiming().
    setTiming(Timing());
}

HeadlessLogger::~HeadlessLogger()
{
    // Cut first, so signals raised while the recorder stops or the members are torn down no longer
    // reach this object's slots.
    disconnect(&core, nullptr, this, nullptr);
    disconnect(&line.carrier(), nullptr, this, nullptr);
    recorder.stop();
}

void HeadlessLogger::setTiming(const Timing &timing)
{
    timing_ = timing;
    retry_.setTiming(timing.firstRetryMs, timing.maxRetryMs);
    line.carrier().setConnectTimeout(timing.connectTimeoutMs);
    // Checks four times per silence span, never more often than every 100 ms. With silenceMs
    // 120000 it checks every 30000 ms; with silenceMs 200 it checks every 100 ms.
    silenceTimer_.setInterval(qMax(100, timing.silenceMs / 4));
}

void HeadlessLogger::start()
{
    retry_.linkUp();
    reconnect();
}

void HeadlessLogger::stop()
{
    // A second call does nothing, so stopped() is emitted once.
    if (stopping_)
        return;
    stopping_ = true;
    recorder.stop();
    retry_.stop();
    silenceTimer_.stop();
    // Any Down event that follows finds stopping_ set and plans no retry.
    if (line.linkIsUp())
        line.disconnectLink();
    emit stopped();
}

void HeadlessLogger::reconnect()
{
    if (stopping_)
        return;
    // Every failure arrives as a link change, which plans the next attempt.
    const LinkConfig link = readLinkConfig(ConfigFile(configPath_));
    // The file is reread at every attempt, so a changed link or address takes effect on the next
    // reconnect. The core's current address is used when the link names none.
    line.setAddress(&core, link.deviceAddress(core.deviceAddress()));
    line.connectLink(link);
}

void HeadlessLogger::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    // Example: an Up event with port /dev/ttyUSB0 and no error text reads "link up: <reason key>
    // /dev/ttyUSB0".
    QString line = QStringLiteral("link %1: %2")
                       .arg(event.state == MonitorCore::LinkState::Up
                                ? QStringLiteral("up")
                                : event.state == MonitorCore::LinkState::Connecting
                                      ? QStringLiteral("connecting")
                                      : QStringLiteral("down"),
                            reasonText(event.reason));
    if (!event.portName.isEmpty())
        line += QStringLiteral(" ") + event.portName;
    if (!event.errorText.isEmpty())
        line += QStringLiteral(" (") + event.errorText + QStringLiteral(")");
    if (event.permissionDenied)
        line += QStringLiteral(" - is this user in the dialout group?");
    say(line);

    switch (event.state) {
    case MonitorCore::LinkState::Up:
        retry_.linkUp();
        // A fresh link gets a full silence span before checkSilence may drop it.
        sinceAnswer_.start();
        silenceTimer_.start();
        return;
    case MonitorCore::LinkState::Connecting:
        return;
    case MonitorCore::LinkState::Down:
        silenceTimer_.stop();
        if (stopping_)
            return;
        // A close asked for by the user is final, unless checkSilence caused it. The flag is
        // cleared below, so a later real user close stays final.
        if (event.reason == MonitorCore::LinkReason::ClosedByUser && !droppingSilentLink_)
            return;
        droppingSilentLink_ = false;
        ++reconnects_;
        retry_.linkDown(event);
        return;
    }
}

// A device that restarted behind a network module, or hangs, keeps the
// socket open but answers nothing: after a while the link is begun anew.
void HeadlessLogger::checkSilence()
{
    // sinceAnswer_ counts from the last answered step or the last link-up, whichever came later.
    if (!line.linkIsUp() || sinceAnswer_.elapsed() < timing_.silenceMs)
        return;
    say(QStringLiteral("no answer for %1 ms").arg(sinceAnswer_.elapsed()));
    droppingSilentLink_ = true;
    line.disconnectLink();
}

void HeadlessLogger::onSample(const LiveSample &sample)
{
    for (SampleSink *sink : qAsConst(sinks_))
        sink->writeSample(sample);
}

void HeadlessLogger::onIdentity(const DeviceIdentity &identity)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const int offset = utcOffsetNow(now);
    for (SampleSink *sink : qAsConst(sinks_))
        sink->writeIdentity(identity, now, offset);
}
