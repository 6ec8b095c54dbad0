// solar-logger with alarms: a rule it cannot use stops it at the start,
// before it connects, naming the section and key; a raise is one line of its
// journal and a series of its metrics.
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

#include <httplib.h>

#include "logger_process.h"
#include "temp_workdir.h"

// Each slot runs solar-logger as a separate process, so what gets checked is what a user sees: its
// exit code, its standard error and its metrics endpoint.
class TstLoggerAlarms : public QObject
{
    Q_OBJECT

private slots:
    void badRuleStopsBeforeConnecting_data();
    void badRuleStopsBeforeConnecting();
    void raiseIsOneLineAndASeries();
};

// Each row appends one alarm section to an otherwise usable TCP config, paired with the text
// standard error must contain. The rows cover an unknown value key, an unknown lamp, a rule with
// neither threshold side, and a key the section does not take.
void TstLoggerAlarms::badRuleStopsBeforeConnecting_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown value") << "[alarm.low]\nvalue=battery\nbelow=11\n"
                                   << "[alarm.low] value: unknown key \"battery\"";
    QTest::newRow("unknown lamp") << "[alarm.lamp]\nlamp=smoke\n" << "[alarm.lamp] lamp: unknown lamp \"smoke\"";
    QTest::newRow("no side") << "[alarm.low]\nvalue=batteryVoltage\n" << "[alarm.low] below: missing";
    QTest::newRow("unknown key") << "[alarm.low]\nlamp=any\nrepeats=60\n" << "[alarm.low] repeats: unknown key";
}

// The listening server plays the device, on a port the OS picks. A connection reaching it would
// show that the logger got past start-up.
void TstLoggerAlarms::badRuleStopsBeforeConnecting()
{
    QFETCH(QString, rules);
    QFETCH(QString, message);
    QTcpServer device;
    QVERIFY(device.listen(QHostAddress::LocalHost, 0));
    TempWorkDir dir;
    dir.writeConfig(tcpConfigText(device.serverPort(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")) + rules);
    QProcess p;
    p.start(loggerExe(), {QStringLiteral("--no-record")});
    // waitForFinished returns false on timeout, so a logger that keeps running fails here after 5
    // s instead of hanging the test.
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // This is checked after the logger has exited. Any connection it had opened would already be
    // queued on the server, so a 200 ms wait that times out means none was made.
    QVERIFY(!device.waitForNewConnection(200));
}

void TstLoggerAlarms::raiseIsOneLineAndASeries()
{
    QProcess sim;
    sim.start(QString::fromLocal8Bit(qgetenv("SOLAR_SIM_EXE")),
              {"--protocol", "tcp", "--tcp-port", "0", "--tick-ms", "200", "--no-motion"});
    QByteArray simSaid;
    // Both channels are gathered until a newline arrives, since either may carry the listening
    // address. The wait gives up after 5 s.
    QVERIFY(QTest::qWaitFor([&] {
        simSaid += sim.readAllStandardOutput() + sim.readAllStandardError();
        return simSaid.contains('\n');
    }, 5000));
    const auto port = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(simSaid));
    QVERIFY(port.hasMatch());
    TempWorkDir dir;
    // With above=1, any battery voltage over 1 V raises the rule, so the first reading raises it.
    dir.writeConfig(tcpConfigText(quint16(port.captured(1).toUInt()), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                    + QStringLiteral("[alarm.charged]\nvalue=batteryVoltage\nabove=1\n"));
    LoggerProcess logger({QStringLiteral("--no-record"), QStringLiteral("--metrics"), QStringLiteral("127.0.0.1:0")});
    QVERIFY(QTest::qWaitFor([&] { return logger.err().contains("alarm charged raised"); }, 10000));
    const auto metricsPort = QRegularExpression(QStringLiteral("metrics on http://[^:]+:(\\d+)/metrics"))
                                 .match(QString::fromLocal8Bit(logger.err()));
    QVERIFY(metricsPort.hasMatch());
    // Readings go on; the alarm is not said again.
    const int lines = logger.out().count('\n');
    QVERIFY(QTest::qWaitFor([&] { return logger.out().count('\n') >= lines + 3; }, 10000));
    httplib::Client client("127.0.0.1", metricsPort.captured(1).toInt());
    const auto res = client.Get("/metrics");
    QVERIFY(res);
    // Each series is matched with its trailing "\n", so a value of 1 cannot match a longer number.
    // The body is printed on failure.
    QVERIFY2(res->body.find("solar_alarm_active{address=\"1\",alarm=\"charged\"} 1\n") != std::string::npos,
             res->body.c_str());
    // The built-in rules are there beside it, not raised.
    QVERIFY(res->body.find("solar_alarm_active{address=\"1\",alarm=\"fault\"} 0\n") != std::string::npos);
    QVERIFY(res->body.find("solar_alarm_active{address=\"1\",alarm=\"silent\"} 0\n") != std::string::npos);
    QVERIFY(logger.stop());
    sim.kill();
    sim.waitForFinished(2000);
    // Exactly one line may contain "alarm ": the raise, which later readings above 1 V must not
    // repeat.
    const QStringList alarmLines = QString::fromLocal8Bit(logger.stderrText).split('\n').filter(QStringLiteral("alarm "));
    QCOMPARE(alarmLines.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^solar-logger: alarm charged raised at address 1: batteryVoltage \\d+\\.\\d\\d$"))
                 .match(alarmLines[0]).hasMatch(),
             qPrintable(alarmLines[0]));
}

QTEST_GUILESS_MAIN(TstLoggerAlarms)
#include "tst_logger_alarms.moc"
