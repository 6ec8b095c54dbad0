// The curve follows the device chosen in the device list: choosing another
// starts that device's curve (from its recorded history when recording is
// on), and no point of the device before ever lands on it, not even the
// answer to a request still on its way when the choice was made.
#include <QDir>
#include <QListWidget>
#include <QtTest>

#include "curve_values.h"
#include "history_recording.h"
#include "history_store.h"
#include "mainwindow.h"
#include "monitoring_sim.h"
#include "qcustomplot.h"
#include "simulated_controller.h"
#include "temp_workdir.h"
#include "window_fixture.h"

namespace {

constexpr int BatteryGraph = 1;
constexpr int ModbusLiveStep = 1;
constexpr int ModbusSteps = 13;

LiveSample recorded(int address, qint64 timeMs, qint64 battery)
{
    LiveSample s;
    s.timeMs = timeMs;
    s.address = address;
    s.counts[BatteryVoltage] = battery;
    return s;
}

void choose(MainWindow &w, int row)
{
    QListWidget *list = w.findChild<QListWidget *>(QStringLiteral("listWidget"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

class tst_curve_follows_device : public QObject
{
    Q_OBJECT

private slots:
    void curveFollowsTheChosenDevice_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::newRow("recording off") << false;
        QTest::newRow("recording on") << true;
    }

    void curveFollowsTheChosenDevice()
    {
        QFETCH(bool, recording);
        WindowFixture f;
        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        sim.device(1)->setReg(SimReg::BatteryVoltage, 1201);
        sim.addDevice(5)->setReg(SimReg::BatteryVoltage, 1305);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString db = QDir(f.dir.path()).absoluteFilePath(QStringLiteral("history.sqlite"));
        if (recording) {
            // Address 5 was recorded an hour ago, with values of its own.
            HistoryStore store;
            QVERIFY(store.open(db));
            for (int i = 0; i < 5; ++i)
                store.append(recorded(5, now - 3600000 + i * 2000, 1299));
            QVERIFY(store.flush());
        }
        f.holdRefreshCycle();
        f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                          + (recording ? QStringLiteral("[record]\nenabled=true\ndatabase=history.sqlite\n")
                                       : QString()));
        MainWindow &w = f.w();
        pressConnect(w);
        QVERIFY(waitForLinkUp(w));
        f.holdRefreshCycle();
        auto *plot = w.findChild<QCustomPlot *>(QStringLiteral("customplot"));

        // Address 1 polled for two seconds: its curve.
        for (int i = 0; i < 3; ++i) {
            runStep(w, ModbusLiveStep, ModbusSteps);
            QTest::qWait(1000);
        }
        QVERIFY(curveValues(plot, BatteryGraph).contains(12.01));

        w.updateDeviceList(1, QStringLiteral("SIM-A"));
        w.updateDeviceList(5, QStringLiteral("SIM-B"));
        // Chosen while the tick waits for address 1's answer: that answer
        // is address 1's and stays off address 5's curve.
        QTest::qWait(1000);
        QTimer::singleShot(0, &w, [&] { choose(w, 1); });
        runStep(w, ModbusLiveStep, ModbusSteps);
        QCOMPARE(quint8(sim.lastRequest().at(6)), quint8(1));
        QCOMPARE(w.core.deviceAddress(), 5);
        // Only address 5's own: its recorded past, or nothing yet.
        QCOMPARE(curveValues(plot, BatteryGraph), recording ? QSet<double>{12.99} : QSet<double>{});

        // Then address 5's live values follow.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(1000);
            runStep(w, ModbusLiveStep, ModbusSteps);
        }
        const QSet<double> shown = curveValues(plot, BatteryGraph);
        QVERIFY(shown.contains(13.05));
        QVERIFY2(!shown.contains(12.01), "a point of address 1 on address 5's curve");
        QCOMPARE(shown.size(), recording ? 2 : 1);

        // And back: address 1's curve again, none of 5's.
        choose(w, 0);
        runStep(w, ModbusLiveStep, ModbusSteps);
        QVERIFY(!curveValues(plot, BatteryGraph).contains(13.05));
        QVERIFY(!curveValues(plot, BatteryGraph).contains(12.99));
    }
};

QTEST_MAIN(tst_curve_follows_device)
#include "tst_curve_follows_device.moc"
