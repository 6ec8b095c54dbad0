// Nothing lost to a broker that was away: a core polls the simulator, the
// recorder records and publishes, the broker is stopped and started again
// (a real mosquitto), and a subscriber of state and history gets every
// recorded reading exactly once, with the times of the store's rows.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include <sqlite3.h>

#include "history_delivery.h"
#include "monitor_core.h"
#include "mqtt_fixture.h"
#include "recorder.h"
#include "simulated_controller.h"
#include "temp_workdir.h"

namespace {

constexpr qint64 Forever = std::numeric_limits<qint64>::max();

// What the logger sets up around its recorder, to be torn down and built
// again as a restarted logger would.
struct Recording
{
    HistoryStore store;
    MqttPublisher publisher;
    std::unique_ptr<HistoryDelivery> delivery;

    bool start(const QString &db, quint16 port, Recorder &recorder)
    {
        if (!store.open(db))
            return false;
        MqttConfig c;
        c.enabled = true;
        c.host = QStringLiteral("127.0.0.1");
        c.port = port;
        c.clientId = QStringLiteral("tst-delivery");
        c.qos = 1;
        publisher.setReconnectDelays(1, 1);
        delivery = std::make_unique<HistoryDelivery>(&store, &publisher);
        if (!publisher.start(c, 1))
            return false;
        recorder.setStore(&store);
        recorder.setPublisher(&publisher);
        recorder.setDelivery(delivery.get());
        return true;
    }
};

QVector<qint64> timesOf(const QVector<ReceivedMessage> &messages, int *states, int *history)
{
    QVector<qint64> times;
    for (const ReceivedMessage &m : messages) {
        const bool state = m.topic.endsWith("/state");
        if (!state && !m.topic.endsWith("/history"))
            continue;
        ++*(state ? states : history);
        const QString time = QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("time")).toString();
        times.append(QDateTime::fromString(time, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }
    return times;
}

qint64 markOf(HistoryStore &store, int address)
{
    qint64 mark = -1;
    return store.deliveredUpTo(address, &mark) == HistoryStore::Read::Found ? mark : -1;
}

LiveSample sampleAt(qint64 timeMs)
{
    LiveSample s;
    s.timeMs = timeMs;
    s.address = 1;
    s.counts[PvVoltage] = timeMs % 1000;
    return s;
}

// Another program writing to the file: it holds the write lock, and every
// write of the store's connection ends in SQLITE_BUSY until release().
class Writer
{
public:
    explicit Writer(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &db_);
        locked_ = exec("BEGIN IMMEDIATE");
    }
    ~Writer() { sqlite3_close(db_); }
    bool isLocking() const { return locked_; }
    qint64 mark(int address)
    {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(db_, "SELECT time FROM delivery WHERE address=?", -1, &q, nullptr);
        sqlite3_bind_int(q, 1, address);
        const qint64 t = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int64(q, 0) : -1;
        sqlite3_finalize(q);
        return t;
    }
    void release() { exec("COMMIT"); }

private:
    bool exec(const char *sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3 *db_ = nullptr;
    bool locked_ = false;
};

} // namespace

class TstHistoryDelivery : public QObject
{
    Q_OBJECT

private slots:
    void everyReadingOnceThroughAnOutage_data()
    {
        QTest::addColumn<bool>("restartDuringOutage");
        QTest::newRow("broker stopped and started") << false;
        QTest::newRow("logger restarted while the broker is away") << true;
    }

    void everyReadingOnceThroughAnOutage()
    {
        QFETCH(bool, restartDuringOutage);
        TempWorkDir dir;
        TestBroker broker;
        QVERIFY(broker.start());
        const quint16 port = broker.port();
        auto before = std::make_unique<TestSubscriber>();
        QVERIFY(before->connectTo(port, "solar/#"));

        SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
        MonitorCore core;
        core.configPath = dir.path() + QStringLiteral("/config.ini");
        QFile file(core.configPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")).toUtf8());
        file.close();
        core.setPollTiming(5, 1);
        auto recorder = std::make_unique<Recorder>(core);
        auto recording = std::make_unique<Recording>();
        const QString db = dir.path() + QStringLiteral("/history.sqlite");
        QVERIFY(recording->start(db, port, *recorder));
        int taken = 0;
        auto count = [&taken](Recorder &r) {
            QObject::connect(&r, &Recorder::sampleTaken, &r, [&taken] { ++taken; });
        };
        count(*recorder);
        core.connectLink();
        QTRY_VERIFY(core.linkIsUp());
        QTRY_VERIFY_WITH_TIMEOUT(recording->publisher.isConnected() && taken >= 5, 10000);

        broker.stop();
        const int atStop = taken;
        QTRY_VERIFY_WITH_TIMEOUT(taken >= atStop + 10, 10000);
        if (restartDuringOutage) {
            recorder.reset();
            recording.reset();   // the store commits, the mark stays in the file
            recorder = std::make_unique<Recorder>(core);
            recording = std::make_unique<Recording>();
            QVERIFY(recording->start(db, port, *recorder));
            count(*recorder);
            const int atRestart = taken;
            QTRY_VERIFY_WITH_TIMEOUT(taken >= atRestart + 10, 10000);
        }
        QVERIFY(!recording->publisher.isConnected());

        QVERIFY(broker.start(port));
        TestSubscriber after;
        QVERIFY(after.connectTo(port, "solar/#"));
        QTRY_VERIFY_WITH_TIMEOUT(recording->publisher.isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(recording->delivery->historySent() > 0 && !recording->delivery->catchingUp(), 10000);
        const int atCatchUp = taken;
        QTRY_VERIFY_WITH_TIMEOUT(taken >= atCatchUp + 3, 10000);   // live states flow again

        core.disconnectLink();
        QVERIFY(recording->store.flush());
        const QVector<LiveSample> rows = recording->store.readRange(0, Forever, 1);
        QVERIFY(rows.size() >= 18);
        // Every acknowledgement is in: the mark reaches the newest row.
        QTRY_COMPARE_WITH_TIMEOUT(markOf(recording->store, 1), rows.last().timeMs, 5000);

        int states = 0, history = 0;
        QVector<qint64> got = timesOf(before->messages(), &states, &history);
        got += timesOf(after.messages(), &states, &history);
        std::sort(got.begin(), got.end());
        QVector<qint64> recorded;
        for (const LiveSample &s : rows)
            recorded.append(s.timeMs);
        QCOMPARE(std::unique(got.begin(), got.end()) - got.begin(), qint64(got.size()));   // none twice
        QCOMPARE(got.size(), recorded.size());   // none missing
        QCOMPARE(got, recorded);
        QVERIFY2(history >= 10, qPrintable(QString::number(history)));
        QVERIFY(states >= 3);
    }

    // A store that cannot say where delivery stood is not one that never
    // delivered, and a mark it cannot write stays where it was: the mark
    // never jumps over the backlog, which goes out once the file answers.
    void troubledStoreKeepsTheMark_data()
    {
        QTest::addColumn<bool>("markUnreadable");
        QTest::newRow("SQLITE_BUSY: another writer holds the file") << false;
        QTest::newRow("the mark cannot be read") << true;
    }

    void troubledStoreKeepsTheMark()
    {
        QFETCH(bool, markUnreadable);
        TempWorkDir dir;
        TestBroker broker;
        QVERIFY(broker.start());
        TestSubscriber subscriber;
        QVERIFY(subscriber.connectTo(broker.port(), "solar/+/history"));

        const QString db = dir.path() + QStringLiteral("/history.sqlite");
        HistoryStore store;
        QVERIFY(store.open(db));
        QVERIFY(store.execute(QStringLiteral("PRAGMA busy_timeout=20")));
        store.setBatchLimits(1, 1000);
        // An earlier run delivered up to oldMark and recorded 30 more.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 oldMark = now - 60000;
        QVERIFY(store.setDeliveredUpTo(1, oldMark));
        QVector<qint64> backlog;
        for (int i = 1; i <= 30; ++i) {
            backlog.append(oldMark + i * 100);
            store.append(sampleAt(backlog.last()));
        }
        QVERIFY(store.flush());

        std::unique_ptr<Writer> writer;
        qint64 mark = -1;
        if (markUnreadable) {
            QVERIFY(store.execute(QStringLiteral("ALTER TABLE delivery RENAME TO delivery_away")));
            QCOMPARE(store.deliveredUpTo(1, &mark), HistoryStore::Read::Failed);
        } else {
            writer = std::make_unique<Writer>(db);
            QVERIFY(writer->isLocking());
        }
        QVERIFY(!store.setDeliveredUpTo(1, oldMark + 1));

        MqttConfig c;
        c.enabled = true;
        c.host = QStringLiteral("127.0.0.1");
        c.port = broker.port();
        c.clientId = QStringLiteral("tst-troubled-store");
        c.qos = 1;
        MqttPublisher publisher;
        HistoryDelivery delivery(&store, &publisher);
        QVERIFY(publisher.start(c, 1));
        QTRY_VERIFY_WITH_TIMEOUT(publisher.isConnected(), 10000);
        auto take = [&](qint64 t) {
            const LiveSample s = sampleAt(t);
            store.append(s);
            delivery.sampleTaken(s, publisher.publishSample(s));
        };
        qint64 t = now;
        for (int i = 0; i < 6; ++i, t += 100) {
            take(t);
            QTest::qWait(50);
        }
        QTest::qWait(600);   // acknowledgements in, the mark timer run
        if (markUnreadable) {
            QCOMPARE(store.queryInteger(QStringLiteral("SELECT time FROM delivery_away WHERE address=1")), oldMark);
            QVERIFY(subscriber.messages().isEmpty());   // no walk from an unknown mark
            QVERIFY(store.execute(QStringLiteral("ALTER TABLE delivery_away RENAME TO delivery")));
        } else {
            QCOMPARE(writer->mark(1), oldMark);
            writer->release();
        }

        take(t);
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.messages().size() >= backlog.size() + 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!delivery.catchingUp(), 10000);
        int states = 0, history = 0;
        const QVector<qint64> sent = timesOf(subscriber.messages(), &states, &history);
        // The backlog in order, then the first live reading (held back as the
        // device's name settled), each once.
        QCOMPARE(sent, backlog + QVector<qint64>{now});
        QTRY_COMPARE_WITH_TIMEOUT(markOf(store, 1), t, 5000);
    }
};

QTEST_GUILESS_MAIN(TstHistoryDelivery)
#include "tst_history_delivery.moc"
