/*
 * Plans the next attempt after a lost link. A serial port whose path has vanished is checked every
 * WatchMs and reconnected once it exists; any other loss waits a single-shot pause that doubles
 * with each loss, up to maxMs. linkUp stops both timers and resets the pause, and linkDown ignores
 * a loss while either timer runs, so only one plan is ever pending.
 */
#include "link_retry.h"

#include <QFileInfo>

namespace {

bool serialReason(MonitorCore::LinkReason reason)
{
    return reason == MonitorCore::LinkReason::SerialPortLost
           || reason == MonitorCore::LinkReason::SerialOpenFailed;
}

} // namespace

LinkRetry::LinkRetry(std::function<void()> reconnect, QObject *parent)
    : QObject(parent), reconnect_(std::move(reconnect))
{
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { reconnect_(); });
    watchTimer_.setInterval(WatchMs);
    connect(&watchTimer_, &QTimer::timeout, this, &LinkRetry::lookForPort);
}

void LinkRetry::setTiming(int firstMs, int maxMs)
{
    firstMs_ = firstMs;
    maxMs_ = maxMs;
    retryMs_ = firstMs;
}

void LinkRetry::linkUp()
{
    stop();
    retryMs_ = firstMs_;
}

void LinkRetry::linkDown(const MonitorCore::LinkEvent &event)
{
    if (retryTimer_.isActive() || watchTimer_.isActive())
        return;
    // A dangling symbolic link counts as gone too.
    if (serialReason(event.reason) && !event.portName.isEmpty() && !QFileInfo::exists(event.portName)) {
        watchedPath_ = event.portName;
        emit said(QStringLiteral("serial port %1 is gone; it is opened again as soon as it is back")
                .arg(watchedPath_));
        watchTimer_.start();
        return;
    }
    emit said(QStringLiteral("retrying in %1 ms").arg(retryMs_));
    retryTimer_.start(retryMs_);
    // With the defaults 1000 and 60000 the pauses go 1000, 2000, 4000 ... 32000, then 60000 from
    // there on; the doubled value waits for the next loss.
    retryMs_ = qMin(maxMs_, retryMs_ * 2);
}

void LinkRetry::stop()
{
    retryTimer_.stop();
    watchTimer_.stop();
}

void LinkRetry::lookForPort()
{
    if (!QFileInfo::exists(watchedPath_))
        return;
    watchTimer_.stop();
    emit said(QStringLiteral("serial port %1 is back").arg(watchedPath_));
    reconnect_();
}
