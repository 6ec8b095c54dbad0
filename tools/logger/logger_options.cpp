/*
 * Turns the logger's command line and its settings file into LoggerOptions. parseLoggerOptions
 * answers help and version, checks the format, timing and file options, then has checkLoggerConfig
 * validate the settings file. After that it reads the metrics and web listen addresses, each from
 * its option or else from the file. checkLoggerConfig checks that the file exists, then [bus], the
 * link as it would be polled, [record] and the alarms, and stops at the first fault. The
 * ParseResult tells the caller whether to run, print output and exit, or print output as an error.
 */
#include "logger_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include "alarm_rules.h"
#include "config_file.h"
#include "recording_config.h"
#include "history_store.h"
#include "link_config.h"
#include "metrics_endpoint.h"

namespace {

// Accepts seconds in (0, 86400] and stores whole milliseconds, at least 1. "1.5" gives 1500;
// "0.0001" gives 1 rather than 0. "0", "-3", "90000" and "abc" return false and leave ms
// untouched.
bool positiveSeconds(const QString &text, int &ms)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 86400)
        return false;
    ms = qMax(1, int(seconds * 1000));
    return true;
}

} // namespace

QString checkLoggerConfig(const QString &path, BusConfig *busOut)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1: no such file").arg(path);
    if (!info.isFile() || !info.isReadable())
        return QStringLiteral("%1: not a readable file").arg(path);

    const ConfigFile config(path);
    BusConfig bus;
    // Each later check runs only when the ones before found nothing, so only the first fault is
    // returned.
    QString reason = readBusConfig(config, bus);
    if (reason.isEmpty()) {
        LinkConfig link = readLinkConfig(config);
        if (bus.enabled) {
            // The line's devices have their addresses in [bus], and may each
            // have their type in [device.N].
            link.addressSetting = FirstBusAddress;
            link.addressText = QString::number(FirstBusAddress);
            // A scan finds addresses not known beforehand, so their types can never all be given.
            bool allTyped = !bus.scan;
            for (int a : qAsConst(bus.addresses))
                allTyped = allTyped && bus.controllerTypes.contains(a);
            // Only when every listed address has a type and the link names no controller is the
            // first address's type used for the check.
            if (allTyped && link.controller.isEmpty())
                link.controller = bus.controllerTypes.value(bus.addresses.value(0));
        }
        reason = unpollableLinkReason(link);
    }
    if (reason.isEmpty())
        reason = readRecordConfig(config, true).fault;
    if (reason.isEmpty())
        reason = readAlarmConfig(config).fault;
    // bus is handed back even when a fault was found, as far as readBusConfig read it.
    if (busOut)
        *busOut = bus;
    // Empty means the file passes; otherwise the result reads "config.ini path: reason".
    return reason.isEmpty() ? reason : path + QStringLiteral(": ") + reason;
}

ParseResult parseLoggerOptions(const QStringList &arguments, LoggerOptions &options,
                               QString &output)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Polls a solar charge controller with the settings of config.ini and writes every\n"
        "live-value reading as one line (JSON lines or CSV), plus the device identity.\n"
        "Every reading is also recorded in the history file ([record] of config.ini;\n"
        "enabled=false or --no-record turns that off) and, with [mqtt] enabled=true,\n"
        "published to an MQTT broker. With [bus] addresses=1,2,5-7 (or scan) it polls\n"
        "every controller of the line, each under its own address ([device.N]\n"
        "controller_type per address; [bus] interval=0 as fast as the line allows).\n"
        "Alarms ([alarm.NAME] rules; battery low, any fault lamp and offline built in\n"
        "unless [alarms] defaults=false) are said here, over MQTT and to [notify]\n"
        "command= or url=.\n"
        "\n"
        "solar-logger export --from TIME --to TIME --out FILE [--config FILE] [--db FILE]\n"
        "  writes the recorded readings of a time range as CSV (ISO 8601 times such as\n"
        "  2026-12-10 or 2026-12-10T08:00:00+01:00; see solar-logger export --help).\n"
        "solar-logger report [--by day|month|year] [--days N | --from DATE --to DATE]\n"
        "                   [--format table|csv|json] [--address N] [--config FILE] [--db FILE]\n"
        "  prints the generated and consumed kWh of each day, month or year, integrated\n"
        "  from the recorded power, with its coverage and battery voltage range."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("Settings file (default: config.ini in the working directory)."),
                                    QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Append lines to this file (default: standard output)."),
                                 QStringLiteral("file"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("jsonl or csv (default jsonl)."), QStringLiteral("format"));
    const QCommandLineOption retryMax(QStringLiteral("retry-max"),
                                      QStringLiteral("Longest pause between reconnect attempts, seconds (default 60)."),
                                      QStringLiteral("s"));
    const QCommandLineOption silence(QStringLiteral("silence"),
                                     QStringLiteral("Reconnect when nothing was answered this long, seconds (default 120)."),
                                     QStringLiteral("s"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("History file (default: [record] database of the settings, else %1).")
                                    .arg(HistoryStore::defaultPath()),
                                QStringLiteral("file"));
    const QCommandLineOption noRecord(QStringLiteral("no-record"),
                                      QStringLiteral("Do not record into the history file."));
    const QCommandLineOption metrics(QStringLiteral("metrics"),
                                     QStringLiteral("Serve Prometheus metrics on http://HOST:PORT/metrics "
                                                    "(host 127.0.0.1 unless given; default: [metrics] listen, else off)."),
                                     QStringLiteral("host:port"));
    const QCommandLineOption web(QStringLiteral("web"),
                                 QStringLiteral("Serve the web page and its JSON API on http://HOST:PORT/ "
                                                "(host 127.0.0.1 unless given; default: [web] listen, else off)."),
                                 QStringLiteral("host:port"));
    parser.addOptions({help, version, config, out, format, retryMax, silence, db, noRecord, metrics, web});

    // parse() rather than process(), so errors come back as text for the caller instead of ending
    // the program.
    if (!parser.parse(arguments)) {
        output = parser.errorText() + QStringLiteral("\nTry solar-logger --help.");
        return ParseResult::Error;
    }
    if (parser.isSet(help)) {
        output = parser.helpText();
        return ParseResult::Exit;
    }
    if (parser.isSet(version)) {
        // SOLAR_VERSION must be a string literal, joined to the prefix by literal concatenation.
        output = QStringLiteral("solar-logger " SOLAR_VERSION);
        return ParseResult::Exit;
    }
    if (!parser.positionalArguments().isEmpty()) {
        output = QStringLiteral("unexpected argument: %1\nTry solar-logger --help.")
                     .arg(parser.positionalArguments().first());
        return ParseResult::Error;
    }

    const QString formatText = parser.isSet(format) ? parser.value(format) : QStringLiteral("jsonl");
    if (formatText == QLatin1String("jsonl"))
        options.format = LineSink::Format::JsonLines;
    else if (formatText == QLatin1String("csv"))
        options.format = LineSink::Format::Csv;
    else {
        output = QStringLiteral("--format must be jsonl or csv, not \"%1\"").arg(formatText);
        return ParseResult::Error;
    }
    // Timing values that are not given keep the defaults of LinkSupervisor::Timing.
    if (parser.isSet(retryMax) && !positiveSeconds(parser.value(retryMax), options.timing.maxRetryMs)) {
        output = QStringLiteral("--retry-max wants seconds (more than 0, at most 86400)");
        return ParseResult::Error;
    }
    if (parser.isSet(silence) && !positiveSeconds(parser.value(silence), options.timing.silenceMs)) {
        output = QStringLiteral("--silence wants seconds (more than 0, at most 86400)");
        return ParseResult::Error;
    }
    // Keeps the first pause no longer than the longest: --retry-max 0.5 sets maxRetryMs to 500 and
    // cuts any larger firstRetryMs to 500.
    options.timing.firstRetryMs = qMin(options.timing.firstRetryMs, options.timing.maxRetryMs);
    options.outPath = parser.value(out);
    // Catches "--out=" with nothing after it, which would otherwise mean standard output.
    if (parser.isSet(out) && options.outPath.isEmpty()) {
        output = QStringLiteral("--out wants a file name");
        return ParseResult::Error;
    }

    options.dbPath = parser.value(db);
    options.record = !parser.isSet(noRecord);
    if (parser.isSet(db) && options.dbPath.isEmpty()) {
        output = QStringLiteral("--db wants a file name");
        return ParseResult::Error;
    }
    // --no-record would leave the given history file unused.
    if (parser.isSet(db) && parser.isSet(noRecord)) {
        output = QStringLiteral("--db and --no-record contradict each other");
        return ParseResult::Error;
    }

    // Made absolute once, so the same path serves the checks, the web files and the run, whatever
    // the working directory.
    options.configPath = QFileInfo(parser.isSet(config) ? parser.value(config)
                                                        : ConfigFile::defaultPath())
                             .absoluteFilePath();
    output = checkLoggerConfig(options.configPath, &options.bus);
    if (!output.isEmpty())
        return ParseResult::Error;

    const ConfigFile settings(options.configPath);
    // An option, else its section's listen= key; false when either is given but bad.
    const auto listenOf = [&](const QCommandLineOption &option, const QString &section, std::string &host,
                              int &port, bool *given) {
        const QString text = parser.isSet(option) ? parser.value(option)
                                                  : settings.value(section + QStringLiteral("/listen"));
        *given = parser.isSet(option) || !text.trimmed().isEmpty();
        QString why;
        if (!*given || parseListenAddress(text, host, port, why))
            return true;
        // The message names where the bad text came from: "--metrics: why" or "[metrics] listen:
        // why".
        output = parser.isSet(option) ? QStringLiteral("--%1: %2").arg(option.names().constFirst(), why)
                                      : QStringLiteral("[%1] listen: %2").arg(section, why);
        return false;
    };
    bool metricsGiven = false, webGiven = false;
    // The || stops at the first failure, so output holds one message, and web is not read when
    // metrics failed.
    if (!listenOf(metrics, QStringLiteral("metrics"), options.metricsHost, options.metricsPort, &metricsGiven)
        || !listenOf(web, QStringLiteral("web"), options.webHost, options.webPort, &webGiven))
        return ParseResult::Error;
    // The web file keys are read only when a web listen address was given.
    if (webGiven) {
        const QDir folder = QFileInfo(options.configPath).absoluteDir();
        const auto file = [&](const char *key) {
            const QString value = settings.value(QStringLiteral("web/") + QLatin1String(key)).trimmed();
            // A relative value resolves against config.ini's folder: a config in /srv/solar with
            // htpasswd=users gives /srv/solar/users. An absolute value stays as it is, and an
            // empty key stays empty.
            return value.isEmpty() ? value : folder.absoluteFilePath(value);
        };
        options.webHtpasswd = file("htpasswd");
        options.webCertFile = file("cert_file");
        options.webKeyFile = file("key_file");
    }
    return ParseResult::Run;
}
