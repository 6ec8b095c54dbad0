// solar-logger's Prometheus endpoint: the text format (promtool finds
// nothing to complain of), bad listen addresses, a scrape while the link is
// down, hostile clients while polling, and a real Prometheus scraping it.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include "free_port.h"
#include "history_store.h"
#include "logger_process.h"
#include "metrics_endpoint.h"
#include "monitor_core.h"
#include "sim_process.h"
#include "temp_workdir.h"

namespace {

// The port the logger said it serves metrics on, once it has said so.
int metricsPortOf(LoggerProcess &logger)
{
    // Returns 0 when the logger has exited or has not announced a port within 5 s, so callers
    // check for a port above 0. Otherwise it returns the port the logger really bound, which
    // matters when it was started with port 0.
    int port = 0;
    (void)QTest::qWaitFor([&] {
        const auto m = QRegularExpression(QStringLiteral("metrics on http://[^:]+:(\\d+)/metrics"))
                           .match(QString::fromLocal8Bit(logger.err()));
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        // A logger that has exited will never print the line, so waiting stops there. The result
        // of qWaitFor is dropped because the port itself tells success.
        return port != 0 || logger.process.state() == QProcess::NotRunning;
    }, 5000);
    return port;
}

// One GET of /metrics with a 5 s read timeout. When no response arrives, the status is -1 and the
// body is empty, so callers can tell "no answer" from a non-200 reply.
std::string scrape(int port, int *status = nullptr)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    const auto res = client.Get("/metrics");
    if (status)
        *status = res ? res->status : -1;
    return res ? res->body : std::string();
}

// Sum of solar_requests_total over kinds with that outcome.
quint64 requestsWith(const std::string &text, const char *outcome)
{
    // Adds the last space-separated field of each matching line. For example,
    // solar_requests_total{kind="live",outcome="answered"} 42 adds 42, and a field that is not a
    // number adds 0.
    quint64 sum = 0;
    for (const QString &line : QString::fromStdString(text).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("solar_requests_total{"))
            && line.contains(QStringLiteral("outcome=\"%1\"").arg(QLatin1String(outcome))))
            sum += line.section(QLatin1Char(' '), -1).toULongLong();
    }
    return sum;
}

// promtool's findings on a metrics text; empty when it has none.
QString promtoolFindings(const QByteArray &text)
{
    // The text goes to promtool on its standard input, and its stdout and stderr are read
    // together. A failed start or a non-zero exit with no output still returns text, so a broken
    // run never reads as an empty, passing result.
    QProcess promtool;
    promtool.start(QStringLiteral("promtool"), {"check", "metrics"});
    if (!promtool.waitForStarted(5000))
        return QStringLiteral("promtool did not start");
    promtool.write(text);
    promtool.closeWriteChannel();
    promtool.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(promtool.readAll() + promtool.readAllStandardError()).trimmed();
    if (promtool.exitCode() != 0 && said.isEmpty())
        return QStringLiteral("promtool exit code %1").arg(promtool.exitCode());
    return said;
}

// One object for each non-empty line. A line that does not parse as a JSON object gives an empty
// QJsonObject rather than being skipped.
QList<QJsonObject> jsonLines(const QByteArray &text)
{
    QList<QJsonObject> out;
    for (const QByteArray &line : text.split('\n'))
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

} // namespace

// Each private slot is one test. The tests that start LoggerProcess run the real logger binary as
// a child process; the others call MetricsEndpoint and renderMetrics in this process.
class tst_metrics : public QObject
{
    Q_OBJECT

private slots:
    void textFormatPassesPromtool();
    void droppedReadingsAreCounted();
    void energyCountersFromTheStore();
    void badListenAddressExitsTwo_data();
    void badListenAddressExitsTwo();
    void secondLoggerOnTheSamePortExitsTwo();
    void linkDownAnswersAtOnce();
    void hostileClientsDoNotStallPolling();
    void prometheusScrapesTheLogger();
};

// The history's dropped readings as a counter, present only while recording
// and in a text promtool accepts.
void tst_metrics::droppedReadingsAreCounted()
{
    // The feed is built with no devices, so the only device-independent series can appear.
    MetricsEndpoint endpoint;
    MetricsFeed feed(endpoint, {});
    // Before a store is set, the text is not empty but has no dropped-readings counter at all.
    QVERIFY(!endpoint.render().empty());
    QVERIFY(endpoint.render().find("solar_history_dropped_readings_total") == std::string::npos);
    HistoryStore store;   // never opened: every reading it is given is lost
    feed.setStore(&store);
    // The store was never opened, so all three readings are lost. The counter shows only after
    // publish(), with exactly 3.
    for (int i = 0; i < 3; ++i)
        store.append(LiveSample());
    feed.publish();
    const std::string text = endpoint.render();
    QCOMPARE(promtoolFindings(QByteArray::fromStdString(text)), QString());
    QVERIFY2(text.find("\nsolar_history_dropped_readings_total 3\n") != std::string::npos, text.c_str());
}

// The integrated energy once the history committed it, in joules.
void tst_metrics::energyCountersFromTheStore()
{
    MetricsEndpoint endpoint;
    // An unconnected core has no serial number, hence serial="" in the expected lines.
    MonitorCore core;   // never connected: the feed's one device
    MetricsFeed feed(endpoint, {&core});
    QTemporaryDir dir;
    HistoryStore store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("h.sqlite"))));
    feed.setStore(&store);
    // With an open but empty store, no energy counter is written yet.
    QVERIFY(endpoint.render().find("solar_pv_energy_joules_total{") == std::string::npos);
    LiveSample s;
    s.address = core.mainEngine.slaveAddress();
    // Starting 60 s back, the three samples land at -60 s, -40 s and -20 s, all already past.
    s.timeMs = QDateTime::currentMSecsSinceEpoch() - 60000;
    s.counts[PvPower] = 36000;    // 3600 W
    s.counts[LoadPower] = 1800;   // 180 W
    // Three samples 20 s apart cover 40 s. 3600 W × 40 s = 144000 J (40 Wh), and 180 W × 40 s =
    // 7200 J (2 Wh).
    for (int i = 0; i < 3; ++i, s.timeMs += 20000)
        store.append(s);   // 40 s: 40 Wh and 2 Wh
    // Only committed history feeds the counters, so the flush must happen before rendering.
    QVERIFY(store.flush());
    const QString t = QString::fromStdString(endpoint.render());
    QCOMPARE(promtoolFindings(t.toUtf8()), QString());
    QVERIFY2(t.contains(QStringLiteral("solar_pv_energy_joules_total{address=\"%1\",serial=\"\"} 144000\n")
                            .arg(s.address)), qPrintable(t));
    QVERIFY(t.contains(QStringLiteral("solar_load_energy_joules_total{address=\"%1\",serial=\"\"} 7200\n")
                           .arg(s.address)));
}

// Two devices, one with a serial number that needs escaping, counters set.
void tst_metrics::textFormatPassesPromtool()
{
    std::vector<DeviceMetrics> devices(2);
    devices[0].address = 1;
    devices[0].serial = "SN\"1\\\n";
    devices[0].up = true;
    devices[0].haveSample = true;
    // 1834 counts render as 18.34 V.
    devices[0].sample.counts[PvVoltage] = 1834;
    // 12 counts are 0.12 MWh = 120000 Wh, and 120000 × 3600 = 432000000 J.
    devices[0].sample.counts[GeneratedEnergyTotal] = 12;   // 0.12 MWh
    // 0x005 sets two status bits. The assertions below expect low_voltage and short_circuit at 1
    // and over_load at 0.
    devices[0].sample.statusWord = 0x005;
    devices[0].kinds[0].answered = 7;
    devices[0].kinds[0].exceptions[4] = 2;
    // Buckets are cumulative in the output. Index 0 is empty, so le="0.005" is 0; index 1 adds 3
    // from le="0.01" on; the count in index 9 appears only at +Inf, with le="2" still at 3.
    devices[0].kinds[0].rttBuckets[1] = 3;
    devices[0].kinds[0].rttBuckets[9] = 1;
    devices[0].kinds[0].rttCount = 4;
    devices[0].haveEnergy = true;
    // 1234.5 Wh × 3600 = 4444200 J, and 10 Wh × 3600 = 36000 J.
    devices[0].pvEnergyWh = 1234.5;
    devices[0].loadEnergyWh = 10;
    // Device 2 keeps its defaults: down, no sample and no energy. So it gets solar_up 0 and no
    // value or energy lines.
    devices[1].address = 2;
    std::string text;
    // The version string becomes the build_info label.
    renderMetrics(text, devices, "1.2.3");

    QCOMPARE(promtoolFindings(QByteArray::fromStdString(text)), QString());
    const QString t = QString::fromStdString(text);
    QVERIFY(t.contains("solar_up{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 1\n"));
    QVERIFY(t.contains("solar_up{address=\"2\",serial=\"\"} 0\n"));
    QVERIFY(t.contains("solar_pv_voltage_volts{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 18.34\n"));
    QVERIFY(!t.contains("solar_pv_voltage_volts{address=\"2\""));   // never read: no value
    QVERIFY(t.contains("solar_generated_energy_joules_total{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 432000000\n"));
    QVERIFY(t.contains("solar_fault_low_voltage{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 1\n"));
    QVERIFY(t.contains("solar_fault_over_load{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 0\n"));
    QVERIFY(t.contains("solar_pv_energy_joules_total{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 4444200\n"));
    QVERIFY(t.contains("solar_load_energy_joules_total{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 36000\n"));
    QVERIFY(!t.contains("solar_pv_energy_joules_total{address=\"2\""));   // not recorded: no counter
    QVERIFY(t.contains("solar_fault_short_circuit{address=\"1\",serial=\"SN\\\"1\\\\\\n\"} 1\n"));
    QVERIFY(t.contains("kind=\"live\",code=\"4\"} 2\n"));
    // Cumulative buckets: 0 up to 5 ms, 3 from 10 ms on, 4 at +Inf.
    QVERIFY(t.contains("kind=\"live\",le=\"0.005\"} 0\n"));
    QVERIFY(t.contains("kind=\"live\",le=\"0.01\"} 3\n"));
    QVERIFY(t.contains("kind=\"live\",le=\"2\"} 3\n"));
    QVERIFY(t.contains("kind=\"live\",le=\"+Inf\"} 4\n"));
    QVERIFY(t.contains("solar_logger_build_info{version=\"1.2.3\"} 1\n"));
}

void tst_metrics::badListenAddressExitsTwo_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<bool>("inConfig");
    QTest::addColumn<QString>("message");
    // Every row must end the logger with exit code 2 and a stderr message containing the given
    // text.
    QTest::newRow("no port") << "127.0.0.1" << false << "--metrics: \"127.0.0.1\": the port must be a number";
    QTest::newRow("port too big") << "127.0.0.1:70000" << false << "the port must be a number from 0 to 65535";
    QTest::newRow("signed port") << ":+80" << false << "the port must be a number";
    QTest::newRow("bare IPv6") << "::1:9100" << false << "an IPv6 host goes in brackets";
    QTest::newRow("bad host") << "local host:9100" << false << "is not a host name or address";
    // The one row given through the config file: a service name is not accepted as a port, and the
    // message names the [metrics] key.
    QTest::newRow("config") << "localhost:http" << true << "[metrics] listen: \"localhost:http\"";
    QTest::newRow("not this machine") << "192.0.2.1:0" << false << "cannot listen on 192.0.2.1:0";
    // %1 becomes the port held open by the test's own QTcpServer.
    QTest::newRow("port in use") << "127.0.0.1:%1" << false << "the port is in use";
}

void tst_metrics::badListenAddressExitsTwo()
{
    QFETCH(QString, listen);
    QFETCH(bool, inConfig);
    QFETCH(QString, message);
    TempWorkDir dir;
    QTcpServer taken;
    // The server stays open for the whole test, so its port is surely in use when the logger tries
    // it.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    listen = listen.arg(taken.serverPort());
    // The controller address is a free port, and no controller is started for it.
    QString config = tcpConfigText(freePort(), QStringLiteral("TCP Modbus"));
    if (inConfig)
        config += QStringLiteral("[metrics]\nlisten=%1\n").arg(listen);
    QVERIFY(dir.writeConfig(config));
    QStringList args = {"--config", dir.configPath(), "--no-record"};
    if (!inConfig)
        args << "--metrics" << listen;
    LoggerProcess logger(args);
    // The logger must exit by itself; nothing stops it here.
    QVERIFY(logger.process.waitForFinished(5000));
    QCOMPARE(logger.process.exitCode(), 2);
    QVERIFY2(logger.err().contains(message.toLocal8Bit()), logger.err().constData());
}

// Two loggers on one port would each get some of the scrapes: the second
// one is refused and exits 2, the first goes on serving.
void tst_metrics::secondLoggerOnTheSamePortExitsTwo()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(freePort(), QStringLiteral("TCP Modbus"))));
    // Port 0 lets the system choose, and metricsPortOf reads back the port that was chosen.
    LoggerProcess first({"--config", dir.configPath(), "--no-record", "--metrics", "127.0.0.1:0"});
    const int port = metricsPortOf(first);
    QVERIFY(port > 0);
    const QString listen = QStringLiteral("127.0.0.1:%1").arg(port);
    LoggerProcess second({"--config", dir.configPath(), "--no-record", "--metrics", listen});
    QVERIFY(second.process.waitForFinished(5000));
    QCOMPARE(second.process.exitCode(), 2);
    QVERIFY2(second.err().contains("cannot listen on " + listen.toLatin1() + ": the port is in use"),
             second.err().constData());
    // The refused second logger must leave the first running and still answering scrapes with 200.
    QCOMPARE(first.process.state(), QProcess::Running);
    int status = 0;
    QVERIFY(scrape(port, &status).find("solar_") != std::string::npos);
    QCOMPARE(status, 200);
}

// Nothing listens where the controller should be: the scrape still answers
// at once, with the device down and no values.
void tst_metrics::linkDownAnswersAtOnce()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(freePort(), QStringLiteral("TCP Modbus"))));
    // Nothing listens on the controller port, so the link stays down the whole time.
    LoggerProcess logger({"--config", dir.configPath(), "--no-record", "--metrics", "127.0.0.1:0"});
    const int port = metricsPortOf(logger);
    QVERIFY2(port > 0, logger.err().constData());
    // Three scrapes 300 ms apart must each finish in under 500 ms while the controller cannot be
    // reached.
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        const std::string text = scrape(port, &status);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(status, 200);
        // A down device is still listed with solar_up 0, but it has no value series.
        QVERIFY(QString::fromStdString(text).contains("solar_up{address=\"1\",serial=\"\"} 0\n"));
        QVERIFY(!QString::fromStdString(text).contains("solar_pv_voltage_volts{"));
        QTest::qWait(300);
    }
}

// One connection that never sends and one sending a 1 MB request line: the
// poll goes on at its rate, and scrapes are still answered.
void tst_metrics::hostileClientsDoNotStallPolling()
{
    SimProcess sim;
    QVERIFY(sim.start());
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(sim.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))));
    LoggerProcess logger({"--config", dir.configPath(), "--no-record", "--metrics", "127.0.0.1:0"});
    const int port = metricsPortOf(logger);
    QVERIFY(port > 0);
    // More than 10 answered requests show polling has settled before the rates are compared.
    QVERIFY(QTest::qWaitFor([&] { return requestsWith(scrape(port), "answered") > 10; }, 10000));

    // The difference between two scrapes ms apart counts the answered requests within that window.
    const auto answeredOver = [&](int ms) {
        const quint64 before = requestsWith(scrape(port), "answered");
        QTest::qWait(ms);
        return requestsWith(scrape(port), "answered") - before;
    };
    const quint64 baseline = answeredOver(2000);

    QTcpSocket silent;
    // This connection is opened and never sends a byte.
    silent.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(silent.waitForConnected(2000));
    QTcpSocket huge;
    huge.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(huge.waitForConnected(2000));
    // The request path is 1 << 20 = 1048576 bytes long.
    huge.write("GET /" + QByteArray(1 << 20, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n");
    const quint64 hostile = answeredOver(2000);
    // The integer form of "at least 80 % of the baseline": with a baseline of 20, at least 16 are
    // needed.
    QVERIFY2(hostile * 10 >= baseline * 8,
             qPrintable(QStringLiteral("%1 answered with hostile clients, %2 without").arg(hostile).arg(baseline)));
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    scrape(port, &status);
    QCOMPARE(status, 200);
    // The scrape must be served within 1 s while both hostile connections are still open.
    QVERIFY(clock.elapsed() < 1000);
    // The huge line is turned away rather than served.
    (void)QTest::qWaitFor([&] { return huge.state() != QAbstractSocket::ConnectedState || huge.bytesAvailable() > 0; }, 3000);
    QVERIFY(!huge.readAll().contains(" 200 "));
    QCOMPARE(logger.process.state(), QProcess::Running);
}

// A real Prometheus scrapes the logger twice; what its API answers for
// solar_up and solar_pv_voltage_volts is what the logger wrote as lines.
void tst_metrics::prometheusScrapesTheLogger()
{
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    // A missing prometheus binary fails the test rather than skipping it.
    QVERIFY2(!prometheus.isEmpty(), "prometheus is not installed (scripts/install-deps)");
    SimProcess sim;
    QVERIFY(sim.start());
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(sim.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))));
    LoggerProcess logger({"--config", dir.configPath(), "--no-record", "--metrics", "127.0.0.1:0"});
    const int metricsPort = metricsPortOf(logger);
    QVERIFY(metricsPort > 0);
    // The logger's own text must satisfy promtool before Prometheus ever sees it.
    QCOMPARE(promtoolFindings(QByteArray::fromStdString(scrape(metricsPort))), QString());

    QTemporaryDir work;
    QFile yml(work.filePath(QStringLiteral("prometheus.yml")));
    QVERIFY(yml.open(QIODevice::WriteOnly));
    // With a 1 s interval and a 1 s timeout, two scrapes should arrive within seconds.
    yml.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                             "scrape_configs:\n  - job_name: solar\n    static_configs:\n"
                             "      - targets: ['127.0.0.1:%1']\n").arg(metricsPort).toUtf8());
    yml.close();
    const int apiPort = freePort();
    QProcess server;
    // Merged channels let a timeout show Prometheus' own log.
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(prometheus, {"--config.file=" + yml.fileName(), "--storage.tsdb.path=" + work.filePath("data"),
                              QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(apiPort)});
    QVERIFY(server.waitForStarted(5000));
    const auto query = [&](const QString &q) {
        httplib::Client client("127.0.0.1", apiPort);
        client.set_read_timeout(5, 0);
        // Each query is an instant query to the HTTP API. A failed request gives an empty array,
        // the same as no series.
        const auto res = client.Get("/api/v1/query", httplib::Params{{"query", q.toStdString()}}, httplib::Headers{});
        return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object()
                         .value("data").toObject().value("result").toArray()
                   : QJsonArray();
    };
    // Each result's "value" is [timestamp, "value as text"]. Only the first series is read, and no
    // series gives an empty string.
    const auto valueOf = [](const QJsonArray &result) {
        return result.isEmpty() ? QString() : result.at(0).toObject().value("value").toArray().at(1).toString();
    };
    // Two scrapes that saw the device answering.
    const bool scrapedTwice = QTest::qWaitFor([&] {
        // count_over_time counts the stored voltage samples, so a count of 2 or more means two
        // scrapes taken while the device answered.
        return valueOf(query(QStringLiteral("count_over_time(solar_pv_voltage_volts[5m])"))).toInt() >= 2;
    }, 30000);
    QVERIFY2(scrapedTwice, server.readAll().right(2000).constData());

    const QJsonArray up = query(QStringLiteral("solar_up"));
    // Exactly one solar_up series is expected. Its job label is added by Prometheus from job_name.
    QCOMPARE(up.size(), 1);
    QCOMPARE(valueOf(up), QStringLiteral("1"));
    const QJsonObject labels = up.at(0).toObject().value("metric").toObject();
    QCOMPARE(labels.value("address").toString(), QStringLiteral("1"));
    QCOMPARE(labels.value("job").toString(), QStringLiteral("solar"));

    const QString voltage = valueOf(query(QStringLiteral("solar_pv_voltage_volts")));
    QVERIFY(!voltage.isEmpty());
    // The value Prometheus holds is one the logger wrote as a line, and the
    // serial number label is the identity line's.
    QTest::qWait(300);
    // Every pvVoltage the logger printed is collected. The value Prometheus returns must equal one
    // of them exactly.
    QList<double> written;
    QString serial;
    for (const QJsonObject &o : jsonLines(logger.out())) {
        if (o.contains("pvVoltage"))
            written << o.value("pvVoltage").toDouble();
        if (o.contains("identity"))
            serial = o.value("identity").toObject().value("serialNumber").toString();
    }
    QVERIFY(!written.isEmpty());
    QVERIFY2(written.contains(voltage.toDouble()), qPrintable(voltage));
    // The serial label must match the serialNumber from the logger's identity line.
    QCOMPARE(labels.value("serial").toString(), serial);

    // Prometheus is stopped first, then the logger, which must exit with code 0.
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
    QVERIFY(logger.stop());
    QCOMPARE(logger.process.exitCode(), 0);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_metrics)
#include "tst_metrics.moc"
