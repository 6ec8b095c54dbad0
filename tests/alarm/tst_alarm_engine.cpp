// The alarm states on simulated time: readings carry their own times, the
// silence clock is the test's, so ten minutes take no time at all.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "alarm_engine.h"
#include "code_tables.h"
#include "history_store.h"

// Qt Test runs each private slot as a test case, and hovering_data supplies the rows for hovering.
class TstAlarmEngine : public QObject
{
    Q_OBJECT

private slots:
    void fallAndRecover();
    void hovering_data();
    void hovering();
    void lampsAndLoadSwitch();
    void silentDevice();
    void remindersWhileRaised();
    void twentyFourVoltSystem();
    void restartAnnouncesNothingAgain();
    void clearedWhileDownIsAnnounced();
};

namespace {

// Times are in milliseconds, so each step of Second is one reading a second.
constexpr qint64 T0 = 1765600000000;   // readings start here
constexpr qint64 Second = 1000;

// A value rule on battery voltage: it raises below `below`, clears at `clear`, and waits
// forSeconds before raising.
AlarmRule batteryRule(double below, double clear, int forSeconds)
{
    AlarmRule r;
    r.name = QStringLiteral("battery_low");
    r.kind = AlarmRule::Value;
    r.value = BatteryVoltage;
    r.below = true;
    r.threshold = below;
    r.clear = clear;
    r.forSeconds = forSeconds;
    return r;
}

LiveSample reading(qint64 timeMs, double batteryVolts, quint32 status = 0, int address = 1)
{
    LiveSample s;
    s.timeMs = timeMs;
    s.address = address;
    // The voltage is stored as hundredths, so 11.534 V becomes 1153.
    s.counts[BatteryVoltage] = qRound64(batteryVolts * 100);
    s.statusWord = status;
    return s;
}

// Every notice the engine gives, in order.
struct Notices
{
    explicit Notices(AlarmEngine &engine)
    {
        // The lambda has no context object, so it runs inside the emitting call, and the events
        // are there as soon as takeSample or check returns.
        QObject::connect(&engine, &AlarmEngine::alarm, [this](const AlarmEvent &e) { events.append(e); });
    }
    int count(AlarmEvent::Kind kind) const
    {
        return int(std::count_if(events.cbegin(), events.cend(), [kind](const AlarmEvent &e) { return e.kind == kind; }));
    }
    QVector<AlarmEvent> events;
};

} // namespace

// 12.6 V, down to 11.0 V over five minutes, three minutes there, back up to
// 12.6 V: one raise a minute after it went under 11.8, one clear a minute
// after it reached 12.2, each with the value of its moment.
void TstAlarmEngine::fallAndRecover()
{
    AlarmEngine engine({batteryRule(11.8, 12.2, 60)});
    Notices n(engine);
    engine.addDevice(1);
    qint64 t = T0;
    QVector<double> volts;
    // This gives 60 s at 12.6 V, then 301 readings falling by 1.6/300 V a second to 11.0 V, then
    // 180 s at 11.0 V, the same rise, and 180 s at 12.6 V.
    for (int i = 0; i < 60; ++i)
        volts.append(12.6);
    for (int i = 0; i <= 300; ++i)
        volts.append(12.6 - 1.6 * i / 300);
    for (int i = 0; i < 180; ++i)
        volts.append(11.0);
    for (int i = 0; i <= 300; ++i)
        volts.append(11.0 + 1.6 * i / 300);
    for (int i = 0; i < 180; ++i)
        volts.append(12.6);
    qint64 firstUnder = -1, firstCleared = -1;
    for (double v : volts) {
        // The value is rounded to hundredths as reading() stores it, so the expected moments match
        // what the engine sees.
        const double shown = qRound64(v * 100) / 100.0;
        if (firstUnder < 0 && shown < 11.8)
            firstUnder = t;
        // 12.2 V comes back about 555 s after the first reading under 11.8 V (150 s more falling,
        // 180 s flat, 225 s rising), so the 400 s bound only lets the rising side count.
        if (firstUnder >= 0 && firstCleared < 0 && t > firstUnder + 400 * Second && shown >= 12.2)
            firstCleared = t;
        engine.takeSample(reading(t, v));
        t += Second;
    }
    QCOMPARE(n.events.size(), 2);
    const AlarmEvent &raise = n.events[0];
    QCOMPARE(raise.kind, AlarmEvent::Raised);
    // The raise carries the reading's own time, exactly the 60 s hold after going under.
    QCOMPARE(raise.timeMs, firstUnder + 60 * Second);
    // Another 60 s down the slope puts the value near 11.48 V.
    QVERIFY(raise.value < 11.8 && raise.value > 11.4);
    QCOMPARE(raise.valueKey, QStringLiteral("batteryVoltage"));
    const AlarmEvent &clear = n.events[1];
    QCOMPARE(clear.kind, AlarmEvent::Cleared);
    QCOMPARE(clear.timeMs, firstCleared + 60 * Second);
    QCOMPARE(clear.raisedMs, raise.timeMs);
    QVERIFY(clear.value >= 12.2);
    QVERIFY(engine.active().isEmpty());

    // What goes out: the JSON event and the terminal line.
    const QJsonObject json = QJsonDocument::fromJson(alarmEventJson(raise)).object();
    QCOMPARE(json.value(QStringLiteral("alarm")).toString(), QStringLiteral("battery_low"));
    QCOMPARE(json.value(QStringLiteral("state")).toString(), QStringLiteral("raised"));
    QCOMPARE(json.value(QStringLiteral("address")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("value")).toDouble(), raise.value);
    // The JSON time is ISO text with milliseconds, so it converts back to the exact timeMs.
    QCOMPARE(QDateTime::fromString(json.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                 .toMSecsSinceEpoch(),
             raise.timeMs);
    QCOMPARE(alarmEventText(raise),
             QStringLiteral("alarm battery_low raised at address 1: batteryVoltage %1").arg(raise.value, 0, 'f', 2));
}

void TstAlarmEngine::hovering_data()
{
    QTest::addColumn<double>("clear");
    QTest::addColumn<int>("forSeconds");
    QTest::addColumn<int>("raises");   // -1: zero or one, as the noise falls

    // With no hold, the first dip raises at once, and the noise's highest 11.9 V never reaches
    // 12.2 V, so exactly one raise stays until the return to 12.6 V.
    QTest::newRow("hysteresis") << 12.2 << 0 << 1;
    // Whether 60 readings in a row stay under 11.8 V depends on the noise, so only at most one
    // raise is required.
    QTest::newRow("held for a minute") << 11.8 << 60 << -1;
    QTest::newRow("both") << 12.2 << 60 << -1;
}

// 11.8 V ± 0.1 V for ten minutes, a reading a second, then back to 12.6 V.
void TstAlarmEngine::hovering()
{
    QFETCH(double, clear);
    QFETCH(int, forSeconds);
    QFETCH(int, raises);
    AlarmEngine engine({batteryRule(11.8, clear, forSeconds)});
    Notices n(engine);
    engine.addDevice(1);
    // The fixed seed makes the noise the same each run; bounded(21) gives 0 to 20, so offsets run
    // from -0.10 V to +0.10 V in 0.01 V steps.
    QRandomGenerator noise(33);
    qint64 t = T0;
    engine.takeSample(reading(t, 12.6));
    for (int i = 0; i < 600; ++i) {
        t += Second;
        engine.takeSample(reading(t, 11.8 + (noise.bounded(21) - 10) / 100.0));
    }
    // Two minutes at 12.6 V must clear whatever was raised, which the matching Cleared count
    // checks.
    for (int i = 0; i < 120; ++i) {
        t += Second;
        engine.takeSample(reading(t, 12.6));
    }
    const int raised = n.count(AlarmEvent::Raised);
    QVERIFY2(raised <= 1, qPrintable(QString::number(raised)));
    if (raises >= 0)
        QCOMPARE(raised, raises);
    QCOMPARE(n.count(AlarmEvent::Cleared), raised);
    QVERIFY(engine.active().isEmpty());
}

void TstAlarmEngine::lampsAndLoadSwitch()
{
    const QVector<AlarmRule> defaults = defaultAlarmRules();
    AlarmEngine engine({defaults[1]});
    Notices n(engine);
    engine.addDevice(1);
    // The load-off bit alone raises nothing.
    engine.takeSample(reading(T0, 12.6, StatusBits::LoadOff));   // the load switched off is no fault
    QVERIFY(n.events.isEmpty());
    // Two lamp bits at once give one raise whose lamps name both.
    engine.takeSample(reading(T0 + Second, 12.6, 0x002 | 0x020));
    // While one bit is still set the alarm stays raised with no new notice; it clears on the
    // reading at T0 + 3 s, with no hold.
    engine.takeSample(reading(T0 + 2 * Second, 12.6, 0x002));     // one of them still lit
    engine.takeSample(reading(T0 + 3 * Second, 12.6, 0));
    QCOMPARE(n.events.size(), 2);
    QCOMPARE(n.events[0].lamps, QStringLiteral("overLoad,internalOverHeat"));
    QCOMPARE(alarmEventText(n.events[0]), QStringLiteral("alarm fault raised at address 1: lamp overLoad,internalOverHeat"));
    QCOMPARE(n.events[1].kind, AlarmEvent::Cleared);
    QCOMPARE(n.events[1].timeMs, T0 + 3 * Second);
}

// No answer for the set time raises it once, on the clock; the next answer clears it.
void TstAlarmEngine::silentDevice()
{
    // onlyTwo watches only device 2, which is never added, so the single notice shows that
    // per-device lists are kept.
    AlarmRule silent = defaultAlarmRules()[2];
    AlarmRule onlyTwo = silent;
    onlyTwo.name = QStringLiteral("two_silent");
    onlyTwo.devices = {2};
    AlarmEngine engine({silent, onlyTwo});
    qint64 now = T0;
    engine.setClock([&now] { return now; });
    Notices n(engine);
    engine.addDevice(1);
    engine.takeSample(reading(T0 + 10 * Second, 12.6));
    // The last answer was at T0 + 10 s: 299 s of silence raises nothing, while 300 s raises, as
    // the value 300.0 shows.
    now = T0 + 309 * Second;
    engine.check();
    QVERIFY(n.events.isEmpty());
    now = T0 + 310 * Second;
    engine.check();
    // A further check a minute later must not announce it a second time.
    now += 60 * Second;
    engine.check();
    QCOMPARE(n.events.size(), 1);
    QCOMPARE(n.events[0].rule, QStringLiteral("silent"));
    QCOMPARE(n.events[0].value, 300.0);
    QCOMPARE(alarmEventText(n.events[0]), QStringLiteral("alarm silent raised at address 1: no answer for 300 s"));
    engine.takeSample(reading(now, 12.6));
    engine.check();
    QCOMPARE(n.events.size(), 2);
    QCOMPARE(n.events[1].kind, AlarmEvent::Cleared);
    QCOMPARE(alarmEventText(n.events[1]), QStringLiteral("alarm silent cleared at address 1: answers again"));
}

void TstAlarmEngine::remindersWhileRaised()
{
    AlarmRule rule = batteryRule(11.8, 12.2, 0);
    rule.repeatSeconds = 600;
    AlarmEngine engine({rule});
    qint64 now = T0;
    engine.setClock([&now] { return now; });
    Notices n(engine);
    engine.addDevice(1);
    // Readings every 10 s for 25 minutes, the clock's checks between them.
    for (int i = 0; i <= 150; ++i) {
        now = T0 + i * 10 * Second;
        engine.takeSample(reading(now, 11.5));
        now += 5 * Second;
        engine.check();
    }
    QCOMPARE(n.count(AlarmEvent::Raised), 1);
    QCOMPARE(n.count(AlarmEvent::Reminder), 2);
    QCOMPARE(n.events[1].timeMs - n.events[0].timeMs, 600 * Second);
    // events[1] is the first reminder, and it still names the original raise time.
    QCOMPARE(n.events[1].raisedMs, T0);
}

// The built-in rule scales with the system: 23.0 V and 24.4 V on 24 V.
void TstAlarmEngine::twentyFourVoltSystem()
{
    AlarmEngine engine({defaultAlarmRules()[0]});
    Notices n(engine);
    engine.addDevice(1);
    qint64 t = T0;
    auto hold = [&](double volts, int seconds) {
        for (int i = 0; i < seconds; ++i, t += Second)
            engine.takeSample(reading(t, volts));
    };
    hold(26.0, 10);
    // 23.1 V is under twice 11.5 V but above the 23.0 V threshold, so it raises nothing.
    hold(23.1, 120);   // under 11.5 V of a 12 V system, not under 23 V
    QVERIFY(n.events.isEmpty());
    // 61 readings a second apart span the 60 s hold.
    hold(22.9, 61);
    QCOMPARE(n.count(AlarmEvent::Raised), 1);
    // 24.3 V is under the 24.4 V clear level, so it does not clear even after two minutes.
    hold(24.3, 120);
    QCOMPARE(n.count(AlarmEvent::Cleared), 0);
    hold(24.4, 61);
    QCOMPARE(n.count(AlarmEvent::Cleared), 1);
}

void TstAlarmEngine::restartAnnouncesNothingAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QVector<AlarmRule> rules{batteryRule(11.8, 12.2, 0), defaultAlarmRules()[1]};
    {
        HistoryStore store;
        QVERIFY(store.open(path));
        AlarmEngine engine(rules);
        engine.setLog(&store);
        Notices n(engine);
        engine.addDevice(1);
        // A low battery with status bit 0x001 raises both rules at once, and both are written to
        // the store.
        engine.takeSample(reading(T0, 11.5, 0x001));
        QCOMPARE(n.count(AlarmEvent::Raised), 2);
    }
    HistoryStore store;
    QVERIFY(store.open(path));
    // A rule gone from the settings is closed, without a word.
    AlarmEngine engine({rules[0]});
    engine.setClock([] { return T0 + 3600 * Second; });
    engine.setLog(&store);
    Notices n(engine);
    engine.addDevice(1);
    for (int i = 1; i < 100; ++i)
        engine.takeSample(reading(T0 + 3600 * Second + i * Second, 11.5));
    QVERIFY(n.events.isEmpty());
    QCOMPARE(engine.active().size(), 1);
    QCOMPARE(engine.active()[0].raisedMs, T0);
    QCOMPARE(engine.active()[0].value, 11.5);
    QVector<HistoryStore::AlarmRecord> open;
    QVERIFY(store.raisedAlarms(&open));
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0].rule, QStringLiteral("battery_low"));
}

void TstAlarmEngine::clearedWhileDownIsAnnounced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    // With a 30 s hold, the 31st reading raises at T0 + 30 s.
    const QVector<AlarmRule> rules{batteryRule(11.8, 12.2, 30)};
    {
        HistoryStore store;
        QVERIFY(store.open(path));
        AlarmEngine engine(rules);
        engine.setLog(&store);
        engine.addDevice(2);
        for (int i = 0; i <= 30; ++i)
            engine.takeSample(reading(T0 + i * Second, 11.5, 0, 2));
        QCOMPARE(engine.active().size(), 1);
    }
    HistoryStore store;
    QVERIFY(store.open(path));
    AlarmEngine engine(rules);
    engine.setLog(&store);   // before the device is there, as with a bus
    Notices n(engine);
    engine.addDevice(2);
    const qint64 back = T0 + 7200 * Second;
    // 31 readings at 12.8 V clear after 30 s; the clear is announced once, and the single log
    // record holds both the raise and the clear times.
    for (int i = 0; i <= 30; ++i)
        engine.takeSample(reading(back + i * Second, 12.8, 0, 2));
    QCOMPARE(n.events.size(), 1);
    QCOMPARE(n.events[0].kind, AlarmEvent::Cleared);
    QCOMPARE(n.events[0].raisedMs, T0 + 30 * Second);
    QVector<HistoryStore::AlarmRecord> log;
    QVERIFY(store.alarmRecords(10, &log));
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].address, 2);
    QCOMPARE(log[0].raisedMs, T0 + 30 * Second);
    QCOMPARE(log[0].clearedMs, back + 30 * Second);
    QCOMPARE(log[0].value, 11.5);
}

QTEST_GUILESS_MAIN(TstAlarmEngine)
#include "tst_alarm_engine.moc"
