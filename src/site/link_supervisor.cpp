/*
 * Drives one line's link. start connects, and every link change from the line's carrier is put
 * into words and passed on. A loss hands the event to LinkRetry, whose timers call connectNow. A
 * silence timer drops a link on which no watched core has answered for silenceMs. The link config
 * comes through the callback at every attempt. A drop the supervisor makes for silence is marked,
 * so its ClosedByUser event still leads to a retry, while a close asked for by stop or from
 * outside does not.
 */
#include "link_supervisor.h"

#include <QMetaEnum>

namespace {

QString reasonText(MonitorCore::LinkReason reason)
{
    // valueToKey gives null for a value the enum does not list, and that prints as "?".
    const char *key = QMetaEnum::fromType<MonitorCore::LinkReason>().valueToKey(int(reason));
    return QString::fromLatin1(key ? key : "?");
}

} // namespace

LinkSupervisor::LinkSupervisor(BusLine &line, std::function<LinkConfig()> linkConfig, QObject *parent)
    : QObject(parent), line_(line), linkConfig_(std::move(linkConfig))
{
    connect(&silenceTimer_, &QTimer::timeout, this, &LinkSupervisor::checkSilence);
    connect(&retry_, &LinkRetry::said, this, &LinkSupervisor::said);
    // Direct, so the change is handled within the carrier's own emit, in its thread.
    connect(&line_.carrier(), &MonitorCore::linkChanged, this, &LinkSupervisor::onLinkChanged,
            Qt::DirectConnection);
    setTiming(Timing());
}

LinkSupervisor::~LinkSupervisor()
{
    disconnect(&line_.carrier(), nullptr, this, nullptr);
}

void LinkSupervisor::setTiming(const Timing &timing)
{
    timing_ = timing;
    retry_.setTiming(timing.firstRetryMs, timing.maxRetryMs);
    line_.carrier().setConnectTimeout(timing.connectTimeoutMs);
    // The check runs four times per silence span, but no more often than every 100 ms: the default
    // 120000 gives a check every 30000 ms, so a silent link is dropped at most about a quarter
    // span late.
    silenceTimer_.setInterval(qMax(100, timing.silenceMs / 4));
}

void LinkSupervisor::watch(MonitorCore *core)
{
    connect(core, &MonitorCore::stepAnswered, this, [this] { sinceAnswer_.start(); },
            Qt::DirectConnection);
}

void LinkSupervisor::start()
{
    stopping_ = false;
    retry_.linkUp();
    connectNow();
}

void LinkSupervisor::stop()
{
    stopping_ = true;
    retry_.stop();
    silenceTimer_.stop();
    if (line_.linkIsUp())
        line_.disconnectLink();
}

// Every failure arrives as a link change, which plans the next attempt.
void LinkSupervisor::connectNow()
{
    if (!stopping_)
        line_.connectLink(linkConfig_());
}

QString LinkSupervisor::linkText(const MonitorCore::LinkEvent &event)
{
    QString text = QStringLiteral("link %1: %2")
                       .arg(event.state == MonitorCore::LinkState::Up           ? QStringLiteral("up")
                            : event.state == MonitorCore::LinkState::Connecting ? QStringLiteral("connecting")
                                                                                : QStringLiteral("down"),
                            reasonText(event.reason));
    if (!event.portName.isEmpty())
        text += QStringLiteral(" ") + event.portName;
    if (!event.errorText.isEmpty())
        text += QStringLiteral(" (") + event.errorText + QStringLiteral(")");
    if (event.permissionDenied)
        text += QStringLiteral(" - is this user in the dialout group?");
    return text;
}

void LinkSupervisor::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    emit said(linkText(event));
    switch (event.state) {
    case MonitorCore::LinkState::Up:
        retry_.linkUp();
        // Coming up counts as an answer, so the silence clock starts from the moment of
        // connection.
        sinceAnswer_.start();
        silenceTimer_.start();
        break;
    case MonitorCore::LinkState::Connecting:
        break;
    case MonitorCore::LinkState::Down:
        silenceTimer_.stop();
        if (stopping_)
            break;
        // A close asked for outside the supervisor is not retried; only the supervisor's own drop
        // for silence clears the flag and goes on to a retry.
        if (event.reason == MonitorCore::LinkReason::ClosedByUser && !droppingSilentLink_)
            break;
        droppingSilentLink_ = false;
        ++reconnects_;
        retry_.linkDown(event);
        break;
    }
    emit linkChanged(event);
}

void LinkSupervisor::checkSilence()
{
    if (!line_.linkIsUp() || (bus_ && line_.scanning()) || sinceAnswer_.elapsed() < timing_.silenceMs)
        return;
    emit said(bus_ ? QStringLiteral("no answer on the line for %1 ms").arg(sinceAnswer_.elapsed())
                   : QStringLiteral("no answer for %1 ms").arg(sinceAnswer_.elapsed()));
    droppingSilentLink_ = true;
    line_.disconnectLink();
}
