// The line's queue under load: five controllers on one simulated wire with
// line timing, polled as fast as the line allows, while load commands for
// two of them arrive every 200 ms for a minute, as Home Assistant sends
// them. Every command must be carried out once, by its own device, and
// answered; every reading stored under its own address; and the others'
// cycle may slow by no more than the commands' own line time.
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "bus_line.h"
#include "event_wait.h"
#include "history_store.h"
#include "recorder.h"
#include "simulated_controller.h"

namespace {

constexpr int Devices = 5;
constexpr int Baud = 38400;
constexpr int TurnaroundMs = 3;
const int Commanded[] = {2, 4};
constexpr quint16 ControlWordRegister = 54;
constexpr quint16 LoadOffBit = 0x0008;

// Battery voltage of address a in the simulator: 12.00 V + a/100.
quint16 batteryOf(int a)
{
    return quint16(1200 + a);
}

struct Rig
{
    Rig() : sim(ProtocolModbusRtu, ControllerMppt)
    {
        sim.removeDevice(1);
        for (int a = 1; a <= Devices; ++a)
            sim.addDevice(quint8(a))->setReg(SimReg::BatteryVoltage, batteryOf(a));
        SimLineTiming timing;
        timing.on = true;
        timing.baud = Baud;
        timing.turnaroundUs = TurnaroundMs * 1000;
        sim.setLineTiming(timing);
        link.mode = QStringLiteral("Serial");
        link.protocol = QStringLiteral("Modbus");
        link.controller = QStringLiteral("MPPT");
        link.serialPort = sim.openPty();
        link.baud = Baud;
        link.addressSetting = 1;

        store.open(dir.filePath(QStringLiteral("history.db")));
        line.setCycleInterval(BusLine::LinePace);
        clock.start();
        for (int a = 1; a <= Devices; ++a) {
            MonitorCore *core = line.addDevice(a);
            recorders.push_back(std::make_unique<Recorder>(*core));
            recorders.back()->setStore(&store);
            QObject::connect(recorders.back().get(), &Recorder::sampleTaken, recorders.back().get(),
                             [this, a](const LiveSample &) { readingsAt[a].append(clock.elapsed()); });
        }
    }

    // Frames on the wire: a request may go only once the answer before it
    // (or its timeout) is over, so at most one is ever unanswered.
    void watchWire()
    {
        QObject::connect(&sim, &SimulatedController::requestReceived, &sim, [this](const QByteArray &f) {
            mostOpen = qMax(mostOpen, ++open);
            if (f.size() >= 2 && (quint8(f.at(1)) == 0x06 || quint8(f.at(1)) == 0x10))
                ++writesTo[quint8(f.at(0))];
        });
        QObject::connect(&sim, &SimulatedController::replySent, &sim, [this](const QByteArray &) {
            --open;
        });
    }

    // Mean time between two readings of address a within [from, to) ms.
    double period(int a, qint64 from, qint64 to) const
    {
        QList<qint64> at;
        for (qint64 t : readingsAt.value(a))
            if (t >= from && t < to)
                at.append(t);
        return at.size() < 3 ? -1 : double(at.last() - at.first()) / (at.size() - 1);
    }

    qint64 byteNs() const { return 10000000000LL / Baud; }

    QTemporaryDir dir;
    SimulatedController sim;
    LinkConfig link;
    HistoryStore store;
    BusLine line;
    std::vector<std::unique_ptr<Recorder>> recorders;
    QElapsedTimer clock;
    QMap<int, QList<qint64>> readingsAt;
    QMap<int, int> writesTo;
    int open = 0;
    int mostOpen = 0;
};

} // namespace

class tst_line_queue : public QObject
{
    Q_OBJECT

private slots:
    void commandsWhilePolling();
    void commandsFinishOnceWhenTheLineGoes();
};

void tst_line_queue::commandsWhilePolling()
{
    const int commandPhaseMs = qEnvironmentVariableIntValue("SOLAR_LINE_QUEUE_MS") > 0
                                   ? qEnvironmentVariableIntValue("SOLAR_LINE_QUEUE_MS")
                                   : 60000;
    Rig rig;
    rig.watchWire();
    rig.line.connectLink(rig.link);
    QVERIFY(processEventsUntil([&] { return rig.line.linkIsUp(); }, 5000));

    // Polling alone first: every device's own cycle.
    QVERIFY(processEventsUntil([&] {
        for (int a = 1; a <= Devices; ++a)
            if (rig.readingsAt.value(a).size() < 2)
                return false;
        return true;
    }, 20000));
    const qint64 baseFrom = rig.clock.elapsed();
    processEventsUntil([] { return false; }, 8000);
    const qint64 baseTo = rig.clock.elapsed();

    // Then the commands: both commanded devices every 200 ms, on and off.
    std::vector<std::shared_ptr<LineReply>> replies;
    QMap<int, bool> lastAsked;
    QMap<int, int> asked;
    int round = 0;
    QTimer ha;
    QObject::connect(&ha, &QTimer::timeout, &ha, [&] {
        const bool on = (round++ % 2) == 0;
        for (int a : Commanded) {
            replies.push_back(rig.line.submit(a, [on](MonitorCore &core) { core.sendLoadState(on); }));
            lastAsked[a] = on;
            ++asked[a];
        }
    });
    const qint64 cmdFrom = rig.clock.elapsed();
    ha.start(200);
    processEventsUntil([] { return false; }, commandPhaseMs);
    ha.stop();
    QVERIFY(processEventsUntil([&] {
        for (const auto &r : replies)
            if (!r->isFinished())
                return false;
        return true;
    }, 5000));
    const qint64 cmdTo = rig.clock.elapsed();

    // Every command answered "done", carried out once by its own device.
    int answered = 0;
    for (const auto &r : replies) {
        if (r->outcome() == LineOutcome::Answered)
            ++answered;
        else
            qWarning("command: %s", qPrintable(r->reason()));
    }
    QCOMPARE(answered, int(replies.size()));
    QVERIFY(replies.size() >= size_t(commandPhaseMs / 200));
    for (int a = 1; a <= Devices; ++a)
        QCOMPARE(rig.writesTo.value(a), asked.value(a));
    for (int a : Commanded) {
        const quint16 word = rig.sim.device(quint8(a))->reg(ControlWordRegister);
        QCOMPARE(bool(word & LoadOffBit), !lastAsked[a]);
    }
    QCOMPARE(rig.mostOpen, 1);

    // Every reading under its own address, with that address's value.
    rig.store.flush();
    for (int a = 1; a <= Devices; ++a) {
        int readings = 0;
        bool own = true;
        rig.store.forEachValueInRange(0, QDateTime::currentMSecsSinceEpoch() + 1000, a,
                                      {LiveValue::BatteryVoltage}, [&](const LiveSample &s) {
                                          ++readings;
                                          own &= qRound(s.value(LiveValue::BatteryVoltage) * 100) == batteryOf(a);
                                          return true;
                                      });
        QVERIFY2(readings > 10, qPrintable(QStringLiteral("address %1: %2 readings").arg(a).arg(readings)));
        QVERIFY2(own, qPrintable(QStringLiteral("address %1 holds another's value").arg(a)));
    }

    // A command is a write of one register: 8 bytes out, 8 back, the
    // turnaround and the 3.5-character silence before each frame.
    const double commandMs = (16 * rig.byteNs() + 7 * rig.byteNs() / 2 * 2) / 1e6 + TurnaroundMs;
    const double commandsPerMs = double(replies.size()) / double(cmdTo - cmdFrom);
    for (int a = 1; a <= Devices; ++a) {
        bool commanded = false;
        for (int c : Commanded)
            commanded |= c == a;
        if (commanded)
            continue;
        const double before = rig.period(a, baseFrom, baseTo);
        const double during = rig.period(a, cmdFrom, cmdTo);
        QVERIFY(before > 0 && during > 0);
        // The commands during one new cycle, each at its line time: the
        // most the cycle may grow by (a fifth more, for a busy machine).
        const double allowed = before + during * commandsPerMs * commandMs;
        qInfo("address %d: cycle %.1f ms alone, %.1f ms with commands (at most %.1f by line time)", a,
              before, during, allowed);
        QVERIFY2(during <= allowed * 1.2 + 5,
                 qPrintable(QStringLiteral("%1 ms > %2 ms").arg(during).arg(allowed)));
    }
}

// A command waiting behind the request on the line when the line goes
// down ends as link down, once; one submitted to an address the line does
// not poll ends at once.
void tst_line_queue::commandsFinishOnceWhenTheLineGoes()
{
    Rig rig;
    rig.line.connectLink(rig.link);
    QVERIFY(processEventsUntil([&] { return rig.line.linkIsUp(); }, 5000));
    const auto absent = rig.line.submit(9, [](MonitorCore &core) { core.sendLoadState(true); });
    QVERIFY(absent->isFinished());
    QCOMPARE(absent->outcome(), LineOutcome::NotOnLine);

    QVERIFY(processEventsUntil([&] { return rig.readingsAt.value(1).size() >= 1; }, 20000));
    int finishedCount = 0;
    std::vector<std::shared_ptr<LineReply>> replies;
    for (int i = 0; i < 3; ++i) {
        replies.push_back(rig.line.submit(3, [](MonitorCore &core) { core.sendLoadState(false); }));
        QObject::connect(replies.back().get(), &LineReply::finished, [&] { ++finishedCount; });
    }
    QTimer::singleShot(0, [&] { rig.line.disconnectLink(); });
    QVERIFY(processEventsUntil([&] { return finishedCount == 3; }, 5000));
    for (const auto &r : replies)
        QVERIFY(r->outcome() == LineOutcome::LinkDown || r->outcome() == LineOutcome::Answered);
    QCOMPARE(replies.back()->outcome(), LineOutcome::LinkDown);
    processEventsUntil([] { return false; }, 100);
    QCOMPARE(finishedCount, 3);
}

QTEST_GUILESS_MAIN(tst_line_queue)
#include "tst_line_queue.moc"
