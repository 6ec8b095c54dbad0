#ifndef ALARM_NOTIFIER_H
#define ALARM_NOTIFIER_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <deque>

#include "alarm_engine.h"

class QNetworkAccessManager;
class QNetworkReply;
class QProcess;

// Hands every notice to the command and the URL. The command gets the
// event's JSON on its standard input and is ended after CommandLimitMs; a
// failure is said once, and again only after it worked in between. The URL
// gets a POST (ntfy, Gotify and webhooks take it), retried with a growing
// pause while the server is away, for up to RetryForMs; at most QueueLimit
// notices wait, the oldest dropped first. Nothing here waits: polling goes on.
class AlarmNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int CommandLimitMs = 10000;
    // Commands running at once; a notice past them is left out, and said.
    static constexpr int MaxCommands = 8;
    static constexpr int QueueLimit = 200;
    static constexpr qint64 RetryForMs = 3600 * 1000;

    explicit AlarmNotifier(const NotifyConfig &config, QObject *parent = nullptr);
    ~AlarmNotifier() override;

    // The first pause after a failed POST, doubled up to maxMs (1 s, 5 min).
    void setRetryDelays(int firstMs, int maxMs);
    void setCommandLimit(int ms) { commandLimitMs_ = ms; }

    void notify(const AlarmEvent &event);

    int waiting() const { return int(queue_.size()); }
    int runningCommands() const { return running_; }

    // The POST's parts for an event: the text body and its headers.
    static QByteArray title(const AlarmEvent &event);
    static QByteArray priority(const AlarmEvent &event);   // ntfy's words: "high", "default"
    static QByteArray tags(const AlarmEvent &event);

signals:
    // A command or URL that fails, once per spell; what was dropped.
    void said(const QString &text);
    // A notice the server took (2xx).
    void delivered(const AlarmEvent &event);

private:
    struct Pending
    {
        AlarmEvent event;
        QElapsedTimer age;
        int attempts = 0;
    };

    void runCommand(const AlarmEvent &event);
    void commandEnded(bool ok, const QString &why);
    void post();
    void posted(QNetworkReply *reply);

    NotifyConfig config_;
    int commandLimitMs_ = CommandLimitMs;
    int running_ = 0;
    bool commandFailing_ = false;
    QNetworkAccessManager *network_ = nullptr;
    QNetworkReply *inFlight_ = nullptr;
    std::deque<Pending> queue_;
    QTimer retry_;
    int firstDelayMs_ = 1000;
    int maxDelayMs_ = 300000;
    int delayMs_ = 1000;
    bool urlFailing_ = false;
    qint64 dropped_ = 0;
};

#endif
