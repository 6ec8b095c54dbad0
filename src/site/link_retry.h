#ifndef LINK_RETRY_H
#define LINK_RETRY_H

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "monitor_core.h"

// When a site tries its link again after a loss. A serial port whose
// path is gone (an adapter unplugged, its /dev/serial/by-id name removed) is
// watched, and reopened as soon as the path is back; anything else is tried
// again after a pause that doubles with each failure.
class LinkRetry : public QObject
{
    Q_OBJECT

public:
    // How often a missing port's path is looked at.
    static constexpr int WatchMs = 100;

    explicit LinkRetry(std::function<void()> reconnect, QObject *parent = nullptr);

    void setTiming(int firstMs, int maxMs);
    void linkUp();
    // Plans the next attempt after the link went down.
    void linkDown(const MonitorCore::LinkEvent &event);
    void stop();
    int nextRetryMs() const { return retryMs_; }

signals:
    // What it plans, in words for a log.
    void said(const QString &text);

private:
    void lookForPort();

    std::function<void()> reconnect_;
    QTimer retryTimer_;
    QTimer watchTimer_;
    QString watchedPath_;
    int firstMs_ = 1000;
    int maxMs_ = 60000;
    int retryMs_ = 1000;
};

#endif
