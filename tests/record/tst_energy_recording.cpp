// Energy counted from what a simulated controller answers, recorded through
// the core and the recorder into a real file: constant power for a known time,
// a silence longer than the gap, a restart of the program, a link lost, and
// an incredible reading, each counting exactly what it should.
#include <QFile>
#include <QTest>

#include "day_energy.h"
#include "history_store.h"
#include "monitor_core.h"
#include "recorder.h"
#include "simulated_controller.h"
#include "simulated_device.h"
#include "temp_workdir.h"

namespace {

// What the readings of a run should add up to, worked out from their times.
struct Expected
{
    double generatedWh = 0;
    double coverageS = 0;
};

class Rig
{
public:
    Rig(ProtocolKind protocol, const QString &configProtocol, const QString &dirPath)
        : sim(protocol, ControllerMppt), path(dirPath + QStringLiteral("/history.sqlite"))
    {
        core.configPath = dirPath + QStringLiteral("/config.ini");
        QFile file(core.configPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(tcpConfigText(sim.listenTcp(), configProtocol, QStringLiteral("MPPT")).toUtf8());
        QObject::connect(&recorder, &Recorder::sampleTaken, &recorder,
                         [this](const LiveSample &s) { taken.append(s); });
        core.refreshTimer.stop();
    }

    bool start(qint64 maxGapMs)
    {
        rules.maxGapMs = maxGapMs;
        if (!openStore())
            return false;
        core.connectLink();
        return QTest::qWaitFor([this] { return core.linkIsUp(); }, 5000);
    }
    bool openStore()
    {
        store = std::make_unique<HistoryStore>();
        store->setEnergyRules(rules);
        store->setBatchLimits(7, 60000);
        const bool ok = store->open(path);
        recorder.setStore(store.get());
        return ok;
    }
    // Polls until n more readings are taken, waiting pauseMs before each.
    bool read(int n, int pauseMs)
    {
        for (int i = 0; i < n; ++i) {
            QTest::qWait(pauseMs);
            const int before = taken.size();
            for (int step = 0; step < 40 && taken.size() == before; ++step) {
                core.refereshDisplayRef();
                core.refreshTimer.stop();
            }
            if (taken.size() == before)
                return false;
        }
        return true;
    }
    // The intervals between readings from and to - 1, which must each be
    // shorter than the gap, at the power of their readings.
    bool count(int from, int to, Expected &e) const
    {
        for (int i = from + 1; i < to; ++i) {
            const qint64 ms = taken[i].timeMs - taken[i - 1].timeMs;
            if (ms > rules.maxGapMs)
                return false;
            e.coverageS += ms / 1000.0;
            e.generatedWh += (taken[i].value(PvPower) + taken[i - 1].value(PvPower)) / 2 * ms / 3600000.0;
        }
        return true;
    }
    EnergyPeriod today()
    {
        store->flush();
        const QVector<EnergyPeriod> days =
            DayEnergy::read(*store, EnergyGrouping::Day, QDate::currentDate().addDays(-1), QDate::currentDate(), 1);
        EnergyPeriod sum;   // a run across midnight spans two days
        for (const EnergyPeriod &d : days) {
            sum.generatedWh += d.generatedWh;
            sum.consumedWh += d.consumedWh;
            sum.coverageS += d.coverageS;
        }
        return sum;
    }

    SimulatedController sim;
    QString path;
    MonitorCore core;
    Recorder recorder{core};
    EnergyRules rules;
    std::unique_ptr<HistoryStore> store;
    QVector<LiveSample> taken;
};

void compare(const EnergyPeriod &got, const Expected &e)
{
    QVERIFY(e.coverageS > 0);
    QVERIFY2(qAbs(got.coverageS - e.coverageS) < 0.002,
             qPrintable(QStringLiteral("%1 s, expected %2").arg(got.coverageS).arg(e.coverageS)));
    QVERIFY2(qAbs(got.generatedWh - e.generatedWh) <= e.generatedWh * 1e-6,
             qPrintable(QStringLiteral("%1 Wh, expected %2").arg(got.generatedWh).arg(e.generatedWh)));
}

} // namespace

class tst_energy_recording : public QObject
{
    Q_OBJECT

private slots:
    void constantPower_data();
    void constantPower();
    void gapRestartAndLinkLoss();
    void incredibleSpike();
};

void tst_energy_recording::constantPower_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("configProtocol");
    QTest::newRow("Modbus TCP") << int(ProtocolModbusTcp) << QStringLiteral("TCP Modbus");
    QTest::newRow("Define") << int(ProtocolDefine) << QStringLiteral("Define");
}

void tst_energy_recording::constantPower()
{
    QFETCH(int, protocol);
    QFETCH(QString, configProtocol);
    TempWorkDir dir;
    Rig rig(ProtocolKind(protocol), configProtocol, dir.path());
    SimulatedDevice *device = rig.sim.device(1);
    // 3000 W: 30 V at 100 A (Define's power is their product), and register 3 for Modbus.
    device->setReg(SimReg::PvVoltage, 3000);
    device->setReg(SimReg::PvCurrent, 10000);
    device->setReg(SimReg::PvPower, 30000);
    QVERIFY(rig.start(EnergyRules::DefaultMaxGapMs));
    QVERIFY(rig.read(12, 100));
    QCOMPARE(rig.taken.first().value(PvPower), 3000.0);
    const double seconds = (rig.taken.last().timeMs - rig.taken.first().timeMs) / 1000.0;
    QVERIFY(seconds > 1);
    const EnergyPeriod got = rig.today();
    // P x t within 1 %.
    QVERIFY2(qAbs(got.generatedWh - 3000 * seconds / 3600) <= 0.01 * 3000 * seconds / 3600,
             qPrintable(QString::number(got.generatedWh)));
    QCOMPARE(got.coverageS, seconds);
}

void tst_energy_recording::gapRestartAndLinkLoss()
{
    TempWorkDir dir;
    Rig rig(ProtocolModbusTcp, QStringLiteral("TCP Modbus"), dir.path());
    rig.sim.device(1)->setReg(SimReg::PvPower, 4500);   // 450 W
    // A reading takes the core some 700 ms here.
    QVERIFY(rig.start(2500));
    Expected e;
    QVERIFY(rig.read(5, 0));
    // A silence longer than the gap: nothing counted across it.
    QVERIFY(rig.read(1, 3000));
    QVERIFY(rig.taken[5].timeMs - rig.taken[4].timeMs > 2500);
    QVERIFY(rig.read(4, 0));
    QVERIFY(rig.count(0, 5, e));
    QVERIFY(rig.count(5, 10, e));
    const double counted = rig.today().generatedWh;

    // The program stops and starts again: what was counted stays, the
    // downtime (here shorter than the gap) counts nothing.
    rig.recorder.setStore(nullptr);
    rig.store.reset();
    QVERIFY(rig.openStore());
    QCOMPARE(rig.today().generatedWh, counted);
    QVERIFY(rig.read(4, 0));
    QVERIFY(rig.count(10, 14, e));

    // The link lost and back within the gap: its silence counts nothing either.
    rig.core.disconnectLink();
    QTRY_VERIFY(!rig.core.linkIsUp());
    rig.core.connectLink();
    QTRY_VERIFY(rig.core.linkIsUp());
    rig.core.refreshTimer.stop();
    QVERIFY(rig.read(4, 0));
    QVERIFY(rig.count(14, 18, e));
    QCOMPARE(rig.taken.size(), 18);
    compare(rig.today(), e);
}

// Over Define the power is volts times amps: 200 V at 150 A reads 30 kW.
void tst_energy_recording::incredibleSpike()
{
    TempWorkDir dir;
    Rig rig(ProtocolDefine, QStringLiteral("Define"), dir.path());
    SimulatedDevice *device = rig.sim.device(1);
    device->setReg(SimReg::PvVoltage, 2000);
    device->setReg(SimReg::PvCurrent, 1500);   // 300 W
    QVERIFY(rig.start(EnergyRules::DefaultMaxGapMs));
    QVERIFY(rig.read(4, 50));
    device->setReg(SimReg::PvVoltage, 20000);
    device->setReg(SimReg::PvCurrent, 15000);
    QVERIFY(rig.read(1, 50));
    QCOMPARE(rig.taken.last().value(PvPower), 30000.0);
    device->setReg(SimReg::PvVoltage, 2000);
    device->setReg(SimReg::PvCurrent, 1500);
    QVERIFY(rig.read(4, 50));
    // The spike is passed over: 300 W from the first reading to the last.
    Expected e;
    e.coverageS = (rig.taken.last().timeMs - rig.taken.first().timeMs) / 1000.0;
    e.generatedWh = 300 * e.coverageS / 3600;
    compare(rig.today(), e);
}

QTEST_GUILESS_MAIN(tst_energy_recording)
#include "tst_energy_recording.moc"
