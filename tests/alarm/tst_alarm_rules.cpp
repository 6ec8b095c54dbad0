// Alarm rules read from config.ini: the built-in ones, replacing and turning
// them off, and every way a rule can be wrong, named by section and key.
#include <QTemporaryDir>
#include <QtTest>

#include "alarm_rules.h"
#include "code_tables.h"
#include "config_file.h"

// Each test passes ini text to read(), which writes it to the one config.ini in dir_, so every
// call replaces the file the previous one wrote.
class TstAlarmRules : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWithoutSections();
    void rulesReplaceDefaults();
    void defaultsOff();
    void faults_data();
    void faults();
    void systemVoltage_data();
    void systemVoltage();

private:
    AlarmConfig read(const QByteArray &ini);
    QTemporaryDir dir_;
};

// Truncates and writes config.ini, then parses it; a failed open or a short write stops the whole
// run with qFatal, since no test can go on without the file.
AlarmConfig TstAlarmRules::read(const QByteArray &ini)
{
    const QString path = dir_.filePath(QStringLiteral("config.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini) != ini.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    return readAlarmConfig(ConfigFile(path));
}

// With no alarm sections the config gives three built-in rules: battery_low, then a lamp rule,
// then an offline rule.
void TstAlarmRules::defaultsWithoutSections()
{
    const AlarmConfig c = read("[common]\ncommunication_mode=Wifi\n");
    QVERIFY2(c.fault.isEmpty(), qPrintable(c.fault));
    QCOMPARE(c.rules.size(), 3);
    const AlarmRule &battery = c.rules[0];
    QCOMPARE(battery.name, QStringLiteral("battery_low"));
    QCOMPARE(battery.kind, AlarmRule::Value);
    QCOMPARE(battery.value, BatteryVoltage);
    // The built-in battery rule's thresholds are per twelve volts, unlike a user's, whose volts
    // are taken as given.
    QVERIFY(battery.below && battery.perTwelveVolts);
    QCOMPARE(battery.threshold, 11.5);
    QCOMPARE(battery.clear, 12.2);
    QCOMPARE(c.rules[1].kind, AlarmRule::Lamp);
    // "any" is every fault, not the load switch.
    QVERIFY(c.rules[1].lampMask & 0x001);
    QVERIFY(!(c.rules[1].lampMask & StatusBits::LoadOff));
    QCOMPARE(c.rules[2].kind, AlarmRule::Offline);
    // The built-in offline rule fires after 300 seconds.
    QCOMPARE(c.rules[2].offlineSeconds, 300);
}

void TstAlarmRules::rulesReplaceDefaults()
{
    // A user's battery_low replaces the built-in one in its place; the expected order keeps the
    // built-in fault second, puts silent third, then overheat and overload in the order of their
    // sections; [alarm.Overheat] comes back as overheat in lowercase.
    const AlarmConfig c = read("[alarm.battery_low]\nvalue=batteryVoltage\nbelow=11.8\nclear=12.2\nfor=60\n"
                               "[alarm.Overheat]\nvalue=internalTemperature\nabove=70\nclear=60\n"
                               "devices=1,3-4\nrepeat=600\n"
                               "[alarm.overload]\nlamp=overLoad\n"
                               "[alarm.silent]\noffline=120\n");
    QVERIFY2(c.fault.isEmpty(), qPrintable(c.fault));
    QStringList names;
    for (const AlarmRule &r : c.rules)
        names.append(r.name);
    QCOMPARE(names, (QStringList{QStringLiteral("battery_low"), QStringLiteral("fault"), QStringLiteral("silent"),
                                 QStringLiteral("overheat"), QStringLiteral("overload")}));
    QCOMPARE(c.rules[0].threshold, 11.8);
    QVERIFY(!c.rules[0].perTwelveVolts);   // the user's volts are the volts
    QCOMPARE(c.rules[0].forSeconds, 60);
    QCOMPARE(c.rules[2].offlineSeconds, 120);
    const AlarmRule &heat = c.rules[3];
    QVERIFY(!heat.below);
    QCOMPARE(heat.threshold, 70.0);
    QCOMPARE(heat.clear, 60.0);
    // "1,3-4" expands its range, giving the list 1, 3, 4; covers() checks an address against that
    // list.
    QCOMPARE(heat.devices, (QList<int>{1, 3, 4}));
    QVERIFY(heat.covers(3) && !heat.covers(2));
    QCOMPARE(heat.repeatSeconds, 600);
    // lamp=overLoad gives the single bit 0x002, and valueKey() returns the lamp's name.
    QCOMPARE(c.rules[4].lampMask, quint32(0x002));
    QCOMPARE(c.rules[4].valueKey(), QStringLiteral("overLoad"));
}

void TstAlarmRules::defaultsOff()
{
    // defaults=false with no rule sections leaves no rules and no fault.
    AlarmConfig c = read("[alarms]\ndefaults=false\n");
    QVERIFY(c.fault.isEmpty());
    QVERIFY(c.rules.isEmpty());
    // "no" is read as false too.
    c = read("[alarms]\ndefaults=no\n[alarm.pv]\nvalue=pvVoltage\nbelow=1\n");
    QCOMPARE(c.rules.size(), 1);
    // Without clear=, clear equals the threshold.
    QCOMPARE(c.rules[0].clear, 1.0);   // no hysteresis unless asked
}

// Each row is an ini text and the start of the fault, naming the section and then the key.
void TstAlarmRules::faults_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("fault");

    QTest::newRow("unknown key") << QByteArray("[alarm.x]\nvalue=batteryVoltage\nbelow=11\nbellow=3\n")
                                 << "[alarm.x] bellow: unknown key";
    QTest::newRow("unknown value") << QByteArray("[alarm.x]\nvalue=batteryVolts\nbelow=11\n")
                                   << "[alarm.x] value: unknown key \"batteryVolts\"";
    QTest::newRow("unknown lamp") << QByteArray("[alarm.x]\nlamp=smoke\n") << "[alarm.x] lamp: unknown lamp \"smoke\"";
    // With neither side given, the fault is reported on below.
    QTest::newRow("neither side") << QByteArray("[alarm.x]\nvalue=batteryVoltage\nclear=12\n")
                                  << "[alarm.x] below: missing";
    // With both sides given, the fault is reported on the second one, above.
    QTest::newRow("both sides") << QByteArray("[alarm.x]\nvalue=batteryVoltage\nbelow=11\nabove=15\n")
                                << "[alarm.x] above: a rule has one side";
    // For below=11.8 the clear value must be above 11.8; 11 lies below it, on the side where the
    // alarm is raised.
    QTest::newRow("clear on the raised side") << QByteArray("[alarm.x]\nvalue=batteryVoltage\nbelow=11.8\nclear=11\n")
                                              << "[alarm.x] clear: 11 is on the raised side of below=11.8";
    QTest::newRow("clear above, wrong side") << QByteArray("[alarm.x]\nvalue=pvVoltage\nabove=90\nclear=95\n")
                                             << "[alarm.x] clear: 95 is on the raised side";
    // A rule watches exactly one of value, lamp or offline: with none the fault is on value, and
    // with two it is on the first of them, lamp.
    QTest::newRow("nothing watched") << QByteArray("[alarm.x]\nfor=10\n") << "[alarm.x] value: a rule watches one of";
    QTest::newRow("two things watched") << QByteArray("[alarm.x]\nlamp=any\noffline=30\n")
                                        << "[alarm.x] lamp: a rule watches one of";
    QTest::newRow("threshold not a number") << QByteArray("[alarm.x]\nvalue=batteryVoltage\nbelow=low\n")
                                            << "[alarm.x] below: \"low\" is not a number";
    QTest::newRow("side on a lamp") << QByteArray("[alarm.x]\nlamp=any\nbelow=1\n") << "[alarm.x] below: only for a value= rule";
    // for may not be negative, and neither offline nor repeat may be zero.
    QTest::newRow("negative for") << QByteArray("[alarm.x]\nlamp=any\nfor=-5\n") << "[alarm.x] for: \"-5\" is not";
    QTest::newRow("zero offline") << QByteArray("[alarm.x]\noffline=0\n") << "[alarm.x] offline: \"0\" is not";
    QTest::newRow("zero repeat") << QByteArray("[alarm.x]\nlamp=any\nrepeat=0\n") << "[alarm.x] repeat:";
    // 300 is rejected as a device address.
    QTest::newRow("devices") << QByteArray("[alarm.x]\nlamp=any\ndevices=1,300\n") << "[alarm.x] devices: 300 is not";
    // An empty name after "alarm." is a fault on the section itself, with no key.
    QTest::newRow("name") << QByteArray("[alarm.]\nlamp=any\n") << "[alarm.]: a rule's name";
    // A bad rule is found wherever it is, after good ones too.
    QTest::newRow("second section") << QByteArray("[alarm.a]\nlamp=any\n[alarm.b]\nvalue=x\nabove=1\n")
                                    << "[alarm.b] value: unknown key \"x\"";
    // default is not defaults: unknown keys are caught in [alarms] as well.
    QTest::newRow("alarms key") << QByteArray("[alarms]\ndefault=false\n") << "[alarms] default: unknown key";
    QTest::newRow("alarms defaults word") << QByteArray("[alarms]\ndefaults=maybe\n")
                                          << "[alarms] defaults: \"maybe\" is neither true nor false";
}

void TstAlarmRules::faults()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, fault);
    const AlarmConfig c = read(ini);
    QVERIFY2(c.fault.startsWith(fault), qPrintable(c.fault));
    // A fault leaves no rules at all, even the good ones read before it.
    QVERIFY(c.rules.isEmpty());
}

// Each row is a battery reading and the nominal system it belongs to, near the low and high ends
// of that system; 10.5 and 15.5 both give 12, 30.5 gives 24 and 37.8 gives 36.
void TstAlarmRules::systemVoltage_data()
{
    QTest::addColumn<double>("battery");
    QTest::addColumn<int>("system");
    QTest::newRow("12 V flat") << 10.5 << 12;
    QTest::newRow("12 V equalising") << 15.5 << 12;
    QTest::newRow("24 V flat") << 21.0 << 24;
    QTest::newRow("24 V equalising") << 30.5 << 24;
    QTest::newRow("36 V") << 37.8 << 36;
    QTest::newRow("48 V flat") << 44.0 << 48;
}

void TstAlarmRules::systemVoltage()
{
    QFETCH(double, battery);
    QFETCH(int, system);
    // systemVoltageOf returns the nominal system voltage as an int.
    QCOMPARE(systemVoltageOf(battery), system);
}

QTEST_GUILESS_MAIN(TstAlarmRules)
#include "tst_alarm_rules.moc"
