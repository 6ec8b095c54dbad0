#ifndef LINK_SUPERVISOR_H
#define LINK_SUPERVISOR_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

#include "bus_line.h"
#include "link_retry.h"

// Keeps a line's link up without anyone watching: connects, says every
// change of the link in one wording, tries again after a loss (LinkRetry
// says when) and begins the link anew once no device of the line answered
// for a while (a device that restarted behind a network module, or hangs,
// keeps the socket open but answers nothing).
class LinkSupervisor : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int firstRetryMs = 1000;     // pause after the first loss, doubled each failure
        int maxRetryMs = 60000;      // ... up to this
        int connectTimeoutMs = 10000;
        int silenceMs = 120000;      // no step answered this long: reconnect
    };

    // linkConfig: the link to open, read afresh at every attempt.
    LinkSupervisor(BusLine &line, std::function<LinkConfig()> linkConfig, QObject *parent = nullptr);
    ~LinkSupervisor() override;

    void setTiming(const Timing &timing);
    const Timing &timing() const { return timing_; }
    // A line of several devices speaks of "the line" when it falls silent,
    // and a scan under way is not silence.
    void setBus(bool bus) { bus_ = bus; }
    // Each answer of a device the line polls shows the line alive.
    void watch(MonitorCore *core);

    void start();
    void stop();
    int reconnects() const { return reconnects_; }
    int nextRetryMs() const { return retry_.nextRetryMs(); }

    // "link up: Connected 127.0.0.1:502", "link down: Refused (...)".
    static QString linkText(const MonitorCore::LinkEvent &event);

signals:
    void said(const QString &text);
    // The link came up or went down (after what was said of it).
    void linkChanged(const MonitorCore::LinkEvent &event);

private:
    void onLinkChanged(const MonitorCore::LinkEvent &event);
    void connectNow();
    void checkSilence();

    BusLine &line_;
    std::function<LinkConfig()> linkConfig_;
    Timing timing_;
    LinkRetry retry_{[this] { connectNow(); }};
    QTimer silenceTimer_;
    QElapsedTimer sinceAnswer_;
    int reconnects_ = 0;
    bool bus_ = false;
    bool stopping_ = false;
    bool droppingSilentLink_ = false;
};

#endif
