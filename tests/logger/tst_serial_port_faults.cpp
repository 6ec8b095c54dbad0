// A serial adapter as a site has it: plugged in and out under its stable
// /dev/serial/by-id name, and a line that a second program tries to open
// while the logger polls it. The adapter is a pseudo-terminal served by the
// simulated controller, its stable name a symbolic link to it.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QtTest>

#include <QElapsedTimer>

#include "logger_process.h"
#include "simulated_controller.h"
#include "temp_workdir.h"
#include "window_fixture.h"

namespace {

int samplesIn(const QByteArray &text)
{
    int n = 0;
    for (const QByteArray &line : text.split('\n'))
        if (QJsonDocument::fromJson(line).object().contains(QLatin1String("pvVoltage")))
            ++n;
    return n;
}

int openDescriptors(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid))
        .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// The adapter's stable name under the test's own directory.
struct StableName
{
    explicit StableName(const QString &root)
        : path(root + QStringLiteral("/serial/by-id/usb-Sim_RS485_Adapter_A1B2C3-if00-port0"))
    {
        QDir().mkpath(root + QStringLiteral("/serial/by-id"));
    }
    bool plugIn(const QString &device) { return QFile::link(device, path); }
    bool unplug() { return QFile::remove(path); }
    QString path;
};

} // namespace

class tst_serial_port_faults : public QObject
{
    Q_OBJECT

private slots:
    // Unplugged and plugged in again 100 times: each time the logger reopens
    // the same name as soon as it is back, goes on reading, and keeps no
    // descriptor of the ports it lost.
    void replugReopensTheSameName()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusRtu, ControllerMppt);
        StableName adapter(dir.path());
        QVERIFY(adapter.plugIn(sim.openPty()));
        QVERIFY(dir.writeConfig(serialConfigText(adapter.path, 9600, 1, QStringLiteral("Modbus"),
                                                 QStringLiteral("MPPT"))));
        LoggerProcess logger({QStringLiteral("--no-record")});
        QVERIFY(QTest::qWaitFor([&] { return samplesIn(logger.out()) >= 1; }, 15000));
        const QByteArray gone = "serial port " + adapter.path.toLocal8Bit() + " is gone";
        const QByteArray up = "link up: Connected " + adapter.path.toLocal8Bit();

        int descriptorsAfterFirst = 0;
        qint64 slowestMs = 0;
        for (int i = 1; i <= 100; ++i) {
            const int ups = logger.err().count(up);
            const int samples = samplesIn(logger.out());
            // Unplugged: the name goes, the port hangs up.
            QVERIFY(adapter.unplug());
            sim.closeTransports();
            QVERIFY2(QTest::qWaitFor([&] { return logger.err().count(gone) == i; }, 5000),
                     logger.err().right(400).constData());
            QVERIFY(adapter.plugIn(sim.openPty()));
            QElapsedTimer back;
            back.start();
            QVERIFY2(QTest::qWaitFor([&] { return logger.err().count(up) == ups + 1; }, 5000),
                     qPrintable(QStringLiteral("round %1: %2").arg(i).arg(QString::fromLocal8Bit(logger.err().right(400)))));
            slowestMs = qMax(slowestMs, back.elapsed());
            // Readings go on on the new port (looked at every tenth round, to keep it short).
            if (i == 1 || i % 10 == 0)
                QVERIFY2(QTest::qWaitFor([&] { return samplesIn(logger.out()) > samples; }, 5000),
                         qPrintable(QStringLiteral("round %1").arg(i)));
            if (i == 1)
                descriptorsAfterFirst = openDescriptors(logger.process.processId());
        }
        const int descriptorsAfterLast = openDescriptors(logger.process.processId());
        qInfo("slowest reopen %lld ms; descriptors %d after the first round, %d after the last",
              slowestMs, descriptorsAfterFirst, descriptorsAfterLast);
        QVERIFY(descriptorsAfterFirst > 0);
        QCOMPARE(descriptorsAfterLast, descriptorsAfterFirst);
        QVERIFY(logger.stop());
        QCOMPARE(logger.process.exitCode(), 0);
    }

    // The logger polls the line; the window and a second logger are refused
    // with the process that has it, write nothing, and the first logger's
    // readings go on.
    void secondProgramOnThePortIsRefused()
    {
        TempWorkDir dir;
        SimulatedController sim(ProtocolModbusRtu, ControllerMppt);
        StableName adapter(dir.path());
        const QString device = sim.openPty();
        QVERIFY(adapter.plugIn(device));
        // The first program names the device, the others its stable name.
        QVERIFY(dir.writeConfig(serialConfigText(device, 9600, 1, QStringLiteral("Modbus"),
                                                 QStringLiteral("MPPT"))));
        LoggerProcess first({QStringLiteral("--no-record")});
        QVERIFY(QTest::qWaitFor([&] { return samplesIn(first.out()) >= 1; }, 15000));
        const QByteArray holder = QStringLiteral("already open in another program: process %1 (solar-logger)")
                                      .arg(first.process.processId()).toLocal8Bit();
        const QString secondConfig = dir.path() + QStringLiteral("/second.ini");
        {
            QFile file(secondConfig);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(serialConfigText(adapter.path, 9600, 1, QStringLiteral("Modbus"), QStringLiteral("MPPT"))
                           .toUtf8());
        }
        sim.clearRequests();
        const int samplesBefore = samplesIn(first.out());

        // The window: the message box names the process.
        {
            WindowFixture f;
            f.holdRefreshCycle();
            QVERIFY(f.dir.writeConfig(serialConfigText(adapter.path, 9600, 1, QStringLiteral("Modbus"),
                                                       QStringLiteral("MPPT"))));
            MessageBoxCatcher boxes;
            pressConnect(f.w());
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.texts().first().contains(QString::fromLocal8Bit(holder)),
                     qPrintable(boxes.texts().first()));
            QVERIFY(!linkIsUp(f.w()));
            QVERIFY(!f.w().core.serialPort.isOpen());
        }

        // A second logger says so, and tries again only after a pause.
        LoggerProcess second({QStringLiteral("--config"), secondConfig, QStringLiteral("--no-record")});
        QVERIFY2(QTest::qWaitFor([&] { return second.err().contains(holder); }, 5000), second.err().constData());
        QTest::qWait(1500);
        QVERIFY(second.stop());
        QCOMPARE(samplesIn(second.out()), 0);
        QVERIFY2(second.err().count(holder) <= 2, second.err().constData());

        // Every request to the device was whole and answered: nothing came
        // between the first logger's frames.
        QVERIFY(QTest::qWaitFor([&] { return samplesIn(first.out()) >= samplesBefore + 2; }, 5000));
        const QList<SimRequest> requests = sim.requests();
        int toDevice = 0;
        for (const SimRequest &r : requests) {
            if (r.frame.startsWith('\x01')) {
                ++toDevice;
                QVERIFY2(!r.reply.isEmpty(), r.frame.toHex(' ').constData());
            }
        }
        QVERIFY(toDevice > 0);
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY(!first.err().contains("link down"));
    }
};

QTEST_MAIN(tst_serial_port_faults)
#include "tst_serial_port_faults.moc"
