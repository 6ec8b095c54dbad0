// solar-logger: polls a site of charge controllers without a window and
// writes what they read as lines, until SIGTERM or SIGINT.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "alarm_rules.h"
#include "config_file.h"
#include "export_command.h"
#include "history_command.h"
#include "line_sink.h"
#include "logger_options.h"
#include "metrics_endpoint.h"
#include "report_command.h"
#include "site.h"
#include "site_alarms.h"
#include "web_feed.h"
#include "web_server.h"

#include <memory>

namespace {

// Self-pipe: the signal handler writes into the write end and the event loop watches the read end.
// Both stay -1 until catchStopSignals opens them.
int stopPipe[2] = {-1, -1};

// Only a byte into the pipe: the stop itself runs in the event loop, between
// two lines, never inside one.
void onStopSignal(int)
{
    // errno is restored because write() may change it under whatever code the signal interrupted.
    const int saved = errno;
    const char byte = 1;
    // The write end is non-blocking, so a full pipe drops the byte instead of blocking the
    // handler; the bytes already waiting are enough to stop.
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

bool catchStopSignals()
{
    // O_CLOEXEC keeps the pipe out of programs started with exec; O_NONBLOCK lets the reader drain
    // it until it is empty.
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts, instead of having them fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

int fail(const QString &message, int code = 2)
{
    QTextStream(stderr) << "solar-logger: " << message << '\n';
    return code;
}

void say(const QString &line)
{
    QTextStream(stderr) << "solar-logger: " << line << '\n';
}

bool isLoopback(const std::string &host)
{
    return host == "localhost" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

// Polls the site the options describe until SIGTERM or SIGINT, its samples
// to lines and, when --metrics asks for it, to /metrics.
int run(const LoggerOptions &options, LineSink &lines)
{
    SiteOptions siteOptions;
    siteOptions.configPath = options.configPath;
    siteOptions.bus = options.bus;
    siteOptions.record = options.record;
    siteOptions.dbPath = options.dbPath;
    siteOptions.timing = options.timing;
    Site site(siteOptions);
    QObject::connect(&site, &Site::said, &site, &say);
    // An older file is brought up to date first, which takes a while on a big one.
    QObject::connect(&site, &Site::historyProgress, &site, &sayMigrationProgress);
    feedSink(site, lines);
    SiteAlarms alarms(site, readAlarmConfig(ConfigFile(options.configPath)));
    QObject::connect(&alarms, &SiteAlarms::said, &site, &say);
    if (!site.setUp())
        return fail(site.errorString());

    MetricsEndpoint metrics;
    std::unique_ptr<MetricsFeed> metricsFeed;
    // The web page, when asked for; /metrics shares its server when both
    // are given the same address.
    std::unique_ptr<WebServer> web;
    std::unique_ptr<WebFeed> webFeed;
    // Shared only on the same host and the same port above 0; a web port of 0 never shares, even
    // with metrics port 0.
    const bool metricsShared = options.webPort > 0 && options.metricsPort == options.webPort
                               && options.metricsHost == options.webHost;
    if (options.webPort >= 0) {
        WebOptions webOptions;
        webOptions.host = options.webHost;
        webOptions.port = options.webPort;
        // Empty when the site has no store, as with recording off.
        webOptions.historyPath = site.store() ? site.store()->path() : QString();
        webOptions.htpasswdPath = options.webHtpasswd;
        webOptions.certFile = options.webCertFile;
        webOptions.keyFile = options.webKeyFile;
        webOptions.limits.workers = 24;
        web = std::make_unique<WebServer>(webOptions);
        // The /metrics route goes onto the web server's HTTP side before the server starts.
        if (metricsShared)
            metrics.serveOn(web->http());
        QString why;
        if (!web->start(why))
            return fail(why);
        if (!web->historyError().isEmpty())
            say(QStringLiteral("the web page shows no history: %1").arg(web->historyError()));
        webFeed = std::make_unique<WebFeed>(*web);
        webFeed->follow(site);
        say(QStringLiteral("web page on %1://%2:%3/")
                .arg(web->tls() ? QStringLiteral("https") : QStringLiteral("http"),
                     QString::fromStdString(options.webHost)).arg(web->port()));
        // A page open without a login on a non-loopback host is run anyway, with a warning.
        if (!web->loginRequired() && !isLoopback(options.webHost))
            say(QStringLiteral("warning: the web page on %1 is open to anyone who can reach it; "
                               "[web] htpasswd asks for a password")
                    .arg(QString::fromStdString(options.webHost)));
    }

    if (options.metricsPort >= 0) {
        QString why;
        // When shared, the web server already serves /metrics, so no separate listener is started.
        if (!metricsShared && !metrics.start(options.metricsHost, options.metricsPort, why))
            return fail(why);
        metricsFeed = std::make_unique<MetricsFeed>(metrics, QVector<MonitorCore *>());
        metricsFeed->follow(site);
        // The whole list of alarm states is pushed to the endpoint once now, and again after each
        // alarm and each device appearing or being removed.
        const auto showAlarms = [&metrics, &alarms] {
            std::vector<MetricsEndpoint::AlarmState> states;
            for (const SiteAlarms::State &s : alarms.states())
                states.push_back({s.address, s.rule.toStdString(), s.raised});
            metrics.setAlarms(states);
        };
        showAlarms();
        QObject::connect(&alarms, &SiteAlarms::alarm, &site, showAlarms);
        QObject::connect(&site, &Site::deviceAppeared, &site, showAlarms);
        QObject::connect(&site, &Site::deviceRemoved, &site, showAlarms);
        say(QStringLiteral("metrics on http://%1:%2/metrics")
                .arg(QString::fromStdString(options.metricsHost)).arg(metricsShared ? web->port() : metrics.port()));
    }

    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &site, [&] {
        char drain[16];
        // Drains every waiting byte, so several signals arriving together cause one call to
        // site.stop().
        while (::read(stopPipe[0], drain, sizeof drain) > 0) {
        }
        site.stop();
    });
    // quit() is honoured once any wait the stop ended has unwound.
    QObject::connect(&site, &Site::stopped, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    site.start();
    int code = QCoreApplication::exec();
    // A failed finish turns an otherwise clean exit into 1.
    if (!site.finish() && code == 0)
        code = 1;
    if (lines.failed())
        return fail(QStringLiteral("writing lines failed: %1").arg(lines.errorText()), 1);
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("solar-logger"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SOLAR_VERSION));

    // Subcommands are recognised before the logger's own options, since they take other flags.
    if (isExportCommand(QCoreApplication::arguments()))
        return runExportCommand(QCoreApplication::arguments());
    if (isReportCommand(QCoreApplication::arguments()))
        return runReportCommand(QCoreApplication::arguments());

    LoggerOptions options;
    QString output;
    switch (parseLoggerOptions(QCoreApplication::arguments(), options, output)) {
    case ParseResult::Exit:
        QTextStream(stdout) << output << '\n';
        return 0;
    case ParseResult::Error:
        return fail(output);
    case ParseResult::Run:
        break;
    }

    int fd = STDOUT_FILENO;
    bool headerWanted = true;
    if (!options.outPath.isEmpty()) {
        // O_APPEND adds to an existing file; mode 0644 applies only when the file is created.
        fd = ::open(QFile::encodeName(options.outPath).constData(),
                    O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(QStringLiteral("%1: %2").arg(options.outPath,
                                                     QString::fromLocal8Bit(std::strerror(errno))));
        struct stat st;
        // The header goes only into a new or empty file, so appending to earlier output adds no
        // second header; standard output always gets one.
        headerWanted = ::fstat(fd, &st) != 0 || st.st_size == 0;
    }
    // Installed after the arguments are checked, so help, version and option errors never open the
    // pipe.
    if (!catchStopSignals())
        return fail(QStringLiteral("cannot catch SIGTERM: %1").arg(QString::fromLocal8Bit(std::strerror(errno))), 1);

    LineSink lines(fd, options.format, headerWanted);
    const int code = run(options, lines);
    // Standard output is left open; only a file opened here is closed.
    if (fd != STDOUT_FILENO)
        ::close(fd);
    return code;
}
