// The window polling address 1 while a second device at the same address
// answers every request 10 ms behind the first, with values of its own
// (5.00 V more): no value of such a step is shown, the status bar says
// that two devices seem to answer there (once per spell), and the values
// come back as soon as the second device is gone.
#include <QLabel>
#include <QtTest>

#include "mainwindow.h"
#include "monitoring_sim.h"
#include "operator_feedback.h"
#include "simulated_controller.h"
#include "window_fixture.h"

namespace {

constexpr int ModbusLiveStep = 1;
constexpr int ModbusSteps = 13;

} // namespace

class tst_window_two_at_one_address : public QObject
{
    Q_OBJECT

private slots:
    void secondAnswerIsNotShown_data()
    {
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("protocol");
        QTest::newRow("Modbus TCP") << int(SimTransport::Tcp) << QStringLiteral("TCP Modbus");
        QTest::newRow("Modbus RTU, pty") << int(SimTransport::Pty) << QStringLiteral("Modbus");
    }

    void secondAnswerIsNotShown()
    {
        QFETCH(int, transport);
        QFETCH(QString, protocol);
        WindowFixture f;
        MainWindow &w = f.w();
        SimulatedController sim(simProtocolFor(protocol), ControllerMppt);
        sim.device(1)->setReg(SimReg::BatteryVoltage, 1201);
        SimDeviceFaults twin;
        twin.answersBehindMs = 10;
        sim.setDeviceFaults(1, twin);
        QVERIFY(connectToSim(f, sim, SimTransport(transport), protocol, QStringLiteral("MPPT"), 1));
        int said = 0;
        connect(&w.core, &MonitorCore::doubtfulAnswer, this, [&](int address) {
            QCOMPARE(address, 1);
            ++said;
        });
        // A second answer held up past the quiet time on a busy machine
        // counts as late, as any late answer: the first device's values may
        // then show, never the second's.
        for (int i = 0; i < 5; ++i) {
            runStep(w, ModbusLiveStep, ModbusSteps);
            QVERIFY(fieldText(w, QStringLiteral("lineEdit_40")) != QStringLiteral("17.01"));
        }
        QCOMPARE(said, 1);
        auto *notice = w.findChild<OperatorFeedback *>()->notice;
        QVERIFY2(notice->text().contains(QStringLiteral("Two devices seem to answer at address 1")),
                 qPrintable(notice->text()));

        sim.setDeviceFaults(1, SimDeviceFaults());
        QTest::qWait(50);
        runStep(w, ModbusLiveStep, ModbusSteps);
        QCOMPARE(fieldText(w, QStringLiteral("lineEdit_40")), QStringLiteral("12.01"));
    }
};

QTEST_MAIN(tst_window_two_at_one_address)
#include "tst_window_two_at_one_address.moc"
