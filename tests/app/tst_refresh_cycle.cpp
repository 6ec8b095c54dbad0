// The refresh cycle against the simulated controller: schedules, what each
// step shows, failures, guards, the lifetime of the step counter and the scan.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <qcustomplot.h>

#include "live_sample.h"
#include "mainwindow.h"
#include "monitor_core_probe.h"
#include "monitoring_sim.h"
#include "simulated_controller.h"
#include "window_fixture.h"

namespace {

constexpr int PwmDefineSteps = 15;
constexpr int MpptDefineSteps = 10;
constexpr int ModbusSteps = 13;

// Expected lamp stylesheets: red for a lit fault lamp, green for load on, plain for an unlit lamp.
// They are compared as whole strings, so every character, punctuation included, must match what
// the window sets.
const QString red = QStringLiteral("font:bold 12pt \"Arial\";background-color: rgb(255, 0, 0);");
const QString green = QStringLiteral("font:bold 12pt \"Arial\";;background-color: rgb(0, 255, 0);");
const QString plain = QStringLiteral("font:bold 12pt \"Arial\";");

// Identity strings the simulated device reports. The 36-character factory text is shown whole over
// Modbus, where steps 8 and 9 each read half of it. Over Define only its first 12 characters
// appear, as factory.left(12).
const QString model = QStringLiteral("SIM-MPPT-40A");
const QString serial = QStringLiteral("SN2406000042");
const QString factory = QStringLiteral("Solar Works Ltd, Shenzhen, Guangdong");   // 36 characters

using Fields = QList<QPair<QString, QString>>;

// Values chosen so that every format shows: signed, two-digit, rounding.
void setKnownValues(SimulatedDevice *d)
{
    // Shown with two decimals: 1834 becomes "18.34" in lineEdit_34, which is also the name of the
    // PV voltage curve.
    d->setReg(SimReg::PvVoltage, 1834);
    d->setReg(SimReg::PvCurrent, 150);
    // Shown with one decimal: 275 becomes "27.5" in lineEdit_36.
    d->setReg(SimReg::PvPower, 275);
    d->setReg(SimReg::PvState, 1);
    d->setReg(SimReg::BatteryVoltage, 1312);
    // Stored as 65531. The expected "-5" and "-3" fields hold only if the window reads these
    // registers as signed.
    d->setReg(SimReg::BatteryTemperature, quint16(-5));
    d->setReg(SimReg::BatteryCurrent, 999);
    d->setReg(SimReg::LoadCurrent, 275);
    d->setReg(SimReg::SystemVoltage, 2);
    d->setReg(SimReg::BatteryCapacity, 100);
    d->setReg(SimReg::ChargeStage, 3);   // "Float" in both wire tables
    d->setReg(SimReg::InternalTemperature, quint16(-3));
    // Totals shown with two decimals: 1234 becomes "12.34", 567 becomes "5.67", 89 becomes "0.89"
    // and 4321 becomes "43.21".
    d->setReg(SimReg::GeneratedChargeTotal, 1234);
    d->setReg(SimReg::ConsumedChargeTotal, 567);
    d->setReg(SimReg::GeneratedEnergyTotal, 89);
    d->setReg(SimReg::ConsumedEnergyTotal, 4321);
    // Bit 0 alone lights the low-voltage lamp red in fullCycle; every other fault lamp stays
    // plain.
    d->setReg(SimReg::StatusWord, 0x0001);
    d->setReg(SimReg::LoadPower, 360);
    d->setReg(SimReg::RatedVoltage, 24);
    d->setReg(SimReg::RatedChargeCurrent, 40);
    d->setReg(SimReg::RatedDischargeCurrent, 20);
    d->setReg(SimReg::Security, 0x30);   // not encrypted
    // Over Modbus these show as "HRV1.2,SFV10.5", so 12 becomes 1.2 and 105 becomes 10.5.
    d->setVersion(12, 105);
    d->setDeviceModel(model);
    d->setSerialNumber(serial);
    d->setFactoryInfo(factory);
}

// What one request frame asks for: the Define command code, or the register
// range of a Modbus read.
QString describeRequest(const QByteArray &f, ProtocolKind protocol)
{
    // Big-endian 16-bit word from bytes i and i+1, so bytes 0x00 and 0x38 give 56.
    auto word = [&f](int i) { return quint8(f.at(i)) * 256 + quint8(f.at(i + 1)); };
    switch (protocol) {
    case ProtocolDefine:
        // Define frames carry the command code in byte 2, printed as two uppercase hex digits, so
        // 0x0A gives "0A".
        return QStringLiteral("%1").arg(quint8(f.at(2)), 2, 16, QLatin1Char('0')).toUpper();
    case ProtocolModbusRtu:
        // RTU frames put the address and function code first, then the start register and the
        // register count; "56,11" means 11 registers from 56.
        return QStringLiteral("%1,%2").arg(word(2)).arg(word(4));
    case ProtocolModbusTcp:
        // Modbus TCP has a 7-byte MBAP header before the function code, so the same two words sit
        // at bytes 8 and 10.
        return QStringLiteral("%1,%2").arg(word(8)).arg(word(10));
    }
    // An unhandled protocol gives an empty string, which matches no expected entry.
    return QString();
}

// One entry per logged request, in the order sent; fullCycle compares the whole list, so both
// order and count matter.
QStringList describeRequests(const SimulatedController &sim)
{
    QStringList out;
    for (const SimRequest &r : sim.requests())
        out << describeRequest(r.frame, sim.protocol());
    return out;
}

QString lastRequest(const SimulatedController &sim)
{
    // Gives an empty string when nothing was sent, so a tick that sent nothing fails the
    // comparison with a readable difference.
    return sim.requestCount() ? describeRequest(sim.lastRequest(), sim.protocol()) : QString();
}

// The window connected to an in-process simulator holding the known values.
struct Session
{
    // Members are built in declaration order: the simulator first, then the fixture, then w bound
    // to the fixture's window. On teardown the window goes before the simulator.
    SimulatedController sim;
    WindowFixture f;
    MainWindow &w;

    // "PWM" selects ControllerPwm; any other text, "MPPT" included, selects ControllerMppt.
    Session(const QString &protocol, const QString &controller)
        : sim(simProtocolFor(protocol),
              controller == QLatin1String("PWM") ? ControllerPwm : ControllerMppt),
          w(f.w())
    {
        // Known values go only on device 1, the address connect uses unless told otherwise.
        setKnownValues(sim.device(1));
    }

    bool connect(SimTransport link, const QString &protocol, const QString &controller,
                 int address = 1)
    {
        if (!connectToSim(f, sim, link, protocol, controller, address))
            return false;
        // Faults must not cost seconds.
        w.core.mainEngine.setResponseTimeout(60);
        // With no retries, one unanswered request fails its step on the first timeout.
        w.core.mainEngine.setMaxRetries(0);
        w.core.scanEngine.setResponseTimeout(60);
        return true;
    }

    void checkFields(const Fields &fields)
    {
        for (const auto &e : fields)
            QCOMPARE(fieldText(w, e.first) + " in " + e.first, e.second + " in " + e.first);
    }
};

// Fields the live-value step fills from setKnownValues, for example BatteryVoltage 1312 as "13.12"
// in both lineEdit_40 and lineEdit_47.
Fields liveValueFields()
{
    return {{"lineEdit_34", "18.34"}, {"lineEdit_35", "1.50"},  {"lineEdit_36", "27.5"},
            {"lineEdit_39", "27.50"}, {"lineEdit_40", "13.12"}, {"lineEdit_41", "-1.25"},
            {"lineEdit_43", "100"},   {"lineEdit_45", "-5"},    {"lineEdit_48", "2.75"},
            {"lineEdit_47", "13.12"}, {"lineEdit_49", "36.0"}};
}

} // namespace

class tst_refresh_cycle : public QObject
{
    Q_OBJECT

private slots:
    void fullCycle_data();
    void fullCycle();
    void failedStepKeepsFields_data();
    void failedStepKeepsFields();
    void guardsSendNothing_data();
    void guardsSendNothing();
    void parameterRequestEndsWaitingTick();
    void reconnectStartsScheduleAfresh();
    void factoryTextNeedsBothHalves();
    void chargeTotalsOverModbus_data();
    void chargeTotalsOverModbus();
    void scanListsAnsweringAddresses();
    void loadOffOverModbusShowsZeroEverywhere();
};

void tst_refresh_cycle::fullCycle_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("lampCaption");

    // energyUnread holds the untouched initial text, expected where the MPPT Define schedule never
    // reads energy.
    const Fields totals{{"lineEdit_54", "12.34"}, {"lineEdit_62", "5.67"}};
    const Fields energy{{"lineEdit_56", "0.89"}, {"lineEdit_64", "43.21"}};
    const Fields energyUnread{{"lineEdit_56", "00.00"}, {"lineEdit_64", "00.00"}};

    // From program start the first tick runs step 1; step 0 closes the cycle.
    QTest::newRow("PWM Define over TCP")
        << int(SimTransport::Tcp) << "Define" << "PWM"
        << QStringList{"02", "06", "04", "07", "08", "09", "0A", "77", "78", "81", "C2", "C6",
                       "78", "01"}
        << liveValueFields() + totals + energy
               + Fields{{"lineEdit_46", "-3"}, {"lineEdit_44", "Float"},
                        {"lineEdit_70", factory.left(12)}, {"lineEdit_68", model},
                        {"lineEdit_69", serial},
                        // never read by this schedule
                        {"lineEdit_37", "NO"}, {"lineEdit_42", "000"}, {"lineEdit_67", "Unknow"},
                        {"lineEdit_77", "0000"}, {"lineEdit_78", "0000"}, {"lineEdit_79", "0000"}}
        << QStringLiteral("未加密");
    QTest::newRow("MPPT Define over pty")
        << int(SimTransport::Pty) << "Define" << "MPPT"
        << QStringList{"02", "06", "04", "05", "77", "78", "79", "78", "01"}
        << liveValueFields() + totals + energyUnread
               + Fields{{"lineEdit_46", "-3"}, {"lineEdit_44", "Float"}, {"lineEdit_42", "24"},
                        {"lineEdit_70", factory.left(12)}, {"lineEdit_68", model},
                        {"lineEdit_67", "HRV1.2"}, {"lineEdit_77", "40"}, {"lineEdit_78", "40"},
                        {"lineEdit_37", "NO"}, {"lineEdit_69", "0000-0000-0000-0000"},
                        {"lineEdit_79", "0000"}}
        << QStringLiteral("Self-check error");

    // Each entry is start and count. "72,12" is read twice per pass. The RTU and TCP rows expect
    // the same list and fields because describeRequest strips the framing.
    const QStringList modbusRequests{"1,12", "13,8", "21,8", "56,11", "70,2", "72,12", "84,12",
                                     "96,9", "105,9", "54,1", "118,1", "72,12", "128,8"};
    const Fields modbusFields = liveValueFields() + totals + energy
        + Fields{{"lineEdit_37", "Generating"}, {"lineEdit_42", "24"}, {"lineEdit_44", "Float"},
                 {"lineEdit_46", "-3"}, {"lineEdit_79", "24"}, {"lineEdit_77", "40"},
                 {"lineEdit_78", "20"}, {"lineEdit_67", "HRV1.2,SFV10.5"},
                 {"lineEdit_68", model}, {"lineEdit_69", serial}, {"lineEdit_70", factory}};
    QTest::newRow("Modbus RTU, MPPT, over pty")
        << int(SimTransport::Pty) << "Modbus" << "MPPT" << modbusRequests << modbusFields
        << QStringLiteral("Self-check error");
    QTest::newRow("Modbus TCP, PWM, over TCP")
        << int(SimTransport::Tcp) << "TCP Modbus" << "PWM" << modbusRequests << modbusFields
        << QStringLiteral("Self-check error");
}

void tst_refresh_cycle::fullCycle()
{
    QFETCH(int, link);
    QFETCH(QString, protocol);
    QFETCH(QString, controller);
    QFETCH(QStringList, requests);
    QFETCH(Fields, fields);
    QFETCH(QString, lampCaption);

    // A fresh Session per row, so no step counter, plot point or list row carries over between
    // rows.
    Session s(protocol, controller);
    QVERIFY(s.connect(SimTransport(link), protocol, controller));
    // Cleared after connecting, so only the ticks' own requests are compared.
    s.sim.clearRequests();
    lineEdit(s.w, "lineEdit_38")->setText("100");
    // One full pass of the schedule for this protocol and controller.
    const int steps = protocol == "Define" && controller == "PWM" ? PwmDefineSteps
                      : protocol == "Define"                     ? MpptDefineSteps
                                                                 : ModbusSteps;
    for (int i = 0; i < steps; ++i)
        runTick(s.w);

    // After a whole pass the counter is back at step 0.
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), 0);
    QCOMPARE(describeRequests(s.sim), requests);
    s.checkFields(fields);

    QCOMPARE(pushButton(s.w, "pushButton_104")->styleSheet(), red);   // low voltage
    QCOMPARE(pushButton(s.w, "pushButton_113")->styleSheet(), plain);
    QCOMPARE(pushButton(s.w, "pushButton_106")->styleSheet(), green);   // load on
    QCOMPARE(pushButton(s.w, "pushButton_107")->styleSheet(), plain);
    QCOMPARE(pushButton(s.w, "pushButton_97")->text(), lampCaption);

    // The live-value step appended a point with the shown values.
    QCustomPlot *plot = s.w.findChild<QCustomPlot *>("customplot");
    // Exactly one point, because the live-value step runs once per pass.
    QCOMPARE(plot->graph(0)->dataCount(), 1);
    QCOMPARE(plot->graph(0)->name(), QStringLiteral("PV Voltage:18.34V"));

    // The scan probed address 1, where the window's own device answers.
    QListWidget *list = s.w.findChild<QListWidget *>("listWidget");
    QCOMPARE(list->count(), 1);
    // A row is "SN", the two-digit address, ":" and the reported model.
    QCOMPARE(list->item(0)->text(), "SN01:" + model);
    QCOMPARE(s.w.snLabel.text(), QStringLiteral("SN:01"));
}

void tst_refresh_cycle::failedStepKeepsFields_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<int>("liveStep");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("nextRequest");

    // liveStep is the step that reads PV voltage; nextRequest is what the following step sends.
    QTest::newRow("Define over TCP") << int(SimTransport::Tcp) << "Define" << 0 << PwmDefineSteps << "02";
    QTest::newRow("Modbus RTU over pty") << int(SimTransport::Pty) << "Modbus" << 1 << ModbusSteps << "13,8";
}

void tst_refresh_cycle::failedStepKeepsFields()
{
    QFETCH(int, link);
    QFETCH(QString, protocol);
    QFETCH(int, liveStep);
    QFETCH(int, steps);
    QFETCH(QString, nextRequest);

    Session s(protocol, "PWM");
    QVERIFY(s.connect(SimTransport(link), protocol, "PWM"));
    // A successful run first, so the fields and the plot have values to keep.
    runStep(s.w, liveStep, steps);
    s.checkFields({{"lineEdit_34", "18.34"}});
    QCustomPlot *plot = s.w.findChild<QCustomPlot *>("customplot");
    QCOMPARE(plot->graph(0)->dataCount(), 1);
    const QString loadOnStyle = pushButton(s.w, "pushButton_106")->styleSheet();

    // New values, but the controller stops answering.
    s.sim.device(1)->setReg(SimReg::PvVoltage, 2500);
    s.sim.device(1)->setReg(SimReg::StatusWord, 0x0008);
    SimFaults silent;
    silent.silence = true;
    s.sim.setFaults(silent);
    // Resetting the curve key would let any successful read add a point at once, so a count still
    // at 1 shows the failed step plotted nothing.
    s.w.lastCurveKey = 0.0;
    runStep(s.w, liveStep, steps);
    // The failed step leaves the counter on itself; the next tick then advances past it.
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), liveStep);
    s.checkFields({{"lineEdit_34", "18.34"}, {"lineEdit_36", "27.5"}});
    QCOMPARE(pushButton(s.w, "pushButton_106")->styleSheet(), loadOnStyle);
    QCOMPARE(plot->graph(0)->dataCount(), 1);

    // The next tick moves on to the next step.
    s.sim.clearFaults();
    runTick(s.w);
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), liveStep + 1);
    QCOMPARE(lastRequest(s.sim), nextRequest);
    // The following step does not read PV voltage, so 2500 never reaches the field.
    s.checkFields({{"lineEdit_34", "18.34"}});
}

void tst_refresh_cycle::guardsSendNothing_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("link down") << false;
    QTest::newRow("parameter request pending") << true;
}

void tst_refresh_cycle::guardsSendNothing()
{
    QFETCH(bool, connected);

    Session s("Define", "PWM");
    if (connected) {
        QVERIFY(s.connect(SimTransport::Tcp, "Define", "PWM"));
        // Marks a parameter request as in flight, which the refresh tick must wait for.
        s.w.core.paramRequestState = MonitorCore::ParamState::Pending;
    }
    s.sim.clearRequests();
    // Step 4 is set so the first request after the guard shows where polling resumes. The step
    // after it, 5, sends "08" in the PWM Define list; a new link restarts at step 1, which sends
    // "02".
    MonitorCoreProbe::setPollStep(s.w.core, 4);
    s.w.core.refreshTimer.start(100);
    // Three direct calls, each of which must return without sending or moving the counter.
    for (int i = 0; i < 3; ++i)
        s.w.core.refereshDisplayRef();
    // Long enough for the 100 ms timer to fire once as well.
    QTest::qWait(150);
    QCOMPARE(s.sim.requestCount(), 0);
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), 4);
    QVERIFY(s.w.core.refreshTimer.isActive());
    QCOMPARE(s.w.core.refreshTimer.interval(), 100);

    // Once the way is clear, the timer's own ticks poll again: from step 5
    // after the parameter request, from the start on a new link.
    if (connected)
        s.w.core.paramRequestState = MonitorCore::ParamState::Idle;
    else
        QVERIFY(s.connect(SimTransport::Tcp, "Define", "PWM"));
    // Restarted so the timer's own ticks, not a direct call, send the first request.
    s.w.core.refreshTimer.start(100);
    QTRY_VERIFY_WITH_TIMEOUT(s.sim.requestCount() > 0, 2000);
    s.w.core.refreshTimer.stop();
    QCOMPARE(describeRequest(s.sim.requests().first().frame, ProtocolDefine),
             connected ? QStringLiteral("08") : QStringLiteral("02"));
}

void tst_refresh_cycle::parameterRequestEndsWaitingTick()
{
    Session s("Define", "PWM");
    QVERIFY(s.connect(SimTransport::Tcp, "Define", "PWM"));
    // A parameter button pressed while the tick waits for the run data.
    QTimer::singleShot(0, &s.w, [&s] { s.w.core.paramRequestState = MonitorCore::ParamState::Pending; });
    runStep(s.w, 0, PwmDefineSteps);
    // Still the initial text and no plot point, so the waiting tick gave up without applying the
    // answer.
    QCOMPARE(fieldText(s.w, "lineEdit_34"), QStringLiteral("000.00"));
    QCOMPARE(s.w.findChild<QCustomPlot *>("customplot")->graph(0)->dataCount(), 0);

    // The parameter action ends; polling resumes with the next step.
    QTRY_COMPARE(s.w.core.mainEngine.txLength, 0);
    s.w.core.paramRequestState = MonitorCore::ParamState::Idle;
    runTick(s.w);
    // The next tick runs step 1, which fills the generated charge total with "12.34".
    QCOMPARE(lastRequest(s.sim), QStringLiteral("02"));
    QCOMPARE(fieldText(s.w, "lineEdit_54"), QStringLiteral("12.34"));
}

// A new link begins the schedule as a fresh window does: nothing of the
// cycle the old link left half-way carries over.
void tst_refresh_cycle::reconnectStartsScheduleAfresh()
{
    Session s("Define", "PWM");
    QVERIFY(s.connect(SimTransport::Tcp, "Define", "PWM"));
    // Step 5 sends "08", leaving the counter mid-cycle.
    runStep(s.w, 5, PwmDefineSteps);
    QCOMPARE(lastRequest(s.sim), QStringLiteral("08"));

    pressConnect(s.w);   // "Disonnect"
    QVERIFY(!linkIsUp(s.w));
    s.sim.clearRequests();
    // With the link down a tick sends nothing and leaves the counter at 5.
    runTick(s.w);
    QCOMPARE(s.sim.requestCount(), 0);
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), 5);

    pressConnect(s.w);
    QVERIFY(waitForLinkUp(s.w));
    s.f.holdRefreshCycle();
    runTick(s.w);
    // After reconnecting, the first tick runs step 1, as a fresh window does.
    QCOMPARE(MonitorCoreProbe::pollStep(s.w.core), 1);
    QCOMPARE(lastRequest(s.sim), QStringLiteral("02"));
    QCOMPARE(fieldText(s.w, "lineEdit_54"), QStringLiteral("12.34"));
}

void tst_refresh_cycle::factoryTextNeedsBothHalves()
{
    Session s("Modbus", "MPPT");
    QVERIFY(s.connect(SimTransport::Pty, "Modbus", "MPPT"));

    // Step 9 without a stored first half leaves the field at its initial text.
    runStep(s.w, 9, ModbusSteps);   // second half alone
    QCOMPARE(lastRequest(s.sim), QStringLiteral("105,9"));
    QCOMPARE(fieldText(s.w, "lineEdit_70"), QStringLiteral("Unknow"));

    runStep(s.w, 8, ModbusSteps);
    // Step 8 only stores the first half; the field changes only when step 9 completes the text.
    QVERIFY(MonitorCoreProbe::factoryFirstHalf(s.w.core));
    QCOMPARE(fieldText(s.w, "lineEdit_70"), QStringLiteral("Unknow"));
    runTick(s.w);   // step 9
    QCOMPARE(fieldText(s.w, "lineEdit_70"), factory);
    // The stored half is dropped once the whole text is shown.
    QVERIFY(!MonitorCoreProbe::factoryFirstHalf(s.w.core));

    // Step 8 succeeds, step 9 fails: the first half still counts next cycle.
    const QString other = QStringLiteral("Other Factory Co. Ltd, Ningbo, China");
    s.sim.device(1)->setFactoryInfo(other);
    runStep(s.w, 8, ModbusSteps);
    SimFaults silent;
    silent.silence = true;
    s.sim.setFaults(silent);
    runTick(s.w);
    // The failed step 9 keeps the old text but also keeps the new first half, which step 9 on the
    // next pass completes into the new text.
    QCOMPARE(fieldText(s.w, "lineEdit_70"), factory);
    QVERIFY(MonitorCoreProbe::factoryFirstHalf(s.w.core));
    s.sim.clearFaults();
    runStep(s.w, 9, ModbusSteps);
    QCOMPARE(fieldText(s.w, "lineEdit_70"), other);
}

void tst_refresh_cycle::chargeTotalsOverModbus_data()
{
    QTest::addColumn<int>("link");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<QString>("generated");

    // Only MPPT over Modbus TCP expects "00.00" for the generated total; the consumed total is
    // "5.67" in all three rows.
    QTest::newRow("MPPT over Modbus TCP") << int(SimTransport::Tcp) << "TCP Modbus" << "MPPT" << "00.00";
    QTest::newRow("PWM over Modbus TCP") << int(SimTransport::Tcp) << "TCP Modbus" << "PWM" << "12.34";
    QTest::newRow("MPPT over Modbus RTU") << int(SimTransport::Pty) << "Modbus" << "MPPT" << "12.34";
}

void tst_refresh_cycle::chargeTotalsOverModbus()
{
    QFETCH(int, link);
    QFETCH(QString, protocol);
    QFETCH(QString, controller);
    QFETCH(QString, generated);

    Session s(protocol, controller);
    QVERIFY(s.connect(SimTransport(link), protocol, controller));
    // Step 2 sends "13,8", the read these totals come from.
    runStep(s.w, 2, ModbusSteps);
    QCOMPARE(lastRequest(s.sim), QStringLiteral("13,8"));
    s.checkFields({{"lineEdit_54", generated}, {"lineEdit_62", "5.67"}});
}

void tst_refresh_cycle::scanListsAnsweringAddresses()
{
    Session s("Define", "PWM");
    // Device 1 is removed, so only addresses 3 and 12 answer probes.
    s.sim.removeDevice(1);
    s.sim.addDevice(3)->setDeviceModel(QStringLiteral("MPPT-CTRL-03"));
    s.sim.addDevice(12)->setDeviceModel(QStringLiteral("PWM-CTRL-012"));
    // The window talks to address 3.
    QVERIFY(s.connect(SimTransport::Pty, "Define", "PWM", 3));
    QListWidget *list = s.w.findChild<QListWidget *>("listWidget");
    auto scanAt = [&s](int address) {
        // The scan address is set one below the target because the step probes the next address;
        // the scan engine's slave address reports which one was probed.
        MonitorCoreProbe::setScanAddress(s.w.core, address - 1);
        runStep(s.w, 13, PwmDefineSteps);
        return s.w.core.scanEngine.slaveAddress();
    };
    auto rows = [list] {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    };

    QCOMPARE(scanAt(12), quint8(12));
    QCOMPARE(rows(), QStringList{"SN12:PWM-CTRL-012"});
    // The window's own device at address 3 has not been probed yet, so the label keeps "SN:01".
    QCOMPARE(s.w.snLabel.text(), QStringLiteral("SN:01"));   // not seen yet
    QCOMPARE(scanAt(3), quint8(3));
    QCOMPARE(scanAt(4), quint8(4));   // nobody there
    // Rows are ordered by address, not by discovery order, and the silent address 4 adds no row.
    QCOMPARE(rows(), (QStringList{"SN03:MPPT-CTRL-03", "SN12:PWM-CTRL-012"}));
    // The window's own address is red on black; other rows are black on white.
    QCOMPARE(list->item(0)->background().color(), QColor(0, 0, 0));
    QCOMPARE(list->item(0)->foreground().color(), QColor(255, 0, 0));
    QCOMPARE(list->item(1)->background().color(), QColor(255, 255, 255));
    QCOMPARE(list->item(1)->foreground().color(), QColor(0, 0, 0));
    QCOMPARE(s.w.snLabel.text(), QStringLiteral("SN:03"));
    // deviceSeen is indexed by address and holds the address after an answer and 0 after a probe
    // fails.
    QCOMPARE(int(s.w.deviceSeen[12]), 12);

    // Address 12 stops answering: marked absent, its row stays.
    s.sim.removeDevice(12);
    QCOMPARE(scanAt(12), quint8(12));
    QCOMPARE(int(s.w.deviceSeen[12]), 0);
    QCOMPARE(rows(), (QStringList{"SN03:MPPT-CTRL-03", "SN12:PWM-CTRL-012"}));

    // After address 32 the scan starts again at 1.
    QCOMPARE(scanAt(33), quint8(1));
    QCOMPARE(MonitorCoreProbe::scanAddress(s.w.core), 1);
    QCOMPARE(quint8(s.sim.lastRequest().at(1)), quint8(1));
}

QTEST_MAIN(tst_refresh_cycle)
// Modbus has no load-voltage register. Once the status word says the load
// is off, the field, the curve and the recorded sample all give 0 V, not the
// battery voltage they carried while the load was on.
void tst_refresh_cycle::loadOffOverModbusShowsZeroEverywhere()
{
    Session s("TCP Modbus", "MPPT");
    QVERIFY(s.connect(SimTransport::Tcp, "TCP Modbus", "MPPT"));
    // Graph 2 is the load voltage curve, named "Load Voltage:..." below.
    QCPGraph *load = s.w.findChild<QCustomPlot *>("customplot")->graph(2);
    const auto plotted = [&] {
        s.w.lastCurveKey = 0.0;   // a point whatever the second
        runStep(s.w, 1, ModbusSteps);
        // Value of the newest point on the load curve.
        return load->data()->at(load->dataCount() - 1)->value;
    };
    const auto recorded = [&] {
        // Builds the sample from the core's current data, the values a recording would store.
        LiveSample sample;
        fillLiveSample(sample, s.w.core.deviceData(), s.w.core.protocol());
        return sample.value(LoadVoltage);
    };

    // Step 1 reads the live values and step 10 is the one-register read at 54 that updates the
    // status word.
    runStep(s.w, 1, ModbusSteps);    // live values
    runStep(s.w, 10, ModbusSteps);   // status: load on
    QCOMPARE(fieldText(s.w, "lineEdit_47"), QStringLiteral("13.12"));
    // With the load on, load voltage equals the battery voltage: 1312 becomes 13.12.
    QCOMPARE(plotted(), 13.12);
    QCOMPARE(recorded(), 13.12);

    s.sim.device(1)->setStatusBit(SimStatus::LoadOff, true);
    // Only the status read is repeated, so the zero comes from the load-off bit and not from new
    // live values.
    runStep(s.w, 10, ModbusSteps);
    QCOMPARE(fieldText(s.w, "lineEdit_47"), QStringLiteral("0.00"));
    QCOMPARE(plotted(), 0.0);
    QCOMPARE(load->name(), QStringLiteral("Load Voltage:0.00V"));
    QCOMPARE(recorded(), 0.0);
    // Checked again after plotting and recording, so neither of them rewrote the field.
    QCOMPARE(fieldText(s.w, "lineEdit_47"), QStringLiteral("0.00"));
}

#include "tst_refresh_cycle.moc"
