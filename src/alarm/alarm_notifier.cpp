/*
 * Sends alarm events out of the program: each notice can be written as one JSON line to a
 * configured command and posted to a configured URL. Commands run side by side up to MaxCommands,
 * each under a time limit, and a failure is reported again only after a run has worked. Posts go
 * out one at a time from a bounded queue. post sends the front notice, and posted removes it on a
 * 2xx answer, a lasting refusal or an age past RetryForMs; otherwise it starts the single-shot
 * retry timer, whose delay doubles up to maxDelayMs_.
 */
#include "alarm_notifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

namespace {

// A server that takes the connection and then says nothing is given up on
// after this, and tried again like one that is away.
constexpr int TransferTimeoutMs = 30000;

} // namespace

AlarmNotifier::AlarmNotifier(const NotifyConfig &config, QObject *parent) : QObject(parent), config_(config)
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &AlarmNotifier::post);
    // With no URL there is no manager, and notify only runs the command.
    if (!config_.url.isEmpty())
        network_ = new QNetworkAccessManager(this);
}

AlarmNotifier::~AlarmNotifier()
{
    if (inFlight_) {
        // Disconnecting first keeps a finished signal from abort from reaching posted while this
        // object is destroyed.
        disconnect(inFlight_, nullptr, this, nullptr);
        inFlight_->abort();
    }
}

// With (0, 0) both delays become 1 ms; the current delay starts again at the first.
void AlarmNotifier::setRetryDelays(int firstMs, int maxMs)
{
    firstDelayMs_ = qMax(1, firstMs);
    maxDelayMs_ = qMax(firstDelayMs_, maxMs);
    delayMs_ = firstDelayMs_;
}

void AlarmNotifier::notify(const AlarmEvent &event)
{
    if (!config_.command.isEmpty())
        runCommand(event);
    if (!network_)
        return;
    // At QueueLimit the oldest notice is dropped; the message goes out only when dropped_ was
    // zero.
    if (int(queue_.size()) >= QueueLimit) {
        queue_.pop_front();
        if (dropped_++ == 0)
            emit said(QStringLiteral("notify url %1: more than %2 notices waiting; the oldest are dropped")
                          .arg(config_.url.toDisplayString(QUrl::RemoveUserInfo))
                          .arg(QueueLimit));
    }
    Pending p;
    p.event = event;
    p.age.start();
    queue_.push_back(p);
    // If a request or a retry wait is running, post returns at once and the notice waits in the
    // queue.
    post();
}

void AlarmNotifier::runCommand(const AlarmEvent &event)
{
    // A notice left out because too many runs are going counts as a failed run.
    if (running_ >= MaxCommands) {
        commandEnded(false, QStringLiteral("%1 of its runs have not ended yet; a notice was left out").arg(running_));
        return;
    }
    auto *process = new QProcess(this);
    process->setProgram(config_.command.first());
    process->setArguments(config_.command.mid(1));
    // What it prints goes to the journal beside our own lines.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    const QByteArray input = alarmEventJson(event) + '\n';
    ++running_;
    // The shared flag makes sure a run ends only once, whichever handler fires, so running_ falls
    // by one and the process is deleted once.
    auto ended = std::make_shared<bool>(false);
    auto end = [this, process, ended](bool ok, const QString &why) {
        if (*ended)
            return;
        *ended = true;
        --running_;
        commandEnded(ok, why);
        process->deleteLater();
    };
    connect(limit, &QTimer::timeout, process, [process, ended] {
        if (!*ended)
            process->kill();
    });
    // The limit starts only when the program runs; closing stdin after the line lets the command
    // see the end of input.
    connect(process, &QProcess::started, process, [process, input, limit, this] {
        limit->start(commandLimitMs_);
        process->write(input);
        process->closeWriteChannel();
    });
    connect(process, &QProcess::errorOccurred, this, [process, end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false, QStringLiteral("cannot be started: %1").arg(process->errorString()));
    });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, end, limit](int code, QProcess::ExitStatus status) {
                // A crash after the limit timer has stopped is taken as the limit's own kill, so a
                // 30000 ms limit is reported as 30 s.
                if (status == QProcess::CrashExit && !limit->isActive())
                    end(false, QStringLiteral("ended after %1 s").arg(commandLimitMs_ / 1000.0));
                else if (status == QProcess::CrashExit)
                    end(false, QStringLiteral("crashed"));
                else if (code != 0)
                    end(false, QStringLiteral("exit code %1").arg(code));
                else
                    end(true, QString());
            });
    process->start();
}

void AlarmNotifier::commandEnded(bool ok, const QString &why)
{
    if (ok) {
        commandFailing_ = false;
        return;
    }
    // A failure is reported only when a working command starts to fail; a success lets the next
    // failure be reported.
    if (commandFailing_)
        return;
    commandFailing_ = true;
    emit said(QStringLiteral("notify command %1 failed: %2; said again only after it worked")
                  .arg(config_.command.first(), why));
}

QByteArray AlarmNotifier::title(const AlarmEvent &e)
{
    return QStringLiteral("Solar alarm %1 %2 at address %3")
        .arg(e.rule, QLatin1String(e.stateWord()))
        .arg(e.address)
        .toUtf8();
}

// These feed the plain-text headers: a clear gets default priority and a check-mark tag, the other
// kinds get high priority and a warning tag.
QByteArray AlarmNotifier::priority(const AlarmEvent &e)
{
    return e.kind == AlarmEvent::Cleared ? "default" : "high";
}

QByteArray AlarmNotifier::tags(const AlarmEvent &e)
{
    return e.kind == AlarmEvent::Cleared ? "white_check_mark,solar" : "warning,solar";
}

void AlarmNotifier::post()
{
    if (inFlight_ || queue_.empty() || retry_.isActive())
        return;
    const AlarmEvent &e = queue_.front().event;
    QNetworkRequest request(config_.url);
    request.setTransferTimeout(TransferTimeoutMs);
    // Follows redirects, but not from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QByteArray body;
    // JSON mode parses the event's JSON back into an object and adds title, message and priority 3
    // for a clear or 4 otherwise; plain mode puts the text line in the body and title, priority
    // and tags in headers.
    if (config_.json) {
        // Gotify's fields beside the event's own.
        QJsonObject o = QJsonDocument::fromJson(alarmEventJson(e)).object();
        o.insert(QStringLiteral("title"), QString::fromUtf8(title(e)));
        o.insert(QStringLiteral("message"), alarmEventText(e));
        o.insert(QStringLiteral("priority"), e.kind == AlarmEvent::Cleared ? 3 : 4);
        body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    } else {
        body = alarmEventText(e).toUtf8();
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain; charset=utf-8"));
        request.setRawHeader("Title", title(e));
        request.setRawHeader("Priority", priority(e));
        request.setRawHeader("Tags", tags(e));
    }
    ++queue_.front().attempts;
    inFlight_ = network_->post(request, body);
    QNetworkReply *reply = inFlight_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { posted(reply); });
}

void AlarmNotifier::posted(QNetworkReply *reply)
{
    inFlight_ = nullptr;
    // deleteLater only schedules the deletion, so the reply can still be read below.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString where = config_.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (queue_.empty())
        return;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        const AlarmEvent e = queue_.front().event;
        queue_.pop_front();
        delayMs_ = firstDelayMs_;
        if (urlFailing_) {
            urlFailing_ = false;
            emit said(QStringLiteral("notify url %1 takes notices again").arg(where));
        }
        emit delivered(e);
        post();
        return;
    }
    // Status 0 means no HTTP answer came, so the network error text is used.
    const QString why = status > 0 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    // A refusal of what was sent will not change by sending it again.
    const bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
    // A dropped notice does not reset the delay, and the next notice is tried at once.
    if (refused || queue_.front().age.elapsed() >= RetryForMs) {
        queue_.pop_front();
        emit said(QStringLiteral("notify url %1: a notice was dropped: %2").arg(where, why));
        post();
        return;
    }
    if (!urlFailing_) {
        urlFailing_ = true;
        emit said(QStringLiteral("notify url %1 failed: %2; tried again for up to an hour").arg(where, why));
    }
    // With first 1000 and max 5000, the waits are 1000, 2000, 4000, 5000, 5000 ms; only a success
    // resets them.
    retry_.start(delayMs_);
    delayMs_ = qMin(delayMs_ * 2, maxDelayMs_);
}
