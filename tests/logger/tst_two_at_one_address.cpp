// A second controller left at the factory address: every answer of the
// device at address 1 is followed 10 ms later by another complete answer,
// same address (and transaction id), values of its own. The logger, with
// and without [bus], over Modbus TCP and RTU, must never print or store a
// value of the second one, must say in words that two devices seem to
// answer at that address once per spell, and must read on as soon as the
// second one is gone.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

#include "history_store.h"
#include "logger_process.h"
#include "simulated_controller.h"
#include "temp_workdir.h"

namespace {

constexpr quint16 OwnBattery = 1201;   // the twin answers 5.00 V more
constexpr int BehindMs = 10;
const QByteArray Words = "two devices seem to answer at address 1";

QList<QJsonObject> objectsIn(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    QList<QJsonObject> out;
    for (const QByteArray &line : qAsConst(lines))
        out.append(QJsonDocument::fromJson(line).object());
    return out;
}

int samplesIn(const QByteArray &text)
{
    int n = 0;
    for (const QJsonObject &o : objectsIn(text))
        n += o.contains(QLatin1String("batteryVoltage"));
    return n;
}

} // namespace

class tst_two_at_one_address : public QObject
{
    Q_OBJECT

private slots:
    void secondAnswerIsNeverTaken_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("bus");
        QTest::newRow("Modbus TCP") << int(ProtocolModbusTcp) << false;
        QTest::newRow("Modbus TCP, [bus]") << int(ProtocolModbusTcp) << true;
        QTest::newRow("Modbus RTU") << int(ProtocolModbusRtu) << false;
        QTest::newRow("Modbus RTU, [bus]") << int(ProtocolModbusRtu) << true;
    }

    void secondAnswerIsNeverTaken()
    {
        QFETCH(int, protocol);
        QFETCH(bool, bus);
        SimulatedController sim(ProtocolKind(protocol), ControllerMppt);
        sim.device(1)->setReg(SimReg::BatteryVoltage, OwnBattery);
        SimDeviceFaults twin;
        twin.answersBehindMs = BehindMs;
        sim.setDeviceFaults(1, twin);
        QCOMPARE(sim.twin(1)->reg(SimReg::BatteryVoltage), quint16(OwnBattery + 500));

        TempWorkDir dir;
        const bool rtu = protocol == ProtocolModbusRtu;
        QString config = rtu ? serialConfigText(sim.openPty(), 9600, 1, configProtocol(ProtocolKind(protocol)),
                                                QStringLiteral("MPPT"))
                             : tcpConfigText(sim.listenTcp(), configProtocol(ProtocolKind(protocol)),
                                             QStringLiteral("MPPT"));
        if (bus)
            config += QStringLiteral("[bus]\naddresses=1\n");
        dir.writeConfig(config);
        const QString db = dir.path() + QStringLiteral("/history.sqlite");
        LoggerProcess run({QStringLiteral("--db"), db});

        // Two devices answer: the words, once, and not one reading.
        QVERIFY2(QTest::qWaitFor([&] { return run.err().contains(Words); }, 20000), run.err().constData());
        QTest::qWait(3000);
        QCOMPARE(run.err().count(Words), 1);
        QCOMPARE(samplesIn(run.out()), 0);

        // The second one is gone: readings go on, the device's own.
        sim.setDeviceFaults(1, SimDeviceFaults());
        QVERIFY2(QTest::qWaitFor([&] { return samplesIn(run.out()) >= 2; }, 20000), run.err().constData());
        QTest::qWait(2000);

        // Back again: a new spell, said once more.
        sim.setDeviceFaults(1, twin);
        QVERIFY(QTest::qWaitFor([&] { return run.err().count(Words) == 2; }, 20000));
        QTest::qWait(2000);
        QCOMPARE(run.err().count(Words), 2);
        QVERIFY(run.stop());

        for (const QJsonObject &o : objectsIn(run.out())) {
            if (o.contains(QLatin1String("batteryVoltage")))
                QCOMPARE(o.value(QLatin1String("batteryVoltage")).toDouble(), OwnBattery / 100.0);
            const QJsonObject identity = o.value(QLatin1String("identity")).toObject();
            QVERIFY(!identity.value(QLatin1String("deviceModel")).toString().contains(QLatin1String("TWIN")));
            QVERIFY(!identity.value(QLatin1String("serialNumber")).toString().contains(QLatin1String("TWIN")));
        }
        HistoryStore store;
        QVERIFY(store.open(db));
        const QVector<LiveSample> rows = store.readRange(0, std::numeric_limits<qint64>::max(), 1);
        QVERIFY(!rows.isEmpty());
        for (const LiveSample &row : rows)
            QCOMPARE(row.counts[BatteryVoltage], qint64(OwnBattery));
        QVERIFY(!store.identityAt(1).model.contains(QLatin1String("TWIN")));
        QVERIFY(!store.identityAt(1).serialNumber.contains(QLatin1String("TWIN")));
    }
};

QTEST_GUILESS_MAIN(tst_two_at_one_address)
#include "tst_two_at_one_address.moc"
