// solar-logger as a program against the simulated controller (every
// protocol, TCP and a pty), a simulator restart mid-run, SIGTERM while a line
// is being written, its options and config checks; and, in-process, a day of
// polling compressed into seconds without the heap growing.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "event_wait.h"
#include "sample_sink.h"
#include "site.h"
#include "logger_process.h"
#include "simulated_controller.h"
#include "temp_workdir.h"

namespace {

// The complete lines of text so far; a trailing piece without its line
// break is not a line yet.
QList<QByteArray> completeLines(const QByteArray &text)
{
    // split always gives one more piece than there are line breaks: "a\nb\nc" gives a, b, c, and
    // dropping c leaves two lines; text ending in '\n' leaves an empty last piece, and empty text
    // gives nothing.
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    return lines;
}

// Only objects with a pvVoltage key count as samples, so identity lines are skipped; a line that
// does not parse gives an empty object and is skipped too.
QList<QJsonObject> samplesIn(const QList<QByteArray> &lines)
{
    QList<QJsonObject> samples;
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QLatin1String("pvVoltage")))
            samples.append(o);
    }
    return samples;
}

// Every line a whole JSON object.
bool allLinesParse(const QList<QByteArray> &lines, QByteArray *bad = nullptr)
{
    // Stops at the first line that fails to parse and hands it back through bad when one is given;
    // an empty list passes.
    for (const QByteArray &line : lines) {
        QJsonParseError error;
        QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError) {
            if (bad)
                *bad = line;
            return false;
        }
    }
    return true;
}

// Milliseconds and a numeric UTC offset are both required, so a time ending in "Z" or without its
// three decimals fails.
const QRegularExpression isoTime(QStringLiteral(
    R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));

// The logger as a child process; stdout gathered by the test.
struct LoggerRun : LoggerProcess
{
    using LoggerProcess::LoggerProcess;
    bool waitForSamples(int n, int timeoutMs)
    {
        // Each check re-reads all of stdout and counts complete sample lines only, so a
        // half-written line never counts.
        return QTest::qWaitFor([&] { return samplesIn(completeLines(out())).size() >= n; }, timeoutMs);
    }
};

} // namespace

class tst_logger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every test except the in-process one starts this program, so a wrong path fails here
        // once.
        QVERIFY2(QFile::exists(loggerExe()), "SOLAR_LOGGER_EXE names no program");
    }

    void logsEveryProtocol_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("pty");
        // Each protocol appears on at least one transport, and the Define rows cover both
        // controller types.
        QTest::newRow("Define PWM, TCP") << int(ProtocolDefine) << int(ControllerPwm) << false;
        QTest::newRow("Define MPPT, pty") << int(ProtocolDefine) << int(ControllerMppt) << true;
        QTest::newRow("Modbus RTU, pty") << int(ProtocolModbusRtu) << int(ControllerMppt) << true;
        QTest::newRow("Modbus TCP, TCP") << int(ProtocolModbusTcp) << int(ControllerPwm) << false;
    }

    void logsEveryProtocol()
    {
        QFETCH(int, protocol);
        QFETCH(int, type);
        QFETCH(bool, pty);
        TempWorkDir dir;
        SimulatedController sim{ProtocolKind(protocol), ControllerType(type)};
        SimulatedDevice *device = sim.device(1);
        // The raw register values come back scaled by 1/100: 3456 is checked as 34.56 V and 1321
        // as 13.21 V below.
        device->setReg(SimReg::PvVoltage, 3456);
        device->setReg(SimReg::BatteryVoltage, 1321);
        // On a pty the config names the serial device at 9600 baud and address 1; otherwise it
        // names the port the simulator listens on.
        if (pty)
            dir.writeConfig(serialConfigText(sim.openPty(), 9600, 1, configProtocol(ProtocolKind(protocol)),
                                             configController(ControllerType(type))));
        else
            dir.writeConfig(tcpConfigText(sim.listenTcp(), configProtocol(ProtocolKind(protocol)),
                                          configController(ControllerType(type))));

        LoggerRun run{QStringList()};
        QVERIFY(run.waitForSamples(2, 15000));
        // Exit code 0 after a normal exit shows the logger handled the stop signal itself rather
        // than being killed by it.
        QVERIFY(run.stop());
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);

        const QByteArray text = run.out();
        // After the stop the output must end on a line break: no half line may be left behind.
        QVERIFY(text.endsWith('\n'));
        const QList<QByteArray> lines = completeLines(text);
        QByteArray bad;
        QVERIFY2(allLinesParse(lines, &bad), bad.constData());
        const QList<QJsonObject> samples = samplesIn(lines);
        for (const QJsonObject &s : samples) {
            QVERIFY2(isoTime.match(s.value(QLatin1String("time")).toString()).hasMatch(),
                     qPrintable(s.value(QLatin1String("time")).toString()));
            QCOMPARE(s.value(QLatin1String("address")).toInt(), 1);
            QCOMPARE(s.value(QLatin1String("pvVoltage")).toDouble(), 34.56);
            QCOMPARE(s.value(QLatin1String("batteryVoltage")).toDouble(), 13.21);
            // Every live field key must be present in every sample, not only the two values
            // checked above.
            for (const LiveField &field : liveFields)
                QVERIFY2(s.contains(QLatin1String(field.key)), field.key);
            QVERIFY(s.value(QLatin1String("chargeStageText")).isString());
            QVERIFY(s.value(QLatin1String("statusWord")).isDouble());
        }
        // The first reading waits for the totals: none is written as zero.
        QVERIFY(samples.first().value(QLatin1String("consumedChargeTotal")).toDouble() > 0);

        // The identity, once, under the DeviceData names.
        int identities = 0;
        // Identity lines are told from samples by their "identity" key; the model is compared
        // trimmed, so spaces around the simulator's model text do not matter.
        for (const QByteArray &line : lines) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.contains(QLatin1String("identity")))
                continue;
            ++identities;
            const QJsonObject id = o.value(QLatin1String("identity")).toObject();
            QVERIFY(id.value(QLatin1String("deviceModel")).toString().contains(device->deviceModel().trimmed()));
        }
        // Zero identity lines are accepted; more than one would mean the identity was written
        // again.
        QVERIFY(identities <= 1);
    }

    void csvHasAHeaderWithUnits()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));
        const QString out = dir.path() + QStringLiteral("/samples.csv");
        // The second run appends to the same file: run 0 waits for 2 complete lines (header and a
        // sample), run 1 for 4, so the second run must add lines without a new header.
        for (int run = 0; run < 2; ++run) {
            LoggerRun logger({QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), out});
            QVERIFY(QTest::qWaitFor([&] {
                QFile f(out);
                return f.open(QIODevice::ReadOnly) && completeLines(f.readAll()).size() >= 2 + run * 2;
            }, 15000));
            // SIGINT, not the default stop signal, must end the logger with code 0 as well.
            QVERIFY(logger.stop(SIGINT));
            QCOMPARE(logger.process.exitCode(), 0);
        }
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = completeLines(f.readAll());
        // One header, even though the second run appended.
        QVERIFY(lines.first().startsWith("time,address,pvVoltage (V),pvCurrent (A),pvPower (W)"));
        int headers = 0;
        for (const QByteArray &line : lines) {
            // Every row but the header has the header's comma count, so no row has a missing or
            // extra column.
            headers += line.startsWith("time,");
            if (!line.startsWith("time,"))
                QCOMPARE(line.count(','), lines.first().count(','));
        }
        QCOMPARE(headers, 1);
    }

    // The simulator goes away and comes back on the same port: the logger
    // reconnects within its longest pause, and no line is broken.
    void simulatorRestartMidRun()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        const quint16 port = sim.listenTcp();
        dir.writeConfig(tcpConfigText(port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));
        // --retry-max 2 caps the pause between reconnect attempts at 2 s, which bounds how long
        // the logger can take to notice the simulator is back.
        LoggerRun run({QStringLiteral("--retry-max"), QStringLiteral("2")});
        QVERIFY(run.waitForSamples(2, 15000));

        // Closing the connection gives the "ClosedByPeer" message, and the attempts while nothing
        // listens give the "Refused" one checked at the end.
        sim.closeTransports();
        QTest::qWait(2500);   // refused at least once: the pause grows
        const int before = samplesIn(completeLines(run.out())).size();
        // The simulator must get the same port back, since the logger only ever dials the port in
        // its config.
        QCOMPARE(sim.listenTcp(port), port);
        QElapsedTimer back;
        back.start();
        // Longest pause 2 s, then one Modbus cycle of 13 ticks.
        QVERIFY(QTest::qWaitFor([&] { return samplesIn(completeLines(run.out())).size() >= before + 2; },
                                 12000));
        QVERIFY(back.elapsed() < 12000);
        QVERIFY(run.stop());
        QCOMPARE(run.process.exitCode(), 0);
        const QByteArray text = run.out();
        QVERIFY(text.endsWith('\n'));
        QVERIFY(allLinesParse(completeLines(text)));
        const QByteArray err = run.err();
        QVERIFY2(err.contains("link down: ClosedByPeer"), err.constData());
        QVERIFY2(err.contains("link down: Refused"), err.constData());
    }

    // SIGTERM while the logger is blocked inside a line's write (its output
    // is a full FIFO): the line is finished once there is room, then the
    // logger ends.
    void sigtermMidWrite()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));
        const QByteArray fifo = QFile::encodeName(dir.path() + QStringLiteral("/out.fifo"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // The reader is opened first: a non-blocking write-only open of a FIFO fails while no
        // reader has it open.
        const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(filler >= 0);
        // The kernel may round the pipe size up, so the capacity it returns is used rather than
        // 4096.
        const int capacity = ::fcntl(filler, F_SETPIPE_SZ, 4096);
        QVERIFY(capacity >= 4096);
        // Full but for 100 bytes: the logger's first line cannot go out.
        const QByteArray padding = QByteArray(capacity - 101, 'x') + '\n';
        QCOMPARE(::write(filler, padding.constData(), size_t(padding.size())), ssize_t(padding.size()));

        LoggerRun run({QStringLiteral("--out"), QString::fromLocal8Bit(fifo)});
        QByteArray text;
        auto drain = [&] {
            char buffer[8192];
            ssize_t n;
            while ((n = ::read(reader, buffer, sizeof buffer)) > 0)
                text.append(buffer, int(n));
        };
        // A line no longer fits (a pipe takes it whole or not at all): the
        // first line the logger writes blocks it, and its polling stops.
        int seen = -1;
        // Checks every 700 ms, up to 30 times (21 s), until at least one request has been made and
        // the count is unchanged between two checks, i.e. the logger is stuck in its write.
        for (int i = 0; i < 30 && (seen <= 0 || seen != sim.requestCount()); ++i) {
            seen = sim.requestCount();
            QTest::qWait(700);
        }
        QVERIFY(seen > 0 && seen == sim.requestCount());
        QTest::qWait(200);
        int queued = 0;
        // Only the padding may be queued: none of the logger's bytes got into the pipe.
        QVERIFY(::ioctl(reader, FIONREAD, &queued) == 0);
        QCOMPARE(queued, padding.size());
        ::kill(pid_t(run.process.processId()), SIGTERM);
        QTest::qWait(300);
        QCOMPARE(run.process.state(), QProcess::Running);   // still inside its line
        ::close(filler);
        // Closing the filler frees no room; the drain inside the wait empties the pipe, which lets
        // the blocked write finish so the logger can act on the SIGTERM.
        QVERIFY(QTest::qWaitFor([&] { drain(); return run.process.state() == QProcess::NotRunning; }, 5000));
        drain();
        ::close(reader);
        QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.process.exitCode(), 0);

        // The padding was queued before the logger's bytes, so it comes out first, and everything
        // after it must be whole JSON lines.
        QVERIFY(text.startsWith(padding));
        const QByteArray written = text.mid(padding.size());
        QVERIFY(written.endsWith('\n'));
        const QList<QByteArray> lines = completeLines(written);
        QVERIFY(!lines.isEmpty());
        QVERIFY(allLinesParse(lines));
    }

    void stopsPromptlyInsideAPoll()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));
        LoggerRun run{QStringList()};
        QVERIFY(run.waitForSamples(1, 15000));
        SimFaults silent;
        silent.silence = true;
        // silence makes the simulator stop answering while the connection stays open.
        sim.setFaults(silent);   // every poll now waits out its retries
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(run.stop(SIGINT));
        // The stop must break into the waiting poll and finish within 1 s instead of waiting out
        // its retries.
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(run.process.exitCode(), 0);
        QVERIFY(run.out().endsWith('\n'));
    }

    void badOptionsAndConfig_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("message");
        // A valid TCP config on port 502; each row changes one option or one config entry from it.
        const QString good = tcpConfigText(502, QStringLiteral("TCP Modbus"));
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour")} << good
                                        << QStringLiteral("Unknown option 'colour'");
        QTest::newRow("bad format") << QStringList{QStringLiteral("--format"), QStringLiteral("xml")} << good
                                    << QStringLiteral("--format must be jsonl or csv");
        QTest::newRow("stray argument") << QStringList{QStringLiteral("now")} << good
                                        << QStringLiteral("unexpected argument: now");
        QTest::newRow("bad retry") << QStringList{QStringLiteral("--retry-max"), QStringLiteral("-1")} << good
                                   << QStringLiteral("--retry-max wants seconds");
        QTest::newRow("missing config") << QStringList{QStringLiteral("--config"), QStringLiteral("nothere.ini")}
                                        << good << QStringLiteral("nothere.ini: no such file");
        // An empty config leaves the work directory without a config file, so the default
        // config.ini is missing.
        QTest::newRow("no config at all") << QStringList{} << QString() << QStringLiteral("config.ini: no such file");
        QTest::newRow("Bluetooth") << QStringList{}
                                   << QStringLiteral("[common]\ncommunication_mode=Bluetooth\ncommunication_protocol=Define\n")
                                   << QStringLiteral("communication_mode is \"Bluetooth\"");
        QTest::newRow("unknown protocol") << QStringList{}
                                          << QStringLiteral("[common]\ncommunication_mode=Wifi\ncommunication_protocol=CAN\n")
                                          << QStringLiteral("communication_protocol is \"CAN\"");
        QTest::newRow("Define without type") << QStringList{}
                                             << QStringLiteral("[common]\ncommunication_mode=Wifi\ncommunication_protocol=Define\n[Wifi]\nip_address=127.0.0.1\nip_port=502\n")
                                             << QStringLiteral("controller_type is \"\"");
        // Port 0 is refused even though it is a valid number.
        QTest::newRow("port out of range") << QStringList{} << tcpConfigText(0, QStringLiteral("Modbus"))
                                           << QStringLiteral("ip_port is not a port number");
        QTest::newRow("no serial port") << QStringList{} << serialConfigText(QString(), 9600, 1, QStringLiteral("Modbus"))
                                        << QStringLiteral("serial_port is empty");
        // The recorder and the MQTT last will would name an address the link never polls.
        for (const int address : {0, 248, 257})
            QTest::addRow("address %d", address)
                << QStringList{} << serialConfigText(QStringLiteral("/dev/ttyS0"), 9600, address, QStringLiteral("Modbus"))
                << QStringLiteral("[Serial] serial_address is %1; a device answers at 1 to 247").arg(address);
        // A value too large is refused just like zero, a negative number and text.
        for (const char *gap : {"0", "-5", "a minute", "90000"})
            QTest::addRow("energy_max_gap %s", gap)
                << QStringList{} << good + QStringLiteral("[record]\nenergy_max_gap=%1\n").arg(QLatin1String(gap))
                << QStringLiteral("[record] energy_max_gap \"%1\" is not a number of seconds").arg(QLatin1String(gap));
        // The output file is opened before anything else runs, so a path in a missing directory
        // ends the program with the system's error text.
        QTest::newRow("unwritable out") << QStringList{QStringLiteral("--out"), QStringLiteral("/nonexistent/dir/x")}
                                        << good << QStringLiteral("/nonexistent/dir/x: No such file");
    }

    // Each bad option or config must give exit code 2, a message prefixed "solar-logger: " on
    // stderr and nothing at all on stdout.
    void badOptionsAndConfig()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, config);
        QFETCH(QString, message);
        TempWorkDir dir;
        // Rows with an empty config write no file at all.
        if (!config.isEmpty())
            dir.writeConfig(config);
        QProcess p;
        p.start(loggerExe(), arguments);
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.startsWith(QLatin1String("solar-logger: ")), qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }

    void helpAndVersion()
    {
        QProcess p;
        p.start(loggerExe(), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char *option : {"--config", "--out", "--format", "--retry-max", "--silence", "--version"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        // The same QProcess is started again once the first run has finished.
        p.start(loggerExe(), {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        // The version is two or three dotted numbers after the program name, followed by one line
        // break and nothing else.
        QVERIFY(QRegularExpression(QStringLiteral("^solar-logger \\d+\\.\\d+(\\.\\d+)?\\n$"))
                    .match(QString::fromLocal8Bit(p.readAllStandardOutput())).hasMatch());
    }

    // A day of a simulated controller polled with short timers: hundreds of
    // cycles, and once warm the heap in use stays where it is. The
    // simulator runs as its own process, so only the logger is on this heap.
    void compressedDayKeepsTheHeap()
    {
        TempWorkDir dir;
        // The run lasts 16 s: 320 ticks of 50 ms, each worth 86400 * 50 / 16000 = 270 simulated
        // seconds, so all 86400 s of the day pass.
        constexpr int RunMs = 16000;
        QProcess sim;
        // Every scanned address answers, so no probe waits out its timeout;
        // the simulated day (86400 s) passes in the time of the run.
        sim.start(QString::fromLocal8Bit(qgetenv("SOLAR_SIM_EXE")),
                  {QStringLiteral("--protocol"), QStringLiteral("tcp"), QStringLiteral("--address"),
                   QStringLiteral("1-32"), QStringLiteral("--tcp-port"), QStringLiteral("0"),
                   QStringLiteral("--tick-ms"), QStringLiteral("50"), QStringLiteral("--tick-seconds"),
                   QString::number(86400 * 50 / RunMs)});
        // With tcp-port 0 the simulator gets a free port and prints a line ending in ":port", the
        // first thing read from its stdout.
        QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 5000));
        const QString listening = QString::fromLocal8Bit(sim.readLine()).trimmed();
        const quint16 port = quint16(listening.section(QLatin1Char(':'), -1).toInt());
        QVERIFY2(port != 0, qPrintable(listening));
        dir.writeConfig(tcpConfigText(port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));

        // The sink counts every sample but stores the PV voltage only when it differs from the
        // last stored one, so pv holds the distinct values in turn.
        struct CountingSink : SampleSink
        {
            int samples = 0;
            QList<double> pv;
            void writeSample(const LiveSample &s) override
            {
                ++samples;
                if (pv.isEmpty() || pv.last() != s.value(PvVoltage))
                    pv.append(s.value(PvVoltage));
            }
            void writeIdentity(const DeviceIdentity &, qint64, int) override {}
        } sink;
        // Reserved up front so growth of the list itself is not measured as heap growth.
        sink.pv.reserve(100000);
        SiteOptions options;
        options.configPath = dir.configPath();
        options.record = false;
        Site logger(options);
        QVERIFY(logger.setUp());
        MonitorCore &core = *logger.core(logger.addresses().value(0));
        core.setPollTiming(0, 1);
        feedSink(logger, sink);
        // Counted, not read off the 16-bit transaction id: polled without
        // a pause the logger makes more than 65536 requests in the run.
        qint64 sent = 0;
        QObject::connect(&core, &MonitorCore::frameSent, &logger, [&sent](const QByteArray &frame) {
            // Empty frames are not counted as requests.
            sent += frame.isEmpty() ? 0 : 1;
        });
        logger.start();

        // Warm: every text and buffer has met its largest value once.
        QVERIFY(processEventsUntil([&] { return sink.samples >= 30; }, 10000));
        // Another RunMs / 4 = 4000 ms of polling before the first measurement.
        processEventsUntil([] { return false; }, RunMs / 4);
        // malloc_trim returns free memory first; uordblks is the bytes allocated and still in use,
        // so free blocks do not affect the comparison.
        malloc_trim(0);
        const size_t early = mallinfo2().uordblks;
        const qint64 earlyRequests = sent;
        // The measured part: RunMs * 3 / 4 = 12000 ms of polling between the two readings.
        processEventsUntil([] { return false; }, RunMs * 3 / 4);
        malloc_trim(0);
        const size_t late = mallinfo2().uordblks;
        const qint64 requests = sent - earlyRequests;
        logger.stop();
        sim.kill();
        sim.waitForFinished(2000);
        qInfo("%d samples, %lld requests in the measured part; heap in use %zu -> %zu bytes",
              sink.samples, requests, early, late);
        QVERIFY(requests > 500);
        QVERIFY(sink.pv.size() > 30);   // the values moved through the day
        // 8 KiB of growth is allowed across the 12 s; anything more is treated as a leak.
        QVERIFY2(late <= early + 8 * 1024, qPrintable(QStringLiteral("%1 -> %2").arg(early).arg(late)));
    }
};

QTEST_GUILESS_MAIN(tst_logger)
#include "tst_logger.moc"
