// The web page as part of solar-logger: its settings and start-up words, and
// hostile clients against a logger polling the simulator, with /metrics on
// the same server: the polling keeps its rate, and the metrics and the API
// keep answering within a second.
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <httplib.h>

#include <atomic>
#include <memory>
#include <thread>

#include "free_port.h"
#include "logger_process.h"
#include "sim_process.h"
#include "temp_workdir.h"

namespace {

// The port the logger said it serves the page on, once it has said so; 0 if not.
int webPortOf(LoggerProcess &logger)
{
    // captured(1) of a failed match is empty and converts to 0, so polling goes on until a real
    // port appears or 5 s pass.
    int port = 0;
    const bool said = QTest::qWaitFor([&] {
        port = QRegularExpression(QStringLiteral("web page on http://[^:]+:(\\d+)/"))
                   .match(QString::fromLocal8Bit(logger.err())).captured(1).toInt();
        return port != 0;
    }, 5000);
    return said ? port : 0;
}

// The user and password the hostile test's logger asks for.
const char *const User = "anna";
// Given to htpasswd and to every request meant to be let in; the flooding clients send "wrong" or
// nothing instead.
const char *const Password = "s3cret";

// A fresh client per call, with 3 s connect and read timeouts, bounds how long a stalled server
// holds a caller; the result is the HTTP status or -1 with no response, ms covers the whole call
// including connecting, and body is set only when a response came.
int get(int port, const char *path, std::string *body = nullptr, qint64 *ms = nullptr,
        const char *password = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(3, 0);
    if (password)
        client.set_basic_auth(User, password);
    const auto res = client.Get(path);
    if (ms)
        *ms = clock.elapsed();
    if (body && res)
        *body = res->body;
    return res ? res->status : -1;
}

// Sums the last field of every solar_requests_total line with outcome "answered": lines ending in
// 12 and 30 give 42; a failed request leaves the text empty and gives 0.
quint64 answeredRequests(int port, const char *password = nullptr)
{
    std::string text;
    get(port, "/metrics", &text, nullptr, password);
    quint64 sum = 0;
    for (const QString &line : QString::fromStdString(text).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("solar_requests_total{")) && line.contains(QLatin1String("outcome=\"answered\"")))
            sum += line.section(QLatin1Char(' '), -1).toULongLong();
    return sum;
}

// Returns the file's path, or an empty string when it cannot be opened.
QString writeFile(const TempWorkDir &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir.path() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return file.fileName();
}

} // namespace

class tst_web_logger : public QObject
{
    Q_OBJECT

private slots:
    void startWords_data();
    void startWords();
    void badWebSettingsExitTwo_data();
    void badWebSettingsExitTwo();
    void apiOfAPollingLoggerIsItsLines();
    void everyDeviceOfABusUnderItsAddress();
    void hostileClientsLeavePollingAndAnswers();
};

// Only the row listening on every address without a login expects the warning.
void tst_web_logger::startWords_data()
{
    QTest::addColumn<QString>("listen");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("warned");
    QTest::newRow("loopback") << "127.0.0.1:0" << false << false;
    QTest::newRow("any address") << "0.0.0.0:0" << false << true;
    QTest::newRow("any address, login") << "0.0.0.0:0" << true << false;
}

// Beyond loopback without a password the logger says so once at start.
void tst_web_logger::startWords()
{
    QFETCH(QString, listen);
    QFETCH(bool, login);
    QFETCH(bool, warned);
    TempWorkDir dir;
    // The port from freePort() has no simulator behind it; this test looks only at the web server.
    QString config = tcpConfigText(freePort(), QStringLiteral("TCP Modbus"));
    config += QStringLiteral("[web]\nlisten=%1\n").arg(listen);
    if (login) {
        QProcess htpasswd;
        // -nbB prints a bcrypt line to standard output, and -C 5 keeps its cost low so hashing is
        // quick.
        htpasswd.start(QStringLiteral("htpasswd"), {"-nbB", "-C", "5", "anna", "pw"});
        QVERIFY(htpasswd.waitForFinished(10000));
        writeFile(dir, QStringLiteral("users"), htpasswd.readAllStandardOutput());
        config += QStringLiteral("htpasswd=users\n");   // beside config.ini
    }
    QVERIFY(dir.writeConfig(config));
    LoggerProcess logger({"--config", dir.configPath(), "--no-record"});
    const int port = webPortOf(logger);
    QVERIFY(port != 0);
    QCOMPARE(logger.err().contains("warning: the web page on 0.0.0.0 is open to anyone"), warned);
    // With a login configured, a request without credentials must get 401.
    QCOMPARE(get(port, "/api/v1/site"), login ? 401 : 200);
    QVERIFY(logger.stop());
}

void tst_web_logger::badWebSettingsExitTwo_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("message");
    // Each row's message must appear on standard error of a logger that exits with 2; "%1" in the
    // last row becomes the port held busy below.
    QTest::newRow("bad listen") << "[web]\nlisten=here\n" << "" << "[web] listen: \"here\"";
    QTest::newRow("bad --web") << "" << "127.0.0.1:99999" << "--web: \"127.0.0.1:99999\": the port must be a number";
    QTest::newRow("MD5 password") << "[web]\nlisten=127.0.0.1:0\nhtpasswd=users\n" << ""
                                  << "users line 1: the password of \"anna\" is not a bcrypt hash";
    QTest::newRow("no password file") << "[web]\nlisten=127.0.0.1:0\nhtpasswd=nobody\n" << "" << "/nobody: ";
    QTest::newRow("cert without key") << "[web]\nlisten=127.0.0.1:0\ncert_file=users\n" << ""
                                      << "cert_file and key_file go together";
    QTest::newRow("port in use") << "" << "127.0.0.1:%1" << "cannot listen on 127.0.0.1:%1: the port is in use";
}

void tst_web_logger::badWebSettingsExitTwo()
{
    QFETCH(QString, section);
    QFETCH(QString, argument);
    QFETCH(QString, message);
    TempWorkDir dir;
    // The users file is written for every row; its entry is not bcrypt, which the MD5 row expects
    // to be refused, and the cert row points cert_file at it.
    writeFile(dir, QStringLiteral("users"), "anna:$apr1$hJ8bQ5xw$H8Qb7Fj6f0D8m2kR4d1C9/\n");
    QVERIFY(dir.writeConfig(tcpConfigText(freePort(), QStringLiteral("TCP Modbus")) + section));
    // Held listening for the whole test, so the "port in use" row really finds its port busy.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    argument.replace(QLatin1String("%1"), QString::number(taken.serverPort()));
    message.replace(QLatin1String("%1"), QString::number(taken.serverPort()));
    QStringList args = {"--config", dir.configPath(), "--no-record"};
    if (!argument.isEmpty())
        args << "--web" << argument;
    LoggerProcess logger(args);
    // The logger must give up on its own within 5 s.
    QVERIFY(logger.process.waitForFinished(5000));
    QCOMPARE(logger.process.exitCode(), 2);
    QVERIFY2(logger.err().contains(message.toUtf8()), logger.err().constData());
}

// The endpoints of a logger polling the simulator carry what it wrote as
// lines: the newest reading, and the recorded ones in the history, its CSV
// and today's energy.
void tst_web_logger::apiOfAPollingLoggerIsItsLines()
{
    SimProcess sim;
    QVERIFY(sim.start());
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(sim.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                            + QStringLiteral("[web]\nlisten=127.0.0.1:0\n")));
    LoggerProcess logger({"--config", dir.configPath(), "--db", dir.path() + "/history.sqlite"});
    const int port = webPortOf(logger);
    QVERIFY(port != 0);
    // Lines keyed by epoch milliseconds, the form in which the history gives its times.
    const auto lines = [&] {
        QMap<qint64, QJsonObject> out;
        for (const QByteArray &line : logger.out().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(QStringLiteral("pvVoltage")))
                out.insert(QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(), o);
        }
        return out;
    };
    // A batch of the history is committed after 5 s.
    std::string body;
    // The history must hold at least three readings; body keeps the last answer for the checks
    // below.
    QVERIFY(QTest::qWaitFor([&] {
        return get(port, "/api/v1/devices/1/history?fields=pvVoltage,batteryVoltage&from=0", &body) == 200
               && QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("readings").toInt() >= 3;
    }, 15000));

    // Read after the history was fetched, so the lines of the readings it holds have had time to
    // be printed.
    const QMap<qint64, QJsonObject> written = lines();
    const QJsonObject history = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QJsonArray volts = history.value("series").toObject().value("pvVoltage").toArray();
    const QJsonArray battery = history.value("series").toObject().value("batteryVoltage").toArray();
    QCOMPARE(volts.size(), history.value("readings").toInt());
    for (int i = 0; i < volts.size(); ++i) {
        // Each point is [time, value]; its time must equal a line's time to the millisecond.
        const qint64 t = qint64(volts.at(i).toArray().at(0).toDouble());
        QVERIFY2(written.contains(t), qPrintable(QString::number(t)));
        QCOMPARE(volts.at(i).toArray().at(1).toDouble(), written.value(t).value("pvVoltage").toDouble());
        QCOMPARE(battery.at(i).toArray().at(1).toDouble(), written.value(t).value("batteryVoltage").toDouble());
    }

    QCOMPARE(get(port, "/api/v1/devices/1", &body), 200);
    const QJsonObject device = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QJsonObject reading = device.value("reading").toObject();
    const qint64 newest = QDateTime::fromString(reading.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    QJsonObject line;
    // The newest reading's line may still be on its way, hence the 3 s wait; then the whole
    // objects must be equal.
    QVERIFY(QTest::qWaitFor([&] { line = lines().value(newest); return !line.isEmpty(); }, 3000));
    QCOMPARE(reading, line);
    QCOMPARE(device.value("state").toString(), QStringLiteral("answering"));
    QVERIFY(!device.value("identity").toObject().value("serialNumber").toString().isEmpty());

    QCOMPARE(get(port, "/api/v1/devices/1/history.csv?from=0", &body), 200);
    // trimmed() drops the final newline, so there is no empty last row: a header and three
    // readings make four rows.
    const QList<QByteArray> rows = QByteArray::fromStdString(body).trimmed().split('\n');
    QVERIFY(rows.size() >= 4);
    QVERIFY(rows.first().startsWith("time,address,pvVoltage (V)"));
    // The first data row holds the oldest written reading at two decimals: 18.5 V must appear as
    // ",1,18.50,".
    QVERIFY(rows.at(1).contains(",1," + QByteArray::number(written.first().value("pvVoltage").toDouble(), 'f', 2) + ","));

    QCOMPARE(get(port, "/api/v1/devices/1/energy?by=day", &body), 200);
    const QJsonArray days = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("periods").toArray();
    // One period only: today's, by the test machine's date.
    QCOMPARE(days.size(), 1);
    QCOMPARE(days.at(0).toObject().value("period").toString(), QDate::currentDate().toString(Qt::ISODate));
    QVERIFY(days.at(0).toObject().value("generated_kwh").toDouble() >= 0);
    QVERIFY(logger.stop());
}

// A bus of two controllers and an address where none answers: each device
// is listed under its own address with its own readings, the silent one
// offline, and the events carry both.
void tst_web_logger::everyDeviceOfABusUnderItsAddress()
{
    SimProcess sim;
    QVERIFY(sim.start({"--address", "1,2"}));
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(tcpConfigText(sim.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                            + QStringLiteral("[bus]\naddresses=1,2,7\n[web]\nlisten=127.0.0.1:0\n")));
    LoggerProcess logger({"--config", dir.configPath(), "--no-record"});
    const int port = webPortOf(logger);
    QVERIFY(port != 0);

    std::string events;
    std::atomic<bool> done{false};
    // The callback returns !done, so setting done ends the stream at the next chunk, and the 10 s
    // read timeout bounds the wait for one; events is read only after join.
    std::thread reader([&] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(10, 0);
        c.Get("/api/v1/events", [&](const char *data, size_t n) {
            events.append(data, n);
            return !done;
        });
    });
    QJsonArray devices;
    // Waits until the site lists all three devices and both answering ones have a reading.
    QVERIFY(QTest::qWaitFor([&] {
        std::string body;
        get(port, "/api/v1/site", &body);
        devices = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("devices").toArray();
        return devices.size() == 3 && !devices.at(0).toObject().value("reading").isNull()
               && !devices.at(1).toObject().value("reading").isNull();
    }, 20000));
    done = true;
    reader.join();
    for (int i = 0; i < 2; ++i) {
        const QJsonObject d = devices.at(i).toObject();
        // Devices are listed in address order, each reading carrying its own address.
        QCOMPARE(d.value("address").toInt(), i + 1);
        QCOMPARE(d.value("state").toString(), QStringLiteral("answering"));
        QCOMPARE(d.value("reading").toObject().value("address").toInt(), i + 1);
        QCOMPARE(d.value("identity").toObject().value("deviceModel").toString().isEmpty(), false);
    }
    const QJsonObject silent = devices.at(2).toObject();
    QCOMPARE(silent.value("address").toInt(), 7);
    QCOMPARE(silent.value("state").toString(), QStringLiteral("offline"));
    QVERIFY(silent.value("reading").isNull());
    // Events came for both answering devices and none for the silent one.
    QVERIFY(events.find("{\"address\":1,") != std::string::npos);
    QVERIFY(events.find("{\"address\":2,") != std::string::npos);
    QVERIFY(events.find("{\"address\":7,") == std::string::npos);
    std::string body;
    // A configured but silent address still has a page; an address outside the bus has none.
    QCOMPARE(get(port, "/api/v1/devices/7", &body), 200);
    QCOMPARE(get(port, "/api/v1/devices/3", &body), 404);
    QVERIFY(logger.stop());
}

// With a login: 200 connections that never send, 64 that never read, a
// 1 MB head, a path out of the served set, and a flood of wrong and missing
// passwords. /metrics (beside the page) and the API answer within a second,
// and the polling keeps its rate within 5 %.
void tst_web_logger::hostileClientsLeavePollingAndAnswers()
{
    SimProcess sim;
    QVERIFY(sim.start());
    TempWorkDir dir;
    QProcess htpasswd;
    htpasswd.start(QStringLiteral("htpasswd"), {"-nbB", User, Password});
    QVERIFY(htpasswd.waitForFinished(10000));
    writeFile(dir, QStringLiteral("users"), htpasswd.readAllStandardOutput());
    // The web page and /metrics share this one address, so a fixed free port is chosen up front
    // rather than port 0.
    const QString listen = QStringLiteral("127.0.0.1:%1").arg(freePort());
    QVERIFY(dir.writeConfig(tcpConfigText(sim.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                            + QStringLiteral("[web]\nlisten=%1\nhtpasswd=users\n").arg(listen)));
    LoggerProcess logger({"--config", dir.configPath(), "--db", dir.path() + "/history.sqlite",
                          "--metrics", listen});
    QVERIFY(QTest::qWaitFor([&] { return logger.err().contains("metrics on http://"); }, 5000));
    QVERIFY2(logger.err().contains("metrics on http://" + listen.toLatin1() + "/metrics"), logger.err().constData());
    const int port = listen.section(QLatin1Char(':'), 1).toInt();
    // More than 20 answered requests shows polling is under way; this counter is the rate measured
    // below.
    QVERIFY(QTest::qWaitFor([&] { return answeredRequests(port, Password) > 20; }, 15000));

    // Long enough that one request more or less is well under 5 %.
    const int windowMs = 10000;
    // Rate per second over the window: 50 more answered in 10 000 ms gives 5.0; meanwhile runs
    // every 200 ms.
    const auto answeredOver = [&](const std::function<void()> &meanwhile) {
        const quint64 before = answeredRequests(port, Password);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < windowMs) {
            meanwhile();
            QTest::qWait(200);
        }
        return double(answeredRequests(port, Password) - before) * 1000.0 / double(clock.elapsed());
    };
    const double baseline = answeredOver([] {});

    std::vector<std::unique_ptr<QTcpSocket>> hostile;
    const auto open = [&](const QByteArray &request) {
        hostile.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &s = *hostile.back();
        // A one-byte read buffer and no reads leave each socket unable to take in the server's
        // replies.
        s.setReadBufferSize(1);
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(s.waitForConnected(2000));
        if (!request.isEmpty()) {
            s.write(request);
            s.flush();
        }
    };
    // Credentials sent by hand, built from User and Password; the header ends in "\r\n" so the
    // requests below close with one more.
    const QByteArray login = "Authorization: Basic " + QByteArray(User).append(':').append(Password).toBase64() + "\r\n";
    for (int i = 0; i < 200; ++i)
        open(QByteArray());   // never send
    for (int i = 0; i < 64; ++i)
        open(i % 2 ? "GET /api/v1/events HTTP/1.1\r\nHost: x\r\n" + login + "\r\n"
                   : "GET /api/v1/devices/1/history.csv?from=0 HTTP/1.1\r\nHost: x\r\n" + login + "\r\n");
    // A header of 1 MB, sent without credentials.
    open("GET /api/v1/site HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(1 << 20, 'a') + "\r\n\r\n");
    open("GET /static/../../../../etc/passwd HTTP/1.1\r\nHost: x\r\n" + login + "\r\n");

    // Wrong and missing passwords from four clients all the while.
    std::atomic<bool> flooding{true};
    // Any outcome but 401, including -1 for no response, counts as other, and other must stay 0.
    std::atomic<int> refused{0}, other{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 4; ++t) {
        flood.emplace_back([&, t] {
            while (flooding) {
                // Odd threads send the wrong password, even threads none.
                const int status = get(port, "/api/v1/site", nullptr, nullptr, t % 2 ? "wrong" : nullptr);
                (status == 401 ? refused : other)++;
            }
        });
    }

    qint64 slowest = 0;
    int probes = 0;
    // While under load, both paths are probed with the right password every 200 ms, each needing a
    // 200 and a body, and the slowest time is kept.
    const double underAttack = answeredOver([&] {
        for (const char *path : {"/metrics", "/api/v1/site"}) {
            qint64 ms = 0;
            std::string body;
            QCOMPARE(get(port, path, &body, &ms, Password), 200);
            QVERIFY(!body.empty());
            slowest = qMax(slowest, ms);
            ++probes;
        }
    });
    // Stopping the flood before joining its threads; each ends after its current request.
    flooding = false;
    for (std::thread &t : flood)
        t.join();
    qInfo("%.2f requests answered a second without hostile clients, %.2f with them; slowest probe %lld ms of %d; "
          "%d wrong or missing passwords refused",
          baseline, underAttack, slowest, probes, int(refused));
    QVERIFY(refused > 20);
    QCOMPARE(int(other), 0);
    QVERIFY2(slowest < 1000, qPrintable(QString::number(slowest)));
    // 5 % of headroom: a baseline of 5.0 a second needs at least 4.75 under load.
    QVERIFY2(underAttack >= baseline * 0.95,
             qPrintable(QStringLiteral("%1 a second with hostile clients, %2 without").arg(underAttack).arg(baseline)));
    // The logger must still be running after all of it.
    QCOMPARE(logger.process.state(), QProcess::Running);
    QVERIFY(logger.stop());
}

QTEST_MAIN(tst_web_logger)
#include "tst_web_logger.moc"
