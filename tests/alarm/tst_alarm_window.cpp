// The window's alarms: nothing of them without [alarms] window=true; with
// it, the count in the status bar, the list (Ctrl+Shift+A) with the raised
// and past alarms, and a desktop notification that reaches a real
// notification daemon (dunst on Xvfb) on a private D-Bus session, seen there
// with dbus-monitor.
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "alarm_list_window.h"
#include "event_wait.h"
#include "simulated_controller.h"
#include "window_fixture.h"

namespace {

// Where the test's session bus will listen, fixed before the application
// starts so that Qt's session connection goes there.
QTemporaryDir *busDir = nullptr;

QString busAddress()
{
    return QStringLiteral("unix:path=%1/bus").arg(busDir->path());
}

const QString alarmSettings = QStringLiteral(
    "[alarms]\nwindow=true\ndefaults=false\n"
    "[alarm.battery_low]\nvalue=batteryVoltage\nbelow=11.8\nclear=12.2\n"
    "[alarm.overload]\nlamp=overLoad\n");

// No window of ours in front, once the platform has made the shown one
// active (later, under load, it would take the front back).
void leaveTheWindows(MainWindow &w)
{
    if (!QTest::qWaitForWindowActive(&w, 2000))
        qInfo("the window never became active");
    QApplication::setActiveWindow(nullptr);
}

QString countOf(MainWindow &w)
{
    auto *count = w.findChild<QLabel *>(QStringLiteral("alarmCount"));
    return count ? count->text() : QString();
}

} // namespace

class TstAlarmWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void nothingWithoutTheSetting();
    void listCountAndDesktopNotification();
    void onABusEveryDeviceIsWatched();

private:
    bool waitForNotifications();
    QProcess bus_, xvfb_, dunst_, monitor_;
    QByteArray monitored_;
};

// A bus, a display and dunst of the test's own; dbus-monitor reads the calls.
void TstAlarmWindow::initTestCase()
{
    bus_.start(QStringLiteral("dbus-daemon"),
               {"--session", "--nofork", "--nopidfile", "--print-address=1", "--address=" + busAddress()});
    QVERIFY2(bus_.waitForReadyRead(5000), "dbus-daemon did not start");
    xvfb_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    QVERIFY2(xvfb_.waitForReadyRead(10000), "Xvfb did not start");
    const QString display = QLatin1Char(':') + QString::fromLatin1(xvfb_.readAllStandardOutput().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    dunst_.setProcessEnvironment(env);
    dunst_.start(QStringLiteral("dunst"), {"-config", "/dev/null"});
    QVERIFY(dunst_.waitForStarted(5000));
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "not on the test's bus");
    QVERIFY2(QTest::qWaitFor([] {
                 return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                     QStringLiteral("org.freedesktop.Notifications"));
             }, 10000),
             "dunst did not take org.freedesktop.Notifications");
    monitor_.start(QStringLiteral("dbus-monitor"),
                   {"--address", busAddress(), "interface='org.freedesktop.Notifications'"});
    QVERIFY(monitor_.waitForStarted(5000));
    // Its own NameAcquired says it listens.
    QVERIFY(QTest::qWaitFor([this] {
        monitored_ += monitor_.readAllStandardOutput();
        return monitored_.contains("NameAcquired");
    }, 5000));
}

void TstAlarmWindow::cleanupTestCase()
{
    for (QProcess *p : {&monitor_, &dunst_, &xvfb_, &bus_}) {
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
    }
}

void TstAlarmWindow::nothingWithoutTheSetting()
{
    WindowFixture f;
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1100);
    // Rules alone do not do it (they may be the logger's).
    f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                      + QStringLiteral("[alarm.battery_low]\nvalue=batteryVoltage\nbelow=11.8\n"));
    MainWindow &w = f.w();
    pressConnect(w);
    QVERIFY(waitForLinkUp(w));
    QTest::qWait(1500);
    QVERIFY(!w.alarms()->enabled());
    QVERIFY(!w.findChild<QLabel *>(QStringLiteral("alarmCount")));
    QVERIFY(!w.findChild<QLabel *>(QStringLiteral("alarmsCornerLink")));
    QVERIFY(!w.findChild<QAction *>(QStringLiteral("alarmsAction")));
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!w.findChild<AlarmListWindow *>());
}

void TstAlarmWindow::listCountAndDesktopNotification()
{
    WindowFixture f;
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1260);
    f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                      + alarmSettings);
    MainWindow &w = f.w();
    QStringList notified;
    pressConnect(w);
    QVERIFY(waitForLinkUp(w));
    QVERIFY(w.alarms()->enabled());
    connect(w.alarms(), &AlarmListEntry::desktopNotified, this,
            [&notified](const QString &summary, const QString &body) { notified << summary + " / " + body; });
    QCOMPARE(countOf(w), QStringLiteral("Alarms: 0"));
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("alarmsCornerLink")));

    // No window of ours in front: the desktop is told.
    leaveTheWindows(w);
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1150);
    QVERIFY(QTest::qWaitFor([&] { return countOf(w) == QStringLiteral("Alarms: 1"); }, 10000));
    sim.device(1)->setReg(SimReg::StatusWord, 0x002);
    QVERIFY(QTest::qWaitFor([&] { return countOf(w) == QStringLiteral("Alarms: 2"); }, 10000));
    QCOMPARE(notified, (QStringList{"Alarm battery_low raised / Address 1: 11.50 V",
                                    "Alarm overload raised / Address 1: Over load"}));
    // dunst had them: the calls went to its name and it answered each.
    QVERIFY2(QTest::qWaitFor([this] {
                 monitored_ += monitor_.readAllStandardOutput();
                 return monitored_.contains("string \"Alarm overload raised\"");
             }, 5000),
             monitored_.constData());
    QVERIFY(monitored_.contains("member=Notify"));
    QVERIFY(monitored_.contains("string \"Alarm battery_low raised\""));
    QVERIFY(monitored_.contains("string \"Address 1: 11.50 V\""));
    QProcess count;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    count.setProcessEnvironment(env);
    count.start(QStringLiteral("dunstctl"), {"count", "displayed"});
    QVERIFY(count.waitForFinished(5000));
    QCOMPARE(count.readAllStandardOutput().trimmed(), QByteArray("2"));

    // The list, newest first.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    auto *list = w.findChild<AlarmListWindow *>();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->windowTitle(), QStringLiteral("Alarms"));
    QTableWidget *table = list->table;
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, AlarmListWindow::AlarmColumn)->text(), QStringLiteral("overload"));
    QCOMPARE(table->item(1, AlarmListWindow::AlarmColumn)->text(), QStringLiteral("battery_low"));
    QCOMPARE(table->item(1, AlarmListWindow::ValueColumn)->text(), QStringLiteral("11.50 V"));
    QCOMPARE(table->item(1, AlarmListWindow::ClearedColumn)->text(), QStringLiteral("still raised"));
    QVERIFY(table->item(1, AlarmListWindow::AlarmColumn)->font().bold());

    // The battery recovers: cleared in the list while it is open, one fewer counted.
    sim.device(1)->setReg(SimReg::BatteryVoltage, 1260);
    QVERIFY(QTest::qWaitFor([&] { return countOf(w) == QStringLiteral("Alarms: 1"); }, 10000));
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(QDateTime::fromString(table->item(1, AlarmListWindow::ClearedColumn)->text(),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    QVERIFY(!table->item(1, AlarmListWindow::AlarmColumn)->font().bold());
    QCOMPARE(table->item(0, AlarmListWindow::ClearedColumn)->text(), QStringLiteral("still raised"));
}

// The window shows device 1 of a bus; device 3's battery runs low all the same.
void TstAlarmWindow::onABusEveryDeviceIsWatched()
{
    WindowFixture f;
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    for (int a = 1; a <= 3; ++a)
        (a == 1 ? sim.device(1) : sim.addDevice(quint8(a)))->setReg(SimReg::BatteryVoltage, 1260);
    f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                      + QStringLiteral("[bus]\naddresses=1-3\ninterval=0\n") + alarmSettings);
    MainWindow &w = f.w();
    QStringList notified;
    pressConnect(w);
    QVERIFY(waitForLinkUp(w));
    QVERIFY(w.alarms()->enabled());
    connect(w.alarms(), &AlarmListEntry::desktopNotified, this,
            [&notified](const QString &summary, const QString &body) { notified << summary + " / " + body; });
    leaveTheWindows(w);
    sim.device(3)->setReg(SimReg::BatteryVoltage, 1150);
    QVERIFY(QTest::qWaitFor([&] { return countOf(w) == QStringLiteral("Alarms: 1"); }, 10000));
    QCOMPARE(notified, QStringList{"Alarm battery_low raised / Address 3: 11.50 V"});
    QCOMPARE(w.device().deviceAddress(), 1);

    // Disconnected: the window's own watch again, the alarm still counted.
    pressConnect(w);
    QVERIFY(waitForLinkDown(w));
    QVERIFY(w.alarms()->enabled());
}

int main(int argc, char *argv[])
{
    QTemporaryDir dir;
    busDir = &dir;
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toUtf8());
    QApplication app(argc, argv);
    TstAlarmWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_alarm_window.moc"
