// The window on a bus of five simulated controllers, each with values of its
// own: the Site tab has a row per device with that device's values, sorted
// as asked; choosing device 3 shows its values, its curve and nothing of the
// others, and a parameter read goes to address 3 through the line's queue; a
// device switched off turns offline in its row while the others keep their
// pace. Without [bus] there is no Site tab.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QtTest>

#include "curve_values.h"
#include "event_wait.h"
#include "history_recording.h"
#include "history_store.h"
#include "mainwindow.h"
#include "operator_feedback.h"
#include "qcustomplot.h"
#include "simulated_controller.h"
#include "site.h"
#include "site_table.h"
#include "temp_workdir.h"
#include "window_fixture.h"
#include "window_site.h"

namespace {

constexpr int Devices = 5;
constexpr int BatteryGraph = 1;
constexpr int FloatVoltageRegister = 29;

quint16 batteryOf(int address) { return quint16(1200 + address); }   // 12.0a V
quint16 pvPowerOf(int address) { return quint16(1000 * address); }   // a × 100.0 W
quint16 floatOf(int address) { return quint16(1400 + address); }     // 14.0a V

QTableView *siteTable(MainWindow &w)
{
    return w.findChild<QTableView *>(QStringLiteral("siteTable"));
}

// The cell of the row whose address column reads address, as shown.
QString cell(QTableView *table, int address, int column)
{
    QAbstractItemModel *m = table->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, SiteTableModel::Address).data().toInt() == address)
            return m->index(r, column).data().toString();
    return QString();
}

// Modbus TCP read-holding-registers requests for reg, by unit id.
QList<int> readsOf(const SimulatedController &sim, int reg)
{
    QList<int> units;
    for (const SimRequest &r : sim.requests()) {
        const QByteArray &f = r.frame;
        if (f.size() >= 12 && quint8(f.at(7)) == 0x03 && ((quint8(f.at(8)) << 8) | quint8(f.at(9))) == reg)
            units.append(quint8(f.at(6)));
    }
    return units;
}

struct BusWindow
{
    WindowFixture f;
    SimulatedController sim{ProtocolModbusTcp, ControllerMppt};
    QHash<int, int> samples;   // taken per address since the start

    bool start(const QString &more = QString())
    {
        for (int a = 1; a <= Devices; ++a) {
            SimulatedDevice *d = a == 1 ? sim.device(1) : sim.addDevice(quint8(a));
            d->setReg(SimReg::BatteryVoltage, batteryOf(a));
            d->setReg(SimReg::PvPower, pvPowerOf(a));
            d->setReg(FloatVoltageRegister, floatOf(a));
        }
        f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))
                          + QStringLiteral("[bus]\naddresses=1-%1\ninterval=0\n").arg(Devices) + more);
        pressConnect(f.w());
        Site *site = f.w().site()->site();
        if (!site)
            return false;
        site->line().setResponseTimeout(150);
        QObject::connect(site, &Site::sampleTaken, site, [this](const LiveSample &s) { ++samples[s.address]; });
        return waitForLinkUp(f.w())
               && processEventsUntil([this] { return everyDeviceRead(); }, 10000);
    }

    void silence(int address, bool silent = true)
    {
        SimDeviceFaults faults;
        faults.silent = silent;
        sim.setDeviceFaults(quint8(address), faults);
    }

    bool everyDeviceRead() const
    {
        for (int a = 1; a <= Devices; ++a)
            if (samples.value(a) < 2)
                return false;
        return true;
    }
};

void chooseInList(MainWindow &w, int address)
{
    QListWidget *list = formWidget<QListWidget>(w, "listWidget");
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->text().startsWith(QStringLiteral("SN%1:").arg(address, 2, 10, QLatin1Char('0'))))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(r)).center());
}

} // namespace

class tst_site_window : public QObject
{
    Q_OBJECT

private slots:
    void eachRowShowsItsOwnDevice();
    void chosenDeviceEverywhereAndItsParameterRead();
    void deviceSwitchedOffGoesOfflineOthersKeepTheirPace();
    void eachDeviceRecordedUnderItsAddress();
    void silentDeviceFailsItsActionOnly();
    void disconnectWhileAnActionWaits();
    void lostLinkComesBackUntilDisconnect();
    void noBusNoSiteTab();
};

void tst_site_window::eachRowShowsItsOwnDevice()
{
    BusWindow bus;
    QVERIFY(bus.start());
    QTableView *table = siteTable(bus.f.w());
    QVERIFY(table);
    QTabWidget *tabs = formWidget<QTabWidget>(bus.f.w(), "tabWidget");
    QCOMPARE(tabs->tabText(tabs->indexOf(table->parentWidget())), QStringLiteral("Site"));
    QVERIFY(processEventsUntil([&] { return !cell(table, Devices, SiteTableModel::Model).startsWith('-'); }, 5000));
    for (int a = 1; a <= Devices; ++a) {
        QCOMPARE(cell(table, a, SiteTableModel::State), QStringLiteral("answering"));
        QCOMPARE(cell(table, a, SiteTableModel::PvPower), QString::number(a * 100.0, 'f', 1));
        QCOMPARE(cell(table, a, SiteTableModel::BatteryVoltage), QString::number(batteryOf(a) / 100.0, 'f', 2));
    }
    // Sorted by a click on the header: the highest battery first.
    const int section = SiteTableModel::BatteryVoltage;
    QHeaderView *header = table->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    if (header->sortIndicatorOrder() != Qt::DescendingOrder)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(table->model()->index(0, SiteTableModel::Address).data().toInt(), Devices);
    QCOMPARE(table->model()->index(Devices - 1, SiteTableModel::Address).data().toInt(), 1);
    // A double-click on a row chooses its device.
    const QModelIndex row2 = table->model()->index(Devices - 2, SiteTableModel::Address);
    QCOMPARE(row2.data().toInt(), 2);
    tabs->setCurrentWidget(table->parentWidget());
    const QPoint centre = table->visualRect(row2).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(bus.f.w().site()->chosen(), 2);
}

void tst_site_window::chosenDeviceEverywhereAndItsParameterRead()
{
    BusWindow bus;
    QVERIFY(bus.start());
    MainWindow &w = bus.f.w();
    QCOMPARE(w.site()->chosen(), 1);
    chooseInList(w, 3);
    QCOMPARE(w.site()->chosen(), 3);
    // At once, from what the core of device 3 holds.
    QCOMPARE(formWidget<QLineEdit>(w, "lineEdit_40")->text().toDouble(), batteryOf(3) / 100.0);
    QCOMPARE(formWidget<QLineEdit>(w, "lineEdit_36")->text().toDouble(), pvPowerOf(3) / 10.0);

    auto *plot = formWidget<QCustomPlot>(w, "customplot");
    QVERIFY(processEventsUntil([&] { return plot->graph(BatteryGraph)->data()->size() >= 3; }, 6000));
    QCOMPARE(curveValues(plot, BatteryGraph), QSet<double>{batteryOf(3) / 100.0});
    QCOMPARE(w.snLabel.text(), QStringLiteral("SN:03"));

    const int before = readsOf(bus.sim, FloatVoltageRegister).size();
    QTest::mouseClick(formWidget<QPushButton>(w, "pushButton"), Qt::LeftButton);
    const QList<int> reads = readsOf(bus.sim, FloatVoltageRegister).mid(before);
    QCOMPARE(reads, QList<int>{3});
    QCOMPARE(formWidget<QLineEdit>(w, "lineEdit")->text().toDouble(), floatOf(3) / 100.0);
    // The others kept being polled meanwhile, each still shown as its own.
    QCOMPARE(cell(siteTable(w), 5, SiteTableModel::BatteryVoltage), QString::number(batteryOf(5) / 100.0, 'f', 2));
}

void tst_site_window::deviceSwitchedOffGoesOfflineOthersKeepTheirPace()
{
    BusWindow bus;
    QVERIFY(bus.start());
    QTableView *table = siteTable(bus.f.w());
    const auto countOthers = [&] {
        QHash<int, int> c;
        for (int a : {1, 2, 3, 5})
            c[a] = bus.samples.value(a);
        return c;
    };
    QHash<int, int> start = countOthers();
    processEventsUntil([] { return false; }, 1500);
    QHash<int, int> before = countOthers();

    bus.silence(4);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(processEventsUntil([&] { return cell(table, 4, SiteTableModel::State) == QStringLiteral("offline"); },
                               8000));
    qInfo("offline after %lld ms", clock.elapsed());
    QListWidget *list = formWidget<QListWidget>(bus.f.w(), "listWidget");
    QVERIFY(list->item(3)->text().endsWith(QStringLiteral("offline")));

    QHash<int, int> offlineAt = countOthers();
    processEventsUntil([] { return false; }, 1500);
    QHash<int, int> after = countOthers();
    for (int a : {1, 2, 3, 5}) {
        const int paceBefore = before[a] - start[a];
        const int paceAfter = after[a] - offlineAt[a];
        QVERIFY2(paceAfter * 10 >= paceBefore * 7,
                 qPrintable(QStringLiteral("address %1: %2 readings in 1.5 s before, %3 after")
                                .arg(a).arg(paceBefore).arg(paceAfter)));
        QCOMPARE(cell(table, a, SiteTableModel::State), QStringLiteral("answering"));
    }
}

void tst_site_window::eachDeviceRecordedUnderItsAddress()
{
    BusWindow bus;
    QVERIFY(bus.start(QStringLiteral("[record]\nenabled=true\ndatabase=history.sqlite\n")));
    MainWindow &w = bus.f.w();
    HistoryStore *store = w.history->store();
    QVERIFY(store);
    QCOMPARE(store, w.site()->site()->store());
    chooseInList(w, 4);
    QVERIFY(store->flush());
    for (int a = 1; a <= Devices; ++a) {
        const QVector<LiveSample> rows = store->readRange(0, QDateTime::currentMSecsSinceEpoch() + 1000, a);
        QVERIFY2(!rows.isEmpty(), qPrintable(QStringLiteral("nothing recorded for %1").arg(a)));
        for (const LiveSample &row : rows)
            QCOMPARE(row.counts[BatteryVoltage], qint64(batteryOf(a)));
    }
    // Disconnected: the window's own file again, the same one, still open.
    pressConnect(w);
    QVERIFY(waitForLinkDown(w));
    QVERIFY(w.history->store());
    QVERIFY(!w.history->store()->readRange(0, QDateTime::currentMSecsSinceEpoch() + 1000, 3).isEmpty());
}

// A read of a device that does not answer ends red and says why; the next
// one, of a device that does, ends green.
void tst_site_window::silentDeviceFailsItsActionOnly()
{
    BusWindow bus;
    QVERIFY(bus.start());
    MainWindow &w = bus.f.w();
    bus.silence(2);
    chooseInList(w, 2);
    QPushButton *read = formWidget<QPushButton>(w, "pushButton");
    QTest::mouseClick(read, Qt::LeftButton);
    QCOMPARE(read->styleSheet(), w.styleFail);
    QVERIFY(w.feedback()->notice->text().contains(QStringLiteral("no answer")));
    chooseInList(w, 5);
    QTest::mouseClick(read, Qt::LeftButton);
    QCOMPARE(read->styleSheet(), w.styleOk);
    QCOMPARE(formWidget<QLineEdit>(w, "lineEdit")->text().toDouble(), floatOf(5) / 100.0);
}

// Disconnect pressed while a read waits for its answer: the wait ends, the
// site goes, nothing of it is touched afterwards.
void tst_site_window::disconnectWhileAnActionWaits()
{
    BusWindow bus;
    QVERIFY(bus.start());
    MainWindow &w = bus.f.w();
    bus.silence(1);
    QPushButton *read = formWidget<QPushButton>(w, "pushButton");
    QTimer::singleShot(100, &w, [&w] { pressConnect(w); });
    QTest::mouseClick(read, Qt::LeftButton);
    QVERIFY(!w.site()->running());
    QVERIFY(waitForLinkDown(w));
    QCOMPARE(&w.device(), &w.core);
    QVERIFY(read->styleSheet() != w.styleOk);
    // And a Connect again brings the line back.
    bus.silence(1, false);
    pressConnect(w);
    QVERIFY(waitForLinkUp(w));
    QVERIFY(processEventsUntil([&] { return w.site()->chosen() == 1; }, 2000));
}

// The line lost: the window says so and connects again by itself; its
// action stays "Disonnect", which ends it all.
void tst_site_window::lostLinkComesBackUntilDisconnect()
{
    BusWindow bus;
    QVERIFY(bus.start());
    MainWindow &w = bus.f.w();
    const quint16 port = bus.sim.tcpPort();
    bus.sim.closeTransports();
    QVERIFY(processEventsUntil([&] { return !w.site()->linkIsUp(); }, 5000));
    QCOMPARE(w.connectAction->text(), QStringLiteral("Disonnect"));
    QVERIFY(w.windowTitle().contains(QStringLiteral("not connected"))
            || w.windowTitle().contains(QStringLiteral("connecting")));
    QCOMPARE(bus.sim.listenTcp(port), port);
    const int before = bus.samples.value(1);
    QVERIFY(processEventsUntil([&] { return bus.samples.value(1) > before; }, 10000));
    QVERIFY(w.site()->linkIsUp());
    pressConnect(w);
    QVERIFY(waitForLinkDown(w));
    QVERIFY(!w.site()->running());
}

void tst_site_window::noBusNoSiteTab()
{
    WindowFixture f;
    SimulatedController sim(ProtocolModbusTcp, ControllerMppt);
    sim.addDevice(2);
    f.dir.writeConfig(tcpConfigText(sim.listenTcp(), QStringLiteral("TCP Modbus"), QStringLiteral("MPPT")));
    pressConnect(f.w());
    QVERIFY(waitForLinkUp(f.w()));
    QTest::qWait(500);
    QVERIFY(!f.w().site()->running());
    QVERIFY(!siteTable(f.w()));
    QCOMPARE(&f.w().device(), &f.w().core);
}

QTEST_MAIN(tst_site_window)
#include "tst_site_window.moc"
