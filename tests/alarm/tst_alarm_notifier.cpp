// [notify]: a command without a shell, the alarm as JSON on its standard
// input, its failures said once; a URL that is down while alarms come is
// given them, in order, once it is back, while the event loop never waits.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "alarm_notifier.h"
#include "config_file.h"
#include "event_wait.h"
#include "http_receiver.h"

namespace {

// Builds one battery_low alarm at address 2 with a fixed time, so the tests can compare the JSON,
// message and title the notifier makes from it; between calls only the kind and the value change.
AlarmEvent eventOf(AlarmEvent::Kind kind, double volts)
{
    AlarmEvent e;
    e.kind = kind;
    e.rule = QStringLiteral("battery_low");
    e.address = 2;
    e.valueKey = QStringLiteral("batteryVoltage");
    e.value = volts;
    e.decimals = 2;
    e.timeMs = 1765600000000;
    // raisedMs equals timeMs, so the alarm reads as raised at the moment it is reported.
    e.raisedMs = e.timeMs;
    return e;
}

} // namespace

// dir_ lives as long as the test object, so every test writes its config.ini and scripts into the
// same directory and a later test overwrites an earlier one's config.ini.
class TstAlarmNotifier : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void commandGetsTheAlarmWithoutAShell();
    void failingCommandSaidOnce_data();
    void failingCommandSaidOnce();
    void urlDownThenUp();
    void jsonBodyAndRefusal();

private:
    QTemporaryDir dir_;
};

// Each row is an ini text and the expected start of the fault; an empty fault means the settings
// must read without one.
void TstAlarmNotifier::settings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("fault");
    // The quoted "b c" must come back as a single argument, as settings() checks.
    QTest::newRow("good") << "[notify]\ncommand=/bin/true a \"b c\"\nurl=https://ntfy.sh/x\nformat=json\n" << "";
    QTest::newRow("unknown key") << "[notify]\ncmd=x\n" << "[notify] cmd: unknown key";
    QTest::newRow("url scheme") << "[notify]\nurl=ftp://x/y\n" << "[notify] url: \"ftp://x/y\" is not an http://";
    // Only the prefix is fixed, so any wording after "url:" passes.
    QTest::newRow("url without host") << "[notify]\nurl=http://\n" << "[notify] url:";
    QTest::newRow("format") << "[notify]\nurl=http://x/\nformat=xml\n" << "[notify] format: \"xml\" is neither";
}

void TstAlarmNotifier::settings()
{
    QFETCH(QString, ini);
    QFETCH(QString, fault);
    const QString path = dir_.filePath(QStringLiteral("config.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ini.toUtf8());
    f.close();
    // readAlarmConfig reports a problem in c.fault rather than failing, so the test checks that
    // string.
    const AlarmConfig c = readAlarmConfig(ConfigFile(path));
    if (fault.isEmpty()) {
        QCOMPARE(c.fault, QString());
        QCOMPARE(c.notify.command, (QStringList{"/bin/true", "a", "b c"}));
        QCOMPARE(c.notify.url, QUrl(QStringLiteral("https://ntfy.sh/x")));
        QVERIFY(c.notify.json);
    } else {
        // startsWith lets a row give only the section, the key and the first words of the message.
        QVERIFY2(c.fault.startsWith(fault), qPrintable(c.fault));
    }
}

void TstAlarmNotifier::commandGetsTheAlarmWithoutAShell()
{
    // The script copies its standard input into the file named by its first argument, so that file
    // holds exactly what the notifier piped in.
    const QString script = dir_.filePath(QStringLiteral("keep.sh"));
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ncat > \"$1\"\n");
    f.close();
    // Without the owner's execute bit the script could not be started as the command itself.
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    // A shell would expand $HOME and end the command at ';'.
    const QString target = dir_.filePath(QStringLiteral("out;$HOME"));
    NotifyConfig config;
    config.command = QStringList{script, target};
    AlarmNotifier notifier(config);
    QStringList said;
    connect(&notifier, &AlarmNotifier::said, this, [&said](const QString &t) { said.append(t); });
    const AlarmEvent raise = eventOf(AlarmEvent::Raised, 11.43);
    notifier.notify(raise);
    // Drives the event loop until no command runs, for up to 5000 ms; the output file is complete
    // only once the script has ended.
    QVERIFY(processEventsUntil([&] { return notifier.runningCommands() == 0; }, 5000));
    QFile out(target);
    QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(target));
    // The standard input is the alarm's JSON followed by one newline.
    QCOMPARE(out.readAll(), alarmEventJson(raise) + '\n');
    // A command that succeeds says nothing.
    QVERIFY(said.isEmpty());
}

void TstAlarmNotifier::failingCommandSaidOnce_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("why");
    // The command drains its standard input before it exits with 3.
    QTest::newRow("exit code") << QStringList{"/bin/sh", "-c", "cat >/dev/null; exit 3"} << "exit code 3";
    QTest::newRow("no such program") << QStringList{"/nonexistent/notify"} << "cannot be started";
    // sleep 30 outlasts the 300 ms limit set below, so the notifier must end it; the reason shows
    // that limit as 0.3 s.
    QTest::newRow("hangs") << QStringList{"/bin/sleep", "30"} << "ended after 0.3 s";
}

void TstAlarmNotifier::failingCommandSaidOnce()
{
    QFETCH(QStringList, command);
    QFETCH(QString, why);
    NotifyConfig config;
    config.command = command;
    AlarmNotifier notifier(config);
    notifier.setCommandLimit(300);
    QStringList said;
    connect(&notifier, &AlarmNotifier::said, this, [&said](const QString &t) { said.append(t); });
    QElapsedTimer clock;
    clock.start();
    // Three alarms, raised, cleared, raised, each start the failing command.
    for (int i = 0; i < 3; ++i)
        notifier.notify(eventOf(i % 2 ? AlarmEvent::Cleared : AlarmEvent::Raised, 11.5));
    QVERIFY(processEventsUntil([&] { return notifier.runningCommands() == 0; }, 5000));
    QVERIFY(clock.elapsed() < 3000);   // the hanging ones were ended, not waited for
    // Three failures give one message, not one per alarm.
    QCOMPARE(said.size(), 1);
    // The message names the program, which is the first item of the command, and then the reason.
    QVERIFY2(said[0].startsWith(QStringLiteral("notify command %1 failed: %2").arg(command.first(), why)),
             qPrintable(said[0]));
}

void TstAlarmNotifier::urlDownThenUp()
{
    // Nothing listens on this port yet, so the first posts fail.
    const quint16 port = freePort();
    NotifyConfig config;
    config.url = QUrl(QStringLiteral("http://127.0.0.1:%1/alarms").arg(port));
    AlarmNotifier notifier(config);
    // Short retry delays keep the attempts within the test's waits.
    notifier.setRetryDelays(50, 400);
    QStringList said;
    connect(&notifier, &AlarmNotifier::said, this, [&said](const QString &t) { said.append(t); });
    // The loop goes round at its pace all along: a 20 ms tick never waits long.
    QTimer tick;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    connect(&tick, &QTimer::timeout, this, [&] {
        // longestGap is the most time seen between two ticks; anything that held up the loop shows
        // here as a gap far over 20 ms.
        longestGap = qMax(longestGap, sinceTick.restart());
    });
    sinceTick.start();
    tick.start(20);

    notifier.notify(eventOf(AlarmEvent::Raised, 11.43));
    notifier.notify(eventOf(AlarmEvent::Cleared, 12.31));
    // qWait keeps the event loop running for 600 ms while the URL is down.
    QTest::qWait(600);
    // Both alarms are kept while the URL is down, none dropped.
    QCOMPARE(notifier.waiting(), 2);
    // The repeated failed attempts are said only once.
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].startsWith(QStringLiteral("notify url http://127.0.0.1:%1/alarms failed: ").arg(port)),
             qPrintable(said[0]));

    // The receiver starts listening on the port, so a later attempt succeeds.
    Receiver receiver(port);
    QVERIFY(processEventsUntil([&] { return notifier.waiting() == 0; }, 5000));
    const auto posts = receiver.received();
    // The posts arrive in the order the alarms came: raised, then cleared.
    QCOMPARE(int(posts.size()), 2);
    QCOMPARE(QString::fromStdString(posts[0].body),
             QStringLiteral("alarm battery_low raised at address 2: batteryVoltage 11.43"));
    QCOMPARE(posts[0].title, std::string("Solar alarm battery_low raised at address 2"));
    // A raised alarm is posted with priority high, a cleared one with default.
    QCOMPARE(posts[0].priority, std::string("high"));
    QCOMPARE(posts[0].tags, std::string("warning,solar"));
    QCOMPARE(posts[1].title, std::string("Solar alarm battery_low cleared at address 2"));
    QCOMPARE(posts[1].priority, std::string("default"));
    QCOMPARE(said.size(), 2);
    // Once the URL is back, a second message says so.
    QCOMPARE(said[1], QStringLiteral("notify url http://127.0.0.1:%1/alarms takes notices again").arg(port));
    // A gap of 1000 ms or more fails the test.
    QVERIFY2(longestGap < 1000, qPrintable(QString::number(longestGap)));
}

void TstAlarmNotifier::jsonBodyAndRefusal()
{
    const quint16 port = freePort();
    NotifyConfig config;
    config.url = QUrl(QStringLiteral("http://127.0.0.1:%1/alarms").arg(port));
    config.json = true;
    // The receiver answers each post with HTTP 400, as the message checked below shows.
    Receiver receiver(port, 400);
    AlarmNotifier notifier(config);
    notifier.setRetryDelays(50, 400);
    QStringList said;
    connect(&notifier, &AlarmNotifier::said, this, [&said](const QString &t) { said.append(t); });
    notifier.notify(eventOf(AlarmEvent::Raised, 11.43));
    notifier.notify(eventOf(AlarmEvent::Cleared, 12.31));
    // waiting() reaches 0 once both notices have been dropped.
    QVERIFY(processEventsUntil([&] { return notifier.waiting() == 0; }, 5000));
    // A refusal is not tried again: each was sent once and dropped, said.
    const auto posts = receiver.received();
    QCOMPARE(int(posts.size()), 2);
    // Two refusals give two messages, whereas the failures while the URL was down were said once.
    QCOMPARE(said.size(), 2);
    QVERIFY(said[0].contains(QStringLiteral("a notice was dropped: HTTP 400")));
    // With json set, the body is sent as application/json.
    QCOMPARE(posts[0].type, std::string("application/json"));
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(posts[0].body)).object();
    QCOMPARE(o.value("title").toString(), QStringLiteral("Solar alarm battery_low raised at address 2"));
    QCOMPARE(o.value("message").toString(), QStringLiteral("alarm battery_low raised at address 2: batteryVoltage 11.43"));
    // The JSON priority for a raised alarm is 4, where the plain post used "high".
    QCOMPARE(o.value("priority").toInt(), 4);
    QCOMPARE(o.value("alarm").toString(), QStringLiteral("battery_low"));
    // value is kept as a number, not as the text with two decimals.
    QCOMPARE(o.value("value").toDouble(), 11.43);
}

QTEST_GUILESS_MAIN(TstAlarmNotifier)
#include "tst_alarm_notifier.moc"
