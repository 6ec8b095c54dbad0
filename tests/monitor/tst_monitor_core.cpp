// The monitoring core on its own: no window, no QApplication. The polling
// schedules against the simulated controller over TCP and a pty, link loss
// and recovery with their reasons, and parameter actions standing the poll
// aside, each ending with the reason it ended.
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include "monitor_core_probe.h"
#include "monitor_core.h"
#include "pty_pair.h"
#include "simulated_controller.h"
#include "tcp_device.h"
#include "temp_workdir.h"

// Registering LinkReason as a metatype lets it be stored in a QVariant, for example as a signal
// argument read back through value<>().
Q_DECLARE_METATYPE(MonitorCore::LinkReason)

namespace {

using Engine = com_protocol_solar;
using Request = void (Engine::*)();
using Reason = MonitorCore::LinkReason;
using Outcome = MonitorCore::ParameterOutcome;
using Result = MonitorCore::StepResult;

// This chooses whether the simulator listens on TCP or opens a pty, and which kind of config the
// Rig writes. Test data columns carry it as an int.
enum class Link { Tcp, Pty };

// One expected poll request: a Define request, a register read, a scan
// probe (the same on scanEngine at the scan address) or an idle tick.
struct Expected
{
    // When this is non-null, frameOf calls the member on a fresh engine to build the frame. When
    // it is null and the entry is not idle, the entry is a register read described by start and
    // count.
    Request request = nullptr;
    // A start of -1 with a count of 0 marks an entry that is not a register read.
    // twoCoresPollSideBySide compares these two fields against the frame bytes, and only the
    // Modbus schedule sets them.
    int start = -1;
    int count = 0;
    // A scan entry is sent by scanEngine to the current scan address and is numbered by
    // scanEngine's own transaction counter, not the main one.
    bool scan = false;
    // An idle entry is a tick that must send no frame at all.
    bool idle = false;
};

// Each builder leaves the fields it does not use at the "absent" values -1, 0 and false, so one
// schedule entry fits in one short call.
Expected req(Request r) { return {r, -1, 0, false, false}; }
Expected regs(int start, int count) { return {nullptr, start, count, false, false}; }
Expected scanWith(Request r) { return {r, -1, 0, true, false}; }
Expected scanRegs(int start, int count) { return {nullptr, start, count, true, false}; }
Expected idleTick() { return {nullptr, -1, 0, false, true}; }

// This returns one full poll cycle, where index i is the request the tick running step i must
// send. The Modbus cycle has 13 steps, Define PWM has 15 and Define MPPT has 10.
QList<Expected> scheduleFor(ProtocolKind protocol, ControllerType type)
{
    // Modbus RTU and Modbus TCP share this register list whatever the controller type. Its last
    // step is the scan probe, which reads 12 registers at 72.
    if (protocol != ProtocolDefine)
        return {regs(128, 8), regs(1, 12), regs(13, 8), regs(21, 8), regs(56, 11), regs(70, 2),
                regs(72, 12), regs(84, 12), regs(96, 9), regs(105, 9), regs(54, 1), regs(118, 1),
                scanRegs(72, 12)};
    // The PWM cycle is 13 main reads, then the scan probe, then an idle tick.
    if (type == ControllerPwm)
        return {req(&Engine::defineReadRunData), req(&Engine::defineReadTotalsAndLimits),
                req(&Engine::defineReadLoadSettings), req(&Engine::defineReadChargeStage),
                req(&Engine::defineReadGroup07), req(&Engine::defineReadGroup08),
                req(&Engine::defineReadEnergyTotals), req(&Engine::defineReadLithiumAndNightTimes),
                req(&Engine::defineReadFactoryInfo), req(&Engine::defineReadDeviceModel),
                req(&Engine::readSerialNumber), req(&Engine::defineReadCalibrationState),
                req(&Engine::defineReadEncryptionState), scanWith(&Engine::defineReadDeviceModel),
                idleTick()};
    // The MPPT cycle is 8 main reads, then the scan probe, then an idle tick.
    return {req(&Engine::defineReadRunData), req(&Engine::defineReadTotalsAndLimits),
            req(&Engine::defineReadLoadSettings), req(&Engine::defineReadChargeStage),
            req(&Engine::defineReadBatterySettings), req(&Engine::defineReadFactoryInfo),
            req(&Engine::defineReadDeviceModel), req(&Engine::defineReadVersionAndRatings),
            scanWith(&Engine::defineReadDeviceModel), idleTick()};
}

// The frame an engine of this protocol and type builds for the request.
QByteArray frameOf(const Expected &e, ProtocolKind protocol, ControllerType type, quint8 address,
                   quint16 transaction)
{
    // The expected frame comes from an engine set up like the one under test, so CRCs and headers
    // need not be written out by hand.
    Engine probe;
    probe.setProtocol(protocol);
    probe.setControllerType(type);
    probe.setSlaveAddress(address);
    // The builder moves transactionId on before stamping the frame, so the id is stored one below
    // the wanted value. For example, 5 is passed, 4 is stored and the frame carries 5. quint16
    // arithmetic makes 0 wrap to 65535, which the builder then steps back to 0.
    probe.transactionId = quint16(transaction - 1);
    // A named request calls its member. A bare register read uses the TCP or RTU builder, picked
    // by protocol, because the two framings differ.
    if (e.request)
        (probe.*e.request)();
    else if (protocol == ProtocolModbusTcp)
        probe.modbusTcpReadRegisters(quint16(e.start), e.count);
    else
        probe.modbusRtuReadRegisters(quint16(e.start), e.count);
    // Only txLength bytes are copied, so the comparison covers just the built frame and not the
    // rest of txFrame.
    return QByteArray(reinterpret_cast<const char *>(probe.txFrame), probe.txLength);
}

// The core connected to an in-process simulator, its refresh timer held so
// the test runs each tick itself.
struct Rig
{
    // The simulator is started first, so the config can name its real port or pty path before the
    // core reads it on connect.
    Rig(ProtocolKind protocol, ControllerType type, Link link)
        : sim(protocol, type), protocol(protocol), type(type)
    {
        if (link == Link::Tcp) {
            const quint16 port = sim.listenTcp();
            dir.writeConfig(tcpConfigText(port, configProtocol(protocol), configController(type)));
        } else {
            const QString path = sim.openPty();
            dir.writeConfig(serialConfigText(path, 9600, 1, configProtocol(protocol),
                                             configController(type)));
        }
        // Empty frames are filtered out, so sent holds one entry per real request and an idle tick
        // leaves it empty.
        QObject::connect(&core, &MonitorCore::frameSent, &core,
                         [this](const QByteArray &f) { if (!f.isEmpty()) sent.append(f); });
    }

    // This returns false if the link is not up within 3 s. qWaitFor spins the event loop, and the
    // TCP connection needs that loop to complete.
    bool connect()
    {
        // Stopping the timer first means no tick can run on its own while the test drives the
        // schedule.
        core.refreshTimer.stop();
        core.connectLink();
        return QTest::qWaitFor([this] { return core.linkIsUp(); }, 3000);
    }

    void tick()
    {
        // refereshDisplayRef leaves refreshTimer running, as linkDownSendsNothing shows at 100 ms.
        // Stopping it straight after keeps the next tick in the test's hands.
        core.refereshDisplayRef();
        core.refreshTimer.stop();
    }

    // Members are built in declaration order and destroyed in reverse. So the work directory
    // exists before the simulator and core, and it outlives both.
    TempWorkDir dir;
    SimulatedController sim;
    MonitorCore core;
    ProtocolKind protocol;
    ControllerType type;
    QList<QByteArray> sent;
};

// This gives four protocol and controller rows for each of the two links, 8 rows in all. The enums
// go in as int columns.
void addLinks()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("link");
    for (const Link link : {Link::Tcp, Link::Pty}) {
        const char *l = link == Link::Tcp ? "tcp" : "pty";
        QTest::addRow("Define PWM, %s", l) << int(ProtocolDefine) << int(ControllerPwm) << int(link);
        QTest::addRow("Define MPPT, %s", l) << int(ProtocolDefine) << int(ControllerMppt) << int(link);
        // RTU framing is carried both over the TCP socket and over the pty, so framing and
        // transport are varied separately.
        QTest::addRow("Modbus RTU, %s", l) << int(ProtocolModbusRtu) << int(ControllerMppt) << int(link);
        QTest::addRow("Modbus TCP, %s", l) << int(ProtocolModbusTcp) << int(ControllerPwm) << int(link);
    }
}

} // namespace

class tst_monitor_core : public QObject
{
    Q_OBJECT

private slots:
    // QTEST_GUILESS_MAIN creates a plain QCoreApplication. Checking that it is not a
    // QGuiApplication shows that every other test here runs without any GUI class.
    void noWidgetsNeeded()
    {
        QVERIFY(QCoreApplication::instance());
        QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    }

    void schedulesRunInOrder_data() { addLinks(); }
    void schedulesRunInOrder()
    {
        QFETCH(int, protocol);
        QFETCH(int, type);
        QFETCH(int, link);
        Rig rig{ProtocolKind(protocol), ControllerType(type), Link(link)};
        QVERIFY(rig.connect());
        const QList<Expected> schedule = scheduleFor(rig.protocol, rig.type);
        // Setting the step to the last index makes the cycle start at its first step, whatever
        // step connecting left behind.
        MonitorCoreProbe::setPollStep(rig.core, schedule.size() - 1);   // the next tick runs step 0
        // The single probe is reported at address 1, so the tick moves the scan address on from 0
        // before it sends the probe.
        MonitorCoreProbe::setScanAddress(rig.core, 0);

        QSignalSpy answered(&rig.core, &MonitorCore::stepAnswered);
        QSignalSpy probed(&rig.core, &MonitorCore::deviceProbed);
        QSignalSpy identity(&rig.core, &MonitorCore::identityKnown);
        // Each non-idle step adds one to the counter it used. Main and scan requests are numbered
        // separately, starting from the engines' current ids.
        quint16 transaction = rig.core.mainEngine.transactionId;
        quint16 scanTransaction = rig.core.scanEngine.transactionId;
        for (int step = 0; step < schedule.size(); ++step) {
            rig.sent.clear();
            rig.tick();
            // After a tick, pollStep names the step that tick just ran.
            QCOMPARE(MonitorCoreProbe::pollStep(rig.core), step);
            const Expected &e = schedule[step];
            if (e.idle) {
                QVERIFY2(rig.sent.isEmpty(), qPrintable(QString::number(step)));
                continue;
            }
            QCOMPARE(rig.sent.size(), 1);
            // Main requests always go to address 1. A scan goes to whatever address the tick just
            // moved to.
            const quint8 address = e.scan ? quint8(MonitorCoreProbe::scanAddress(rig.core)) : 1;
            const quint16 t = e.scan ? ++scanTransaction : ++transaction;
            // The bytes are compared as spaced hex, so a failure prints readable frames. Scan
            // frames are built as PWM requests whatever the rig's controller type.
            QCOMPARE(rig.sent.first().toHex(' '),
                     frameOf(e, rig.protocol, e.scan ? ControllerPwm : rig.type, address, t).toHex(' '));
        }

        // Every step but the idle and the Modbus start step is answered by
        // the simulator; the scan found the device at address 1.
        QCOMPARE(answered.size(), schedule.size() - 2);
        // The first answer is the run-data read. Its result name differs between the Define and
        // Modbus families.
        QCOMPARE(answered.at(0).at(0).value<Result>(),
                 rig.protocol == ProtocolDefine ? Result::RunData : Result::ModbusRunData);
        // Only one probe ran in the cycle. It reports address 1 as found, and its model text is
        // the one the main engine stored.
        QCOMPARE(probed.size(), 1);
        QCOMPARE(probed.at(0).at(0).toInt(), 1);
        QVERIFY(probed.at(0).at(1).toBool());
        QCOMPARE(probed.at(0).at(2).toString(), rig.core.mainEngine.deviceData.deviceModel);
        // The simulator's model text is trimmed first, so padding around it does not matter, as
        // long as the core's text contains it.
        QVERIFY(rig.core.mainEngine.deviceData.deviceModel.contains(
            rig.sim.device(1)->deviceModel().trimmed()));

        // Identity: told once, after all its steps were answered.
        QCOMPARE(identity.size(), 1);
        // DeviceIdentity is carried as a QVariant in the spy, so it is read back with value<>().
        const auto known = identity.at(0).at(0).value<DeviceIdentity>();
        QCOMPARE(known.address, 1);
        QCOMPARE(known.model, rig.core.mainEngine.deviceData.deviceModel);
        QVERIFY(!known.model.isEmpty());
        // A second full cycle must not report the identity again.
        for (int step = 0; step < schedule.size(); ++step)
            rig.tick();
        QCOMPARE(identity.size(), 1);
    }

    // A link that drops between the two factory-text reads leaves its first
    // half behind; the next link, here to another controller, must not
    // finish that text with a second half of its own.
    void staleFactoryHalfIsDropped()
    {
        Rig rig(ProtocolModbusTcp, ControllerMppt, Link::Tcp);
        rig.sim.device(1)->setFactoryInfo(QStringLiteral("First Factory Co. Ltd, Shenzhen"));
        QVERIFY(rig.connect());
        QSignalSpy answered(&rig.core, &MonitorCore::stepAnswered);
        // The tick after step 7 runs step 8, the read at 96, which is the first half of the
        // factory text. Step 9, the read at 105, holds the second half.
        MonitorCoreProbe::setPollStep(rig.core, 7);
        rig.tick();   // step 8: the first half
        QVERIFY(MonitorCoreProbe::factoryFirstHalf(rig.core));
        rig.sim.dropTcpClients();
        // The core only sees the peer's close once the event loop has run, so the check is retried
        // until it holds.
        QTRY_VERIFY(!rig.core.linkIsUp());

        // A second simulator with different text is used, so any mixing of the two controllers'
        // halves would show in the text.
        SimulatedController other(ProtocolModbusTcp, ControllerMppt);
        const QString otherText = QStringLiteral("Second Factory Co. Ltd, Ningbo");
        other.device(1)->setFactoryInfo(otherText);
        rig.dir.writeConfig(tcpConfigText(other.listenTcp(), QStringLiteral("TCP Modbus"),
                                          QStringLiteral("MPPT")));
        QVERIFY(rig.connect());
        // Reconnecting has cleared the first half held over from the old link.
        QVERIFY(!MonitorCoreProbe::factoryFirstHalf(rig.core));
        answered.clear();
        MonitorCoreProbe::setPollStep(rig.core, 8);
        rig.tick();   // step 9 alone
        QCOMPARE(answered.size(), 1);
        // A second half with no first half before it produces no factory result, only None.
        QCOMPARE(answered.at(0).at(0).value<Result>(), Result::None);

        // Both halves of the new controller make its text.
        MonitorCoreProbe::setPollStep(rig.core, 7);
        rig.tick();
        rig.tick();
        // Steps 8 and 9 answered in order add two results, the second being FactoryInfo, so the
        // total is 3.
        QCOMPARE(answered.size(), 3);
        QCOMPARE(answered.at(2).at(0).value<Result>(), Result::FactoryInfo);
        QVERIFY(answered.at(2).at(1).value<DeviceData>().factoryInfo.contains(otherText));
    }

    // Two cores in one process, each polling its own controller, ticking in
    // turn: each runs its schedule from the start in order, scans from the
    // first address and reports its own controller's values.
    void twoCoresPollSideBySide()
    {
        TempWorkDir dir;
        // Each side owns its own simulator, core and records. Nothing is shared except the
        // directory.
        struct Side
        {
            QString name;
            int pv;
            SimulatedController sim{ProtocolModbusTcp, ControllerMppt};
            MonitorCore core;
            QList<QByteArray> sent;
            QList<int> pvShown;
            QList<int> probed;
            QStringList models;
        };
        Side sides[2];
        sides[0].name = QStringLiteral("ALPHA-1");
        sides[0].pv = 3551;
        sides[1].name = QStringLiteral("BRAVO-2");
        sides[1].pv = 1234;
        for (Side &side : sides) {
            side.sim.device(1)->setDeviceModel(side.name);
            side.sim.device(1)->setReg(SimReg::PvVoltage, quint16(side.pv));
            // Each core is given its own ini path, so the two configs never overwrite each other.
            side.core.configPath = dir.path() + QLatin1Char('/') + side.name + QStringLiteral(".ini");
            QFile file(side.core.configPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(tcpConfigText(side.sim.listenTcp(), QStringLiteral("TCP Modbus"),
                                     QStringLiteral("MPPT")).toUtf8());
            file.close();
            // The lambdas capture side by reference, which holds because sides outlives every
            // connection. Using the core as context ties each connection to that core's life.
            QObject::connect(&side.core, &MonitorCore::frameSent, &side.core,
                             [&side](const QByteArray &f) { if (!f.isEmpty()) side.sent.append(f); });
            QObject::connect(&side.core, &MonitorCore::stepAnswered, &side.core,
                             [&side](Result r, const DeviceData &d) {
                                 if (r == Result::ModbusRunData)
                                     side.pvShown.append(int(d.pvVoltage));
                                 if (r == Result::DeviceModel)
                                     side.models.append(d.deviceModel);
                             });
            QObject::connect(&side.core, &MonitorCore::deviceProbed, &side.core,
                             [&side](int address, bool, const QString &) { side.probed.append(address); });
            side.core.refreshTimer.stop();
            side.core.connectLink();
        }
        for (Side &side : sides)
            QTRY_VERIFY(side.core.linkIsUp());

        const QList<Expected> schedule = scheduleFor(ProtocolModbusTcp, ControllerMppt);
        // Two full cycles make each core wrap past its last step and run the scan twice. For
        // Modbus that is 26 ticks.
        const int ticks = 2 * schedule.size();
        for (int i = 0; i < ticks; ++i) {
            // The two cores tick in alternation, so any state the cores shared would mix up their
            // frames or values.
            for (Side &side : sides) {
                side.core.refereshDisplayRef();
                side.core.refreshTimer.stop();
            }
        }
        for (Side &side : sides) {
            QCOMPARE(side.sent.size(), ticks);
            int scans = 0;
            for (int i = 0; i < ticks; ++i) {
                // A freshly connected core's first tick runs step 1, so tick i runs step (i+1) mod
                // 13. For example, i = 12 runs step 0, the read at 128.
                const Expected &e = schedule[(i + 1) % schedule.size()];
                const QByteArray &f = side.sent[i];
                // MBAP, unit, function, start, count
                QCOMPARE(f.size(), 12);
                const int unit = quint8(f[6]);
                // The scans go to address 1 and then 2, at ticks 11 and 24, while every main
                // request goes to unit 1.
                QCOMPARE(unit, e.scan ? ++scans : 1);
                QCOMPARE((quint8(f[8]) << 8) | quint8(f[9]), e.start);
                QCOMPARE((quint8(f[10]) << 8) | quint8(f[11]), e.count);
            }
            QCOMPARE(side.probed, (QList<int>{1, 2}));
            // Run data comes twice, at ticks 0 and 13. Each time it carries only this side's own
            // PV register value, raw.
            QCOMPARE(side.pvShown, (QList<int>{side.pv, side.pv}));
            QCOMPARE(side.models.size(), 2);
            // The model text holding this side's name shows that no answer crossed over from the
            // other core.
            QVERIFY2(side.models.first().contains(side.name), qPrintable(side.models.first()));
        }
    }

    void linkDownSendsNothing()
    {
        Rig rig(ProtocolDefine, ControllerPwm, Link::Tcp);
        // These ticks run without connect(), so the link was never up.
        for (int i = 0; i < 5; ++i)
            rig.core.refereshDisplayRef();
        QVERIFY(rig.sent.isEmpty());
        // Ticks go on being scheduled at 100 ms while the link is down, but none reach the
        // simulator.
        QVERIFY(rig.core.refreshTimer.isActive());
        QCOMPARE(rig.core.refreshTimer.interval(), 100);
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    void tcpLossAndRecovery()
    {
        Rig rig(ProtocolModbusTcp, ControllerMppt, Link::Tcp);
        QSignalSpy changes(&rig.core, &MonitorCore::linkChanged);
        QVERIFY(rig.connect());
        // Connecting emits exactly two link events, Connecting and then Connected.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).value<MonitorCore::LinkEvent>().reason, Reason::Connecting);
        QCOMPARE(changes.at(1).at(0).value<MonitorCore::LinkEvent>().reason, Reason::Connected);

        rig.sim.dropTcpClients();
        QTRY_VERIFY(!rig.core.linkIsUp());
        // A close by the simulator's side is reported as ClosedByPeer.
        QCOMPARE(rig.core.lastLinkEvent().reason, Reason::ClosedByPeer);
        const int before = rig.sim.requestCount();
        // A tick on the dropped link sends nothing, so the simulator's request count stays as it
        // was.
        rig.tick();
        QCOMPARE(rig.sim.requestCount(), before);

        QVERIFY(rig.connect());
        const int step = MonitorCoreProbe::pollStep(rig.core);
        rig.tick();
        // 13 is the length of the Modbus schedule, so a step of 12 wraps to 0.
        QCOMPARE(MonitorCoreProbe::pollStep(rig.core), (step + 1) % 13);
        // The simulator counts a request only when it arrives, which needs the event loop. Hence
        // the retrying compare.
        QTRY_COMPARE(rig.sim.requestCount(), before + 1);
    }

    void failedLinksSayWhy()
    {
        TempWorkDir dir;
        MonitorCore core;
        core.refreshTimer.stop();

        // A port nobody listens on.
        quint16 closedPort = 0;
        {
            // The simulator is destroyed at the end of this scope, closing its port, so connecting
            // there is refused.
            SimulatedController sim;
            closedPort = sim.listenTcp();
        }
        dir.writeConfig(tcpConfigText(closedPort, QStringLiteral("Define")));
        // A TCP connect is asynchronous, so connectLink returns true and the refusal arrives later
        // as a link event.
        QVERIFY(core.connectLink());
        QTRY_COMPARE(core.lastLinkEvent().reason, Reason::Refused);
        QVERIFY(!core.linkIsUp());
        QVERIFY(!core.lastLinkEvent().errorText.isEmpty());

        // A serial port that does not exist.
        const QString missing = dir.path() + QStringLiteral("/ttyNothing");
        dir.writeConfig(serialConfigText(missing, 9600, 1, QStringLiteral("Define")));
        // A serial open fails at once, so connectLink returns false and the event is already set
        // with the port name.
        QVERIFY(!core.connectLink());
        QCOMPARE(core.lastLinkEvent().reason, Reason::SerialOpenFailed);
        QCOMPARE(core.lastLinkEvent().portName, missing);
        QVERIFY(!core.lastLinkEvent().errorText.isEmpty());
        QVERIFY(!core.linkIsUp());
    }

    void serialHangupIsAPortLost()
    {
        TempWorkDir dir;
        PtyPair pty;
        QVERIFY(pty.isOpen());
        dir.writeConfig(serialConfigText(pty.slavePath(), 9600, 1, QStringLiteral("Define")));
        MonitorCore core;
        core.refreshTimer.stop();
        QVERIFY(core.connectLink());
        QVERIFY(core.linkIsUp());
        // With both pty ends closed, the core's port is left without a peer.
        pty.closeSlave();
        pty.closeMaster();
        // The error shows once the port is used.
        core.mainEngine.defineReadRunData();
        // The write error comes back asynchronously, so the loss is awaited.
        QTRY_VERIFY(!core.linkIsUp());
        // A serial hangup is told as SerialPortLost with the path, not as ClosedByPeer.
        QCOMPARE(core.lastLinkEvent().reason, Reason::SerialPortLost);
        QCOMPARE(core.lastLinkEvent().portName, pty.slavePath());
    }

    // Requests that meet a full kernel buffer wait in the link's queue behind
    // what the kernel did not take, and the link stays up; once the queue has
    // drained they go out at once again. The device gets every frame whole
    // and in order.
    void fullOutputBufferKeepsEveryFrame_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("tcp") << int(Link::Tcp);
        QTest::newRow("pty") << int(Link::Pty);
    }

    void fullOutputBufferKeepsEveryFrame()
    {
        QFETCH(int, link);
        const bool tcp = link == int(Link::Tcp);
        TempWorkDir dir;
        // Both endpoints are created for either row, and only the one the config names is used.
        TcpDevice device;
        PtyPair pty;
        QVERIFY(device.isListening() && pty.isOpen());
        dir.writeConfig(tcp ? tcpConfigText(device.port(), QStringLiteral("TCP Modbus"))
                            : serialConfigText(pty.slavePath(), 115200, 1, QStringLiteral("Modbus")));
        MonitorCore core;
        core.refreshTimer.stop();
        QByteArray sent;
        // Frames are joined into one byte stream, so the device side can be checked with a single
        // comparison for order and completeness.
        QObject::connect(&core, &MonitorCore::frameSent, [&sent](const QByteArray &f) { sent += f; });
        core.connectLink();
        // The serial port is the default watched device. The TCP row swaps in the socket.
        QIODevice *port = &core.serialPort;
        if (tcp) {
            QVERIFY(device.waitForClient());
            QTRY_VERIFY(core.linkIsUp());
            // Small buffers fill after a few hundred requests.
            core.tcpSocket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
            // The receiving side's buffer is shrunk too, so the kernel stops taking bytes sooner.
            device.client()->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            port = &core.tcpSocket;
        }
        QVERIFY(core.linkIsUp());
        // Frames of different starts and lengths, so a lost or repeated piece shows.
        int i = 0;
        // Start and count vary with i, so a dropped or repeated piece shifts the stream. For
        // example, i = 9 gives start 9 and count 2, and i = 1003 gives start 3 and count 4.
        const auto request = [&core, &i, tcp] {
            const quint16 start = quint16(i % 1000);
            const int count = 1 + i % 8;
            ++i;
            if (tcp)
                core.mainEngine.modbusTcpReadRegisters(start, count);
            else
                core.mainEngine.modbusRtuReadRegisters(start, count);
        };
        // This waits up to 10 s for exactly n bytes.
        const auto received = [&](int n) {
            return tcp ? device.readExactly(n, 10000) : pty.readExactly(n, 10000);
        };

        // The device reads nothing while the event loop is not running.
        while (port->bytesToWrite() == 0 && i < 500000)
            request();
        // The loop stops at the first request the kernel could not take whole. The limit of 500000
        // requests keeps it finite.
        QVERIFY(port->bytesToWrite() > 0);
        // Five more requests must queue behind the held bytes and not overtake them.
        for (int k = 0; k < 5; ++k)
            request();
        // Receiving the whole stream shows every frame arrived whole and in order. While the
        // device reads, the test's own event loop runs and drains the queue.
        QCOMPARE(received(sent.size()), sent);
        // Once everything is read, the link's queue empties as the event loop runs.
        QTRY_COMPARE(port->bytesToWrite(), qint64(0));

        const int before = sent.size();
        request();
        // Once drained, a new frame is written straight through and nothing is left queued.
        QCOMPARE(port->bytesToWrite(), qint64(0));
        QCOMPARE(received(sent.size() - before), sent.mid(before));
        QVERIFY(core.linkIsUp());
    }

    // A parameter action started while a tick waits takes the answer; the
    // tick ends without telling a result, and no tick polls until the action
    // has ended.
    void parameterActionStandsThePollAside()
    {
        Rig rig(ProtocolModbusRtu, ControllerMppt, Link::Tcp);
        QVERIFY(rig.connect());
        // These fault settings keep the step-1 answer back long enough for the 40 ms timer to fire
        // while the tick still waits.
        SimFaults slow;
        slow.splitDelayMs = 150;
        slow.limit = 1;
        rig.sim.setFaults(slow);
        MonitorCoreProbe::setPollStep(rig.core, 0);   // next: step 1, the live values

        QSignalSpy answered(&rig.core, &MonitorCore::stepAnswered);
        QSignalSpy finished(&rig.core, &MonitorCore::parameterFinished);
        MonitorCore::ParamState readOutcome = MonitorCore::ParamState::Pending;
        int ticksDuringAction = 0;
        // The timer fires inside rig.tick(), because the tick runs the event loop while it waits.
        // The 10 ms timer inside it fires during readParameter's own wait.
        QTimer::singleShot(40, &rig.core, [&] {
            QVERIFY(rig.core.beginParameterAction());
            QTimer::singleShot(10, &rig.core, [&] {
                const int before = rig.sent.size();
                rig.core.refereshDisplayRef();   // stands aside
                ticksDuringAction += rig.sent.size() - before;
            });
            // The action takes the reply the tick was waiting for. endParameterAction then emits
            // parameterFinished once.
            readOutcome = rig.core.readParameter(ParameterId::FloatVoltage);
            rig.core.endParameterAction();
        });
        rig.tick();
        // The interrupted tick emits no stepAnswered.
        QCOMPARE(answered.size(), 0);
        QCOMPARE(readOutcome, MonitorCore::ParamState::Answered);
        QCOMPARE(ticksDuringAction, 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Answered);
        // Ending the action returns the state to Idle, which is what lets polling go on.
        QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);

        // Polling goes on with the next step.
        rig.tick();
        // Step 1 is not retried. The next tick runs step 2 and answers it as ChargeTotals.
        QCOMPARE(MonitorCoreProbe::pollStep(rig.core), 2);
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.at(0).at(0).value<Result>(), Result::ChargeTotals);
    }

    void parameterOutcomesSayWhy_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("exception");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("code");
        // These values index the action column, and the test's switch matches them by their
        // numbers 0 to 3, so the order here matters.
        enum { Reset, CodedUnknown, AbsorbVoltage, ReadRegister };
        // A code of -1 means no exception code was carried with the outcome.
        QTest::newRow("reset over Modbus") << int(ProtocolModbusRtu) << int(ControllerMppt) << 0 << false
                                           << int(Reset) << int(Outcome::NotAvailable) << -1;
        QTest::newRow("list text without a code") << int(ProtocolDefine) << int(ControllerMppt) << 0 << false
                                                  << int(CodedUnknown) << int(Outcome::ValueRefused) << -1;
        QTest::newRow("MPPT frame before its companions") << int(ProtocolDefine) << int(ControllerMppt) << 0
                                                          << false << int(AbsorbVoltage)
                                                          << int(Outcome::CompanionUnknown) << -1;
        QTest::newRow("Modbus RTU exception 2") << int(ProtocolModbusRtu) << int(ControllerMppt) << 2 << false
                                               << int(ReadRegister) << int(Outcome::Exception) << 2;
        QTest::newRow("Modbus TCP exception 4") << int(ProtocolModbusTcp) << int(ControllerMppt) << 4 << false
                                               << int(ReadRegister) << int(Outcome::Exception) << 4;
        // A silent device gives NoAnswer once the 50 ms response timeout set in the test has
        // passed.
        QTest::newRow("silence") << int(ProtocolModbusTcp) << int(ControllerMppt) << 0 << true
                                 << int(ReadRegister) << int(Outcome::NoAnswer) << -1;
        QTest::newRow("answered") << int(ProtocolModbusTcp) << int(ControllerMppt) << 0 << false
                                  << int(ReadRegister) << int(Outcome::Answered) << -1;
    }

    void parameterOutcomesSayWhy()
    {
        QFETCH(int, protocol);
        QFETCH(int, type);
        QFETCH(int, exception);
        QFETCH(bool, silent);
        QFETCH(int, action);
        QFETCH(int, outcome);
        QFETCH(int, code);
        Rig rig{ProtocolKind(protocol), ControllerType(type), Link::Tcp};
        QVERIFY(rig.connect());
        // A short timeout keeps the silent row from waiting the default time.
        rig.core.mainEngine.setResponseTimeout(50);
        SimFaults faults;
        faults.exceptionCode = exception;
        faults.silence = silent;
        rig.sim.setFaults(faults);

        QSignalSpy finished(&rig.core, &MonitorCore::parameterFinished);
        QVERIFY(rig.core.beginParameterAction());
        // Each action runs between begin and end, and end must emit exactly one parameterFinished.
        switch (action) {
        case 0: rig.core.runCommand(DeviceCommand::ResetController); break;
        case 1: rig.core.writeParameter(ParameterId::BatteryType, QStringLiteral("Unknow")); break;
        case 2: rig.core.writeParameter(ParameterId::AbsorbVoltage, QStringLiteral("14.40")); break;
        default:
            rig.core.readParameter(ParameterId::FloatVoltage);
        }
        rig.core.endParameterAction();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(int(finished.at(0).at(0).value<Outcome>()), outcome);
        // The second argument is the Modbus exception code from the simulator's fault, or -1.
        QCOMPARE(finished.at(0).at(1).toInt(), code);
    }

    void parameterActionWithTheLinkDown()
    {
        Rig rig(ProtocolModbusTcp, ControllerMppt, Link::Tcp);
        QSignalSpy finished(&rig.core, &MonitorCore::parameterFinished);
        // A refused begin still ends with parameterFinished LinkDown, and the state stays Idle.
        QVERIFY(!rig.core.beginParameterAction());
        QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::LinkDown);

        // The link lost while waiting ends the action the same way.
        QVERIFY(rig.connect());
        // The immediately called lambda builds a silent-fault set in one expression.
        rig.sim.setFaults([] { SimFaults f; f.silence = true; return f; }());
        // The drop comes 100 ms in, while readParameter waits on the silent device.
        QTimer::singleShot(100, &rig.sim, [&rig] { rig.sim.dropTcpClients(); });
        QVERIFY(rig.core.beginParameterAction());
        // The lost link ends the read with the state Idle, not Pending, and the outcome is
        // reported as LinkDown.
        QCOMPARE(rig.core.readParameter(ParameterId::FloatVoltage),
                 MonitorCore::ParamState::Idle);
        QCOMPARE(rig.core.paramRequestState, MonitorCore::ParamState::Idle);
        QCOMPARE(finished.last().at(0).value<Outcome>(), Outcome::LinkDown);
    }
};

// This main creates a QCoreApplication only, which noWidgetsNeeded checks.
QTEST_GUILESS_MAIN(tst_monitor_core)
#include "tst_monitor_core.moc"
