// Parameter actions by id on a bare core, against the simulated controller
// under each protocol and controller type: which frame goes out (or that
// none does), how the action ends and what the core then shows for the id.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "monitor_core.h"
#include "monitor_core_probe.h"
#include "parameter_table.h"
#include "simulated_controller.h"
#include "temp_workdir.h"

namespace {

using Outcome = MonitorCore::ParameterOutcome;
using Id = ParameterId;

// Each value pairs a protocol with a controller type. typeOf gives PWM only for DefinePwm, so both
// Modbus values run against an MPPT simulator.
enum class Via { DefinePwm, DefineMppt, ModbusRtu, ModbusTcp };
// The order here matches the names table in nameOf, which indexes by int(via).
const Via allVias[] = {Via::DefinePwm, Via::DefineMppt, Via::ModbusRtu, Via::ModbusTcp};

ProtocolKind protocolOf(Via via)
{
    // DefinePwm and DefineMppt both fall to the default case and share ProtocolDefine. They differ
    // only in typeOf.
    switch (via) {
    case Via::ModbusRtu: return ProtocolModbusRtu;
    case Via::ModbusTcp: return ProtocolModbusTcp;
    default: return ProtocolDefine;
    }
}
// Modbus RTU and Modbus TCP get ControllerMppt here, so their rows use the MPPT simulator.
ControllerType typeOf(Via via) { return via == Via::DefinePwm ? ControllerPwm : ControllerMppt; }
// Holds for both Modbus values. The tests use it to choose between checking a Modbus PDU and
// checking a Define command code.
bool isModbus(Via via) { return protocolOf(via) != ProtocolDefine; }
const char *nameOf(Via via)
{
    static const char *const names[] = {"Define PWM", "Define MPPT", "Modbus RTU", "Modbus TCP"};
    // The array must follow the declaration order of Via, because the enum value is used as the
    // index. For example, Via::ModbusRtu is 2 and gives "Modbus RTU".
    return names[int(via)];
}

// A core connected to an in-process simulator (Modbus RTU over a pty, the
// rest over TCP), its refresh cycle held so only the actions reach the device.
struct CoreRig
{
    // Members are built in declaration order (via, dir, sim, core, sent), so the simulator exists
    // before the body asks it for a pty or a TCP port.
    explicit CoreRig(Via via) : via(via), sim(protocolOf(via), typeOf(via))
    {
        const QString protocol = configProtocol(protocolOf(via));
        const QString controller = configController(typeOf(via));
        // Only Modbus RTU goes through a serial config on the simulator's pty. Every other Via is
        // reached over TCP at the port the simulator listens on.
        if (via == Via::ModbusRtu)
            dir.writeConfig(serialConfigText(sim.openPty(), 115200, 1, protocol, controller));
        else
            dir.writeConfig(tcpConfigText(sim.listenTcp(), protocol, controller));
        // Empty frames are not recorded, so sent.isEmpty() means no bytes went to the device. The
        // connection uses core as its context.
        QObject::connect(&core, &MonitorCore::frameSent, &core,
                         [this](const QByteArray &f) { if (!f.isEmpty()) sent.append(f); });
    }

    bool connect()
    {
        // Stopped before connecting and again once the link is up, so no refresh poll can add
        // frames to sent between actions.
        core.refreshTimer.stop();
        core.connectLink();
        const bool up = QTest::qWaitFor([this] { return core.linkIsUp(); }, 3000);
        core.refreshTimer.stop();
        // A short timeout with a single retry keeps any unanswered request brief.
        // unknownControllerSettingEndsTheDefineRead compares its 100 ms limit against this 150.
        core.mainEngine.setResponseTimeout(150);
        core.mainEngine.setMaxRetries(1);
        // False when the link was not up within 3000 ms. Every test wraps this call in QVERIFY.
        return up;
    }

    // One action as the page runs it; the outcome the core told.
    Outcome run(const std::function<MonitorCore::ParamState()> &action)
    {
        // The spy exists before the action starts, so it catches parameterFinished whether the
        // action emits it directly or endParameterAction does.
        QSignalSpy finished(&core, &MonitorCore::parameterFinished);
        // Only frames sent by this one action are counted. For DefineMppt writes, this also drops
        // the frames from readGroups.
        sent.clear();
        // When the action cannot begin, the action is never called and no frame can go out.
        if (!core.beginParameterAction())
            return Outcome::LinkDown;
        // The ParamState the action returns is discarded. The result comes only from the signal.
        action();
        core.endParameterAction();
        // The outcome must already be reported when endParameterAction returns, because there is
        // no event-loop wait here. No signal, or more than one, gives -1, which no case in this
        // file expects.
        if (finished.size() != 1)
            return Outcome(-1);
        return finished.at(0).at(0).value<Outcome>();
    }
    // The lambda captures id by reference. That is fine because run calls it before returning.
    Outcome read(Id id) { return run([&] { return core.readParameter(id); }); }
    Outcome write(Id id, const QString &input)
    {
        return run([&] { return core.writeParameter(id, input); });
    }

    // The MPPT Define frames that carry several settings need the groups
    // they come from read first.
    bool readGroups()
    {
        // Per the read table, these four ids on MPPT answer through Define groups 0x05, 0x0B, 0x06
        // and 0x0A.
        for (Id id : {Id::BatteryType, Id::LithiumCapacity, Id::LoadMode, Id::LithiumChargeVoltage}) {
            // Stops at the first id that does not answer, and the caller's QVERIFY fails.
            if (read(id) != Outcome::Answered)
                return false;
        }
        return true;
    }

    // The device at address 1, the only one the rig's simulator is asked about.
    SimulatedDevice &device() { return *sim.device(1); }

    Via via;
    TempWorkDir dir;
    SimulatedController sim;
    MonitorCore core;
    // Non-empty frames the core sent since the last run began.
    QList<QByteArray> sent;
};

// Define request frames carry their command code in byte 2.
int defineCode(const QByteArray &frame) { return frame.size() > 2 ? quint8(frame.at(2)) : -1; }

// Modbus: function, first register and count (or the first value written).
struct ModbusPdu
{
    // All three fields stay -1 when the frame is too short to hold a PDU.
    int function = -1;
    int start = -1;
    int second = -1;
};
ModbusPdu pduOf(const QByteArray &frame, Via via)
{
    // The function code follows the 7-byte MBAP header in Modbus TCP, and the one-byte slave
    // address in Modbus RTU.
    const int at = via == Via::ModbusTcp ? 7 : 1;
    ModbusPdu pdu;
    // Requires the function code plus four more bytes, i.e. the start register and the following
    // word.
    if (frame.size() < at + 5)
        return pdu;
    // Modbus words are big-endian. For example, bytes 0x00 0x1D give register 29.
    const auto word = [&](int i) { return quint8(frame.at(i)) << 8 | quint8(frame.at(i + 1)); };
    pdu.function = quint8(frame.at(at));
    // For 0x03 and 0x10 alike, the start register is in the two bytes after the function code.
    pdu.start = word(at + 1);
    // 0x03: the count; 0x10: the first value, after count and byte count.
    pdu.second = pdu.function == 0x10 ? word(at + 6) : word(at + 3);
    return pdu;
}

} // namespace

// These declarations let QTest data columns and QFETCH carry the enums.
Q_DECLARE_METATYPE(Via)
Q_DECLARE_METATYPE(ParameterId)
Q_DECLARE_METATYPE(DeviceCommand)

class tst_parameter_core : public QObject
{
    Q_OBJECT

private slots:
    // Each data-driven slot has a _data companion that builds one row for every Via and case.
    void readById_data();
    void readById();
    void writeById_data();
    void writeById();
    void readOnlyIdRefusesAWrite();
    void unknownControllerSettingEndsTheDefineRead();
    void commands_data();
    void commands();
};

// --- reads ------------------------------------------------------------------

void tst_parameter_core::readById_data()
{
    // One row per Via and case, plus a system voltage row for each Via.
    QTest::addColumn<Via>("via");
    QTest::addColumn<ParameterId>("id");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("defineCode");   // the Define read that answers, -1: none
    QTest::addColumn<QString>("shown");

    // One id with the Define group that answers it under each controller type, and the text shown
    // under each protocol family.
    struct Case
    {
        const char *name;
        Id id;
        int reg;
        int value;
        int pwmCode;    // Define read with a PWM controller, -1: none
        int mpptCode;   // ... with an MPPT controller
        // Register value 0xFFFD is shown as -3, so the register is read as a signed 16-bit value.
        // Register 2000 for lithium capacity is shown with one decimal, as 200.0.
        const char *modbusShown;
        // An empty text only appears where both Define codes are -1. Those rows take the refused
        // path in readById and never compare shown.
        const char *defineShown;
    };
    // The Define groups: 0x02 totals and limits, 0x05 battery settings,
    // 0x06 load settings, 0x0A lithium and night times, 0x0B lithium
    // capacity, 0x79 version and ratings. Times travel in hours under Define.
    const Case cases[] = {
        {"float voltage", Id::FloatVoltage, 29, 1380, 0x05, 0x02, "13.80", "13.80"},
        {"absorb voltage", Id::AbsorbVoltage, 30, 1440, 0x05, 0x05, "14.40", "14.40"},
        {"equalize voltage", Id::EqualizeVoltage, 31, 1460, 0x05, 0x05, "14.60", "14.60"},
        {"absorb time", Id::AbsorbTime, 32, 3, 0x05, 0x05, "3", "180"},
        {"equalize time", Id::EqualizeTime, 33, 2, 0x05, 0x05, "2", "120"},
        {"negative compensation", Id::TemperatureCompensation, 34, 0xFFFD, 0x05, 0x05, "-3", "-3"},
        {"lithium capacity", Id::LithiumCapacity, 115, 2000, -1, 0x0B, "200.0", "200.0"},
        {"lithium voltage", Id::LithiumChargeVoltage, 116, 1420, -1, 0x0A, "14.20", "14.20"},
        {"charge limit", Id::ChargeLimit, 68, 1440, -1, -1, "14.40", ""},
        {"low voltage protect", Id::LowVoltageProtect, 35, 1110, 0x02, 0x02, "11.10", "11.10"},
        {"low voltage recover", Id::LowVoltageRecover, 36, 1250, 0x02, 0x02, "12.50", "12.50"},
        {"over voltage protect", Id::OverVoltageProtect, 52, 1500, -1, -1, "15.00", ""},
        {"over voltage recover", Id::OverVoltageRecover, 53, 1440, -1, -1, "14.40", ""},
        {"battery type", Id::BatteryType, 50, 3, 0x05, 0x05, "FLD", "FLD"},
        {"baud rate", Id::BaudRate, 117, 960, -1, 0x79, "9600", "9600"},
        {"load mode", Id::LoadMode, 39, 1, 0x06, 0x06, "Light time", "Light time"},
        {"light on", Id::LightOn, 46, 1200, 0x06, 0x06, "12.00", "12.00"},
        {"light off", Id::LightOff, 47, 1150, -1, -1, "11.50", ""},
        {"night time 1", Id::NightTime1, 40, 180, -1, 0x0A, "180", "180"},
        {"night time 2", Id::NightTime2, 41, 240, -1, 0x0A, "240", "240"},
    };
    // For each Via: every case in order, then the system voltage row.
    for (Via via : allVias) {
        for (const Case &c : cases) {
            // Modbus rows carry -1 because no Define code applies. For example, float voltage
            // expects 0x05 on Define PWM and 0x02 on Define MPPT.
            const int code = isModbus(via) ? -1 : via == Via::DefinePwm ? c.pwmCode : c.mpptCode;
            // qPrintable's temporary buffer only has to last through this newRow call.
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nameOf(via)),
                                                                   QLatin1String(c.name))))
                << via << c.id << c.reg << c.value << code
                << QString::fromLatin1(isModbus(via) ? c.modbusShown : c.defineShown);
        }
        // The system voltage sits in register 9 for the Define answers.
        QTest::newRow(qPrintable(QStringLiteral("%1: system voltage").arg(QLatin1String(nameOf(via)))))
            << via << Id::SystemVoltage << 51 << 2
            << (isModbus(via) ? -1 : via == Via::DefinePwm ? 0x05 : 0x79) << QStringLiteral("Fixed 24V");
    }
}

// Each row builds its own rig, so register values and sent frames never carry over between rows.
void tst_parameter_core::readById()
{
    QFETCH(Via, via);
    QFETCH(ParameterId, id);
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(int, defineCode);
    QFETCH(QString, shown);

    CoreRig rig(via);
    QVERIFY(rig.connect());
    // The register is set before the read, so the shown text must come from the device's answer.
    rig.device().setReg(reg, quint16(value));
    // The Define answers carry the system voltage in register 9, so it is set as well as register
    // 51.
    if (id == Id::SystemVoltage)
        rig.device().setReg(9, quint16(value));
    // Kept to prove that a refused read leaves the shown text unchanged.
    const QString before = rig.core.parameterText(id);

    const Outcome outcome = rig.read(id);

    // Every outcome, refused or answered, must leave the core idle.
    QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
    // Only a Define controller can have no way to ask. Modbus always has a register to read.
    if (!isModbus(via) && defineCode < 0) {
        // Nothing this controller can be asked: refused before any frame.
        QCOMPARE(outcome, Outcome::NotAvailable);
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(rig.core.parameterText(id), before);
        return;
    }
    QCOMPARE(outcome, Outcome::Answered);
    // Exactly one request per read: no retry, and no group reads beyond the one asked for.
    QCOMPARE(rig.sent.size(), 1);
    if (isModbus(via)) {
        const ModbusPdu pdu = pduOf(rig.sent.first(), via);
        QCOMPARE(pdu.function, 0x03);
        QCOMPARE(pdu.start, reg);
        // A single-register read of holding registers (function 0x03) starting at the row's
        // register.
        QCOMPARE(pdu.second, 1);
    } else {
        // Qualified with :: because the QFETCH local named defineCode hides the helper function.
        QCOMPARE(::defineCode(rig.sent.first()), defineCode);
    }
    QCOMPARE(rig.core.parameterText(id), shown);
}

// --- writes -----------------------------------------------------------------

void tst_parameter_core::writeById_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<ParameterId>("id");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("reg");
    // For refused rows this is -1, which is never compared, because the refused path checks the
    // sentinel instead.
    QTest::addColumn<int>("stored");    // the device's register afterwards
    QTest::addColumn<Outcome>("outcome");

    // Only compared for equality in the loop below, so the values just need to differ.
    enum Refused { Never = 0, OnPwm = 1, Always = 7 };
    struct Case
    {
        const char *name;
        Id id;
        const char *input;
        int reg;
        int stored;
        int refused;          // where no frame goes out
        Outcome refusal;      // and why
    };
    // Single precision, truncated toward zero: 10.11 × 100 is 1010.9999.
    const Case cases[] = {
        {"float 10.11", Id::FloatVoltage, "10.11", 29, 1010, Never, Outcome::Answered},
        {"float letters", Id::FloatVoltage, "abc", 29, 0, Never, Outcome::Answered},
        {"absorb 16.05", Id::AbsorbVoltage, "16.05", 30, 1604, Never, Outcome::Answered},
        {"equalize 13.8", Id::EqualizeVoltage, "13.8", 31, 1380, Never, Outcome::Answered},
        {"absorb time 150.9", Id::AbsorbTime, "150.9", 32, 2, OnPwm, Outcome::NotAvailable},
        {"compensation -3", Id::TemperatureCompensation, "-3", 34, 0xFFFD, OnPwm, Outcome::NotAvailable},
        {"lithium capacity 16.3", Id::LithiumCapacity, "16.3", 115, 162, OnPwm, Outcome::NotAvailable},
        {"low protect 11.1", Id::LowVoltageProtect, "11.1", 35, 1110, Never, Outcome::Answered},
        {"system voltage 24 V", Id::SystemVoltage, "Fixed 24V", 51, 2, OnPwm, Outcome::NotAvailable},
        {"system voltage not a code", Id::SystemVoltage, "Unknow", 51, -1, Always, Outcome::ValueRefused},
        {"battery type SEAL", Id::BatteryType, "SEAL", 50, 2, OnPwm, Outcome::NotAvailable},
        {"battery type not a code", Id::BatteryType, "Unknow", 50, -1, Always, Outcome::ValueRefused},
        {"baud 9600", Id::BaudRate, "9600", 117, 960, OnPwm, Outcome::NotAvailable},
        {"load mode Light", Id::LoadMode, "Light", 39, 2, OnPwm, Outcome::NotAvailable},
        {"load mode not a code", Id::LoadMode, "Unknow", 39, -1, Always, Outcome::ValueRefused},
        {"night time 180.7", Id::NightTime1, "180.7", 40, 180, OnPwm, Outcome::NotAvailable},
    };
    for (Via via : allVias) {
        for (const Case &c : cases) {
            // For example, "battery type SEAL" is refused on Define PWM and expects NotAvailable,
            // but is answered on Modbus TCP and stores 2.
            const bool refused = c.refused == Always || (c.refused == OnPwm && via == Via::DefinePwm);
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nameOf(via)),
                                                                   QLatin1String(c.name))))
                << via << c.id << QString::fromLatin1(c.input) << c.reg
                << (refused ? -1 : c.stored) << (refused ? c.refusal : Outcome::Answered);
        }
    }
}

// Like readById, each row gets a fresh rig.
void tst_parameter_core::writeById()
{
    QFETCH(Via, via);
    QFETCH(ParameterId, id);
    QFETCH(QString, input);
    QFETCH(int, reg);
    QFETCH(int, stored);
    QFETCH(Outcome, outcome);

    CoreRig rig(via);
    QVERIFY(rig.connect());
    // MPPT Define writes that carry several settings need their groups read first. The frames from
    // those reads are cleared by run.
    if (via == Via::DefineMppt)
        QVERIFY(rig.readGroups());
    // 0x1234 differs from every stored value in the table, so an untouched register shows.
    const quint16 sentinel = 0x1234;
    rig.device().setReg(reg, sentinel);

    // The input is taken as it stands. "abc" is answered and stores 0, and "16.05" stores 1604
    // under the single-precision truncation.
    QCOMPARE(rig.write(id, input), outcome);

    QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
    // A refused write must send nothing and leave the device's register at the sentinel.
    if (outcome != Outcome::Answered) {
        QVERIFY(rig.sent.isEmpty());
        QCOMPARE(rig.device().reg(reg), sentinel);
        return;
    }
    QCOMPARE(rig.sent.size(), 1);
    // Checked under Define too. Only there is the frame layout left unchecked.
    QCOMPARE(int(rig.device().reg(reg)), stored);
    if (isModbus(via)) {
        const ModbusPdu pdu = pduOf(rig.sent.first(), via);
        // Write Multiple Registers (0x10), whose first value is the converted input. For example,
        // "-3" is sent as 0xFFFD.
        QCOMPARE(pdu.function, 0x10);
        QCOMPARE(pdu.start, reg);
        QCOMPARE(pdu.second, stored);
    }
}

// A setting the controller only reports has no frame to carry it.
void tst_parameter_core::readOnlyIdRefusesAWrite()
{
    // One Define and one Modbus controller. Each id is tried on the same rig in turn.
    for (Via via : {Via::DefineMppt, Via::ModbusTcp}) {
        CoreRig rig(via);
        QVERIFY(rig.connect());
        for (Id id : {Id::ChargeLimit, Id::OverVoltageProtect, Id::OverVoltageRecover, Id::LightOn,
                      Id::LightOff}) {
            // The table marks the id read-only. The core must then refuse before any frame,
            // whatever the input.
            QVERIFY(!ParameterTable::writable(id));
            QCOMPARE(rig.write(id, QStringLiteral("14.4")), Outcome::NotAvailable);
            QVERIFY(rig.sent.isEmpty());
            QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
        }
    }
}

// Where the configured type picks the Define read, a type the core does not
// know must still end the action, at once and without a frame; where the
// engine's own type picks it, the read goes on.
void tst_parameter_core::unknownControllerSettingEndsTheDefineRead()
{
    CoreRig rig(Via::DefineMppt);
    QVERIFY(rig.connect());
    // Gives the core a controller name it has no Define mapping for.
    MonitorCoreProbe::setControllerSetting(rig.core, QStringLiteral("Hybrid"));
    // Each of these ids gets a different Define read, or none, depending on PWM or MPPT. Compare
    // float voltage (0x05 on PWM, 0x02 on MPPT) and baud rate (none on PWM, 0x79 on MPPT).
    for (Id id : {Id::FloatVoltage, Id::SystemVoltage, Id::BaudRate, Id::NightTime1, Id::NightTime2}) {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(rig.read(id), Outcome::NotAvailable);
        // The limit is under the 150 ms response timeout set in connect, so the action ended
        // without waiting for any answer.
        QVERIFY(clock.elapsed() < 100);
        QVERIFY(rig.sent.isEmpty());
    }
    // 1420 is shown as "14.20", as in the read table's lithium voltage row.
    rig.device().setReg(116, 1420);
    QCOMPARE(rig.read(Id::LithiumChargeVoltage), Outcome::Answered);
    QCOMPARE(rig.sent.size(), 1);
    QCOMPARE(defineCode(rig.sent.first()), 0x0A);
    QCOMPARE(rig.core.parameterText(Id::LithiumChargeVoltage), QStringLiteral("14.20"));
}

// --- commands ---------------------------------------------------------------

void tst_parameter_core::commands_data()
{
    QTest::addColumn<Via>("via");
    QTest::addColumn<DeviceCommand>("command");
    QTest::addColumn<int>("reg");         // the total it clears, -1: reset
    QTest::addColumn<bool>("available");

    struct Case
    {
        const char *name;
        DeviceCommand command;
        int reg;
        // A Define PWM controller is offered no command at all.
        bool onDefineMppt;   // Define offers only these, and only on MPPT
    };
    const Case cases[] = {
        {"clear generated charge", DeviceCommand::ClearGeneratedChargeTotal, 16, true},
        {"clear generated energy", DeviceCommand::ClearGeneratedEnergyTotal, 24, false},
        {"clear consumed charge", DeviceCommand::ClearConsumedChargeTotal, 20, true},
        {"clear consumed energy", DeviceCommand::ClearConsumedEnergyTotal, 28, false},
        {"reset", DeviceCommand::ResetController, -1, true},
    };
    // Rows for every Via, so refusals are checked as well as commands that go out.
    for (Via via : allVias) {
        for (const Case &c : cases) {
            // The reset exists only as a Define frame.
            const bool available = via == Via::DefineMppt ? c.onDefineMppt
                                   : isModbus(via)       ? c.reg >= 0
                                                         : false;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(nameOf(via)),
                                                                   QLatin1String(c.name))))
                << via << c.command << c.reg << available;
        }
    }
}

// The command runs through the same begin/end wrapper as parameter reads and writes.
void tst_parameter_core::commands()
{
    QFETCH(Via, via);
    QFETCH(DeviceCommand, command);
    QFETCH(int, reg);
    QFETCH(bool, available);

    CoreRig rig(via);
    QVERIFY(rig.connect());
    // A non-zero total, so a clear shows as the register dropping to 0.
    if (reg >= 0)
        rig.device().setReg(reg, 0x0102);

    const Outcome outcome = rig.run([&] { return rig.core.runCommand(command); });

    QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
    if (!available) {
        QCOMPARE(outcome, Outcome::NotAvailable);
        QVERIFY(rig.sent.isEmpty());
        // A refused clear must leave the total at 0x0102.
        if (reg >= 0)
            QCOMPARE(rig.device().reg(reg), quint16(0x0102));
        return;
    }
    QCOMPARE(outcome, Outcome::Answered);
    QCOMPARE(rig.sent.size(), 1);
    // The reset row has no register, so only the clears are checked here.
    if (reg >= 0)
        QCOMPARE(rig.device().reg(reg), quint16(0));
    if (isModbus(via)) {
        const ModbusPdu pdu = pduOf(rig.sent.first(), via);
        QCOMPARE(pdu.function, 0x10);
        // Only the function and the start register are checked. The value written is not.
        QCOMPARE(pdu.start, reg);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_parameter_core)
#include "tst_parameter_core.moc"
