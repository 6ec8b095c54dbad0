// The "History" tab: absent while the window does not record; with a
// recorded month (an outage, a gap of days) its bars and table equal the
// expected table, a poorly covered day hatched; its months and years are
// the sums of the days; a day clicked opens that day's curve, whose axis
// stays on the day until the span is edited.
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include "day_energy.h"
#include "history_recording.h"
#include "history_store.h"
#include "mainwindow.h"
#include "temp_workdir.h"
#include "window_fixture.h"
#include "yield_month.h"
#include "yield_view.h"

namespace {

// Both fragments name the same database file, so switching between them changes only whether
// recording is on.
const QString recordOn = QStringLiteral("[record]\nenabled=true\ndatabase=history.sqlite\n");
const QString recordOff = QStringLiteral("[record]\nenabled=false\ndatabase=history.sqlite\n");

// Every test starts from a TCP Modbus link on port 1502 to an MPPT controller, with recording
// added where needed.
QString linkConfig()
{
    return tcpConfigText(1502, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"));
}

// Null when the window has no widget of that object name.
QTabWidget *tabsOf(MainWindow &w)
{
    return w.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
}

// Counts points whose key lies in the closed range [from, to], so a point on either bound counts.
int pointsBetween(const QCPGraph *g, double from, double to)
{
    int n = 0;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        n += it->key >= from && it->key <= to;
    return n;
}

// Keys must rise strictly, so a repeated key fails too; starting at -1 assumes keys are not
// negative, as epoch seconds are not.
bool keysSorted(const QCPGraph *g)
{
    double last = -1;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        if (it->key <= last)
            return false;
        last = it->key;
    }
    return true;
}

} // namespace

class tst_yield_view : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void absentWithoutRecording();
    void followsTheRecordSetting();
    void recordedMonth();
    void monthAndYearViews();
    void kwhText_data();
    void kwhText();
    void dayClickedOpensItsCurve();
    void olderFileSaidInStatusBar();

private:
    // Removed with the test object; holds the data location set in initTestCase.
    QTemporaryDir dataHome_;
};

void tst_yield_view::initTestCase()
{
    QVERIFY(dataHome_.isValid());
    // On Linux, paths under the XDG data location then resolve inside the temporary folder rather
    // than the user's home.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
}

void tst_yield_view::absentWithoutRecording()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig()));
    MainWindow w;
    // Without recording only two tabs exist; the YieldView object is there, but it has no page.
    QCOMPARE(tabsOf(w)->count(), 2);
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("tabHistory")));
    QVERIFY(!w.findChild<YieldView *>()->page());
}

void tst_yield_view::followsTheRecordSetting()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig()));
    MainWindow w;
    QTabWidget *tabs = tabsOf(w);
    QVERIFY(dir.writeConfig(linkConfig() + recordOn));
    w.history->applyConfig();
    // The History tab is added as the third tab while the current tab stays where it was; with
    // recording off again it goes away.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Curve view"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Basic information"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("History"));
    QCOMPARE(tabs->currentIndex(), 1);   // the form's start tab stays the one shown
    QVERIFY(dir.writeConfig(linkConfig() + recordOff));
    w.history->applyConfig();
    QCOMPARE(tabs->count(), 2);
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("tabHistory")));
}

namespace {

// The month recorded into the window's history file, ending today.
QDate recordMonth(const TempWorkDir &dir)
{
    // The range ends today: if Days is 30, the first day is 29 days back.
    const QDate first = QDate::currentDate().addDays(1 - YieldMonth::Days);
    HistoryStore store;
    if (!store.open(dir.path() + QStringLiteral("/history.sqlite")))
        return QDate();
    store.setBatchLimits(5000, 60000);
    for (const LiveSample &s : YieldMonth::samples(first))
        store.append(s);
    // Returns an invalid date if the store does not open or the flush fails; every caller checks
    // validity first.
    return store.flush() ? first : QDate();
}

QStringList tableRows(QTableWidget *table)
{
    QStringList shown;
    // Reads the rows bottom up, so the oldest day, in the bottom row, comes first; cells are
    // joined by single spaces.
    for (int row = table->rowCount() - 1; row >= 0; --row) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(row, c)->text();
        shown << cells.join(QLatin1Char(' '));
    }
    return shown;
}

} // namespace

void tst_yield_view::recordedMonth()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig() + recordOn));
    const QDate firstDay = recordMonth(dir);
    QVERIFY(firstDay.isValid());
    MainWindow w;
    // Stopping the refresh keeps the window from polling while the view is checked.
    w.core.refreshTimer.stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Index 2 is the History tab, which this test turns on.
    tabsOf(w)->setCurrentIndex(2);
    auto *view = w.findChild<YieldView *>();
    QCOMPARE(view->grouping(), EnergyGrouping::Day);
    QCOMPARE(view->firstDay(), firstDay);

    // The table, newest day first, as the expected table reads.
    QCOMPARE(tableRows(view->table()), YieldMonth::expectedRows(firstDay));

    // The bars: one pair a recorded day, at its place among the 30; day 5,
    // with a three-hour outage, hatched apart from the others.
    const QVector<YieldMonth::Day> expected = YieldMonth::expected(firstDay, true);
    // Each expected day has exactly one generated bar, either among the solid bars or among the
    // hatched low ones.
    QCOMPARE(view->generatedBars()->dataCount() + view->generatedLowBars()->dataCount(), expected.size());
    QCOMPARE(view->generatedLowBars()->dataCount(), 1);
    QCOMPARE(view->consumedLowBars()->dataCount(), 1);
    // Generated bars stand 0.2 left of the day's index from the first day, consumed bars 0.2
    // right: day 5 gives keys 4.8 and 5.2.
    QCOMPARE(view->generatedLowBars()->data()->at(0)->key, 5 - 0.2);
    QCOMPARE(qRound64(view->consumedLowBars()->data()->at(0)->value * 1000), qRound64(expected[5].consumedKwh * 1000));
    QCOMPARE(view->generatedLowBars()->brush().style(), Qt::BDiagPattern);
    QCOMPARE(view->generatedBars()->brush().style(), Qt::SolidPattern);
    int bar = 0;
    for (const YieldMonth::Day &d : expected) {
        // Days under 90 % coverage are drawn as low bars, so the solid-bar index advances only
        // over the other days, in date order.
        if (d.coveragePercent < 90)
            continue;
        const auto g = view->generatedBars()->data()->at(bar);
        const auto c = view->consumedBars()->data()->at(bar++);
        QCOMPARE(g->key, firstDay.daysTo(d.date) - 0.2);
        QCOMPARE(c->key, firstDay.daysTo(d.date) + 0.2);
        QCOMPARE(qRound64(g->value * 1000), qRound64(d.generatedKwh * 1000));
        QCOMPARE(qRound64(c->value * 1000), qRound64(d.consumedKwh * 1000));
    }
    QVERIFY(view->plot()->yAxis->range().contains(expected.last().generatedKwh));
    QVERIFY(view->plot()->yAxis2->range().contains(11.0));   // the dip on day 5
    // The low day's tooltip says its coverage.
    const EnergyPeriod &low = view->periods()[5];
    // Energies are shown with three decimals, coverage with one, and the date in ISO form.
    QCOMPARE(view->tipOf(low), QStringLiteral("%1: generated 2.246 kWh, consumed 1.049 kWh, readings cover 87.4 %")
                                   .arg(firstDay.addDays(5).toString(Qt::ISODate)));
    // The bottom row is the first day, so day 5 sits in row rowCount - 1 - 5.
    QCOMPARE(view->table()->item(view->table()->rowCount() - 1 - 5, 0)->toolTip(), view->tipOf(low));
}

void tst_yield_view::monthAndYearViews()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig() + recordOn));
    const QDate firstDay = recordMonth(dir);
    QVERIFY(firstDay.isValid());
    MainWindow w;
    w.core.refreshTimer.stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tabsOf(w)->setCurrentIndex(2);
    auto *view = w.findChild<YieldView *>();

    // The month's days summed by calendar month and by year.
    QMap<QString, double> months, years;
    // QMap keys sort ascending, so sums.keys() lists the periods oldest first, as the view's
    // periods must.
    for (const YieldMonth::Day &d : YieldMonth::expected(firstDay, true)) {
        months[d.date.toString(QStringLiteral("yyyy-MM"))] += d.generatedKwh;
        years[QString::number(d.date.year())] += d.generatedKwh;
    }
    for (EnergyGrouping by : {EnergyGrouping::Month, EnergyGrouping::Year}) {
        QTest::mouseClick(view->groupingButton(by), Qt::LeftButton);
        QCOMPARE(view->grouping(), by);
        const QMap<QString, double> &sums = by == EnergyGrouping::Month ? months : years;
        QCOMPARE(view->table()->rowCount(), sums.size());
        QStringList periods;
        for (const EnergyPeriod &p : view->periods()) {
            periods << p.period;
            QCOMPARE(qRound64(p.generatedKwh() * 1000), qRound64(sums.value(p.period) * 1000));
            const QDate today = QDate::currentDate();
            // Months back from today: a period starting in January, seen in March of the same
            // year, is 2 back and sits in slot Months - 1 - 2; the current period takes the last
            // slot.
            const int back = by == EnergyGrouping::Month
                                 ? (today.year() - p.first.year()) * 12 + today.month() - p.first.month()
                                 : today.year() - p.first.year();
            QCOMPARE(view->slotOf(p), (by == EnergyGrouping::Month ? YieldView::Months : YieldView::Years) - 1 - back);
        }
        QCOMPARE(periods, sums.keys());
        QCOMPARE(view->table()->horizontalHeaderItem(0)->text(),
                 by == EnergyGrouping::Month ? QStringLiteral("Month") : QStringLiteral("Year"));
        // Row 0 shows the newest period, the last in periods().
        QCOMPARE(view->table()->item(0, 1)->text(), YieldView::kwhText(view->periods().last().generatedKwh()));
        // A month or year clicked opens no day.
        QVERIFY(!view->openDay(firstDay.addDays(3)));
    }
    // Switching back to days rebuilds the day table from the same recorded range.
    QTest::mouseClick(view->groupingButton(EnergyGrouping::Day), Qt::LeftButton);
    QCOMPARE(view->table()->rowCount(), 27);
}

void tst_yield_view::kwhText_data()
{
    QTest::addColumn<double>("kwh");
    QTest::addColumn<QString>("text");
    QTest::newRow("a mWh") << 0.001 << "0.001";
    // 1.2345 as a double lies just below the halfway point, so three decimals give 1.234; from 10
    // kWh upward only one decimal is shown.
    QTest::newRow("a day of a small panel") << 1.2345 << "1.234";
    QTest::newRow("just below 10") << 9.9994 << "9.999";
    QTest::newRow("10 and above") << 10.04 << "10.0";
    QTest::newRow("a year") << 612.35 << "612.4";
}

void tst_yield_view::kwhText()
{
    QFETCH(double, kwh);
    QFETCH(QString, text);
    QCOMPARE(YieldView::kwhText(kwh), text);
}

void tst_yield_view::dayClickedOpensItsCurve()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig() + recordOn));
    const QDate firstDay = recordMonth(dir);
    QVERIFY(firstDay.isValid());
    MainWindow w;
    w.core.refreshTimer.stop();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabWidget *tabs = tabsOf(w);
    tabs->setCurrentIndex(2);
    auto *view = w.findChild<YieldView *>();
    QCustomPlot *bars = view->plot();
    auto *curve = w.findChild<QCustomPlot *>(QStringLiteral("customplot"));

    // A day without readings (in the gap) opens nothing.
    QTest::mouseClick(bars, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(bars->xAxis->coordToPixel(21)), int(bars->yAxis->coordToPixel(5))));
    QCOMPARE(tabs->currentIndex(), 2);

    // Days the curve had loaded and one long before them: each with its
    // readings once, the curve's keys still in order.
    for (int offset : {24, 3}) {
        tabs->setCurrentIndex(2);
        const QDate day = firstDay.addDays(offset);
        QTest::mouseClick(bars, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(bars->xAxis->coordToPixel(offset)), int(bars->yAxis->coordToPixel(5))));
        QCOMPARE(tabs->currentIndex(), 0);
        // Whole seconds from the day's start to its last second; dividing the milliseconds
        // truncates to the second.
        const double from = double(day.startOfDay().toMSecsSinceEpoch() / 1000);
        const double to = double((day.addDays(1).startOfDay().toMSecsSinceEpoch() - 1) / 1000);
        QCOMPARE(curve->xAxis->range().lower, from);
        QCOMPARE(curve->xAxis->range().upper, to);
        for (int g = 0; g < 5; ++g) {
            // Each of the five graphs holds 1440 points for the day, one a minute.
            QCOMPARE(pointsBetween(curve->graph(g), from, to), 1440);
            QVERIFY(keysSorted(curve->graph(g)));
        }
    }
    // The table's rows open their days too.
    tabs->setCurrentIndex(2);
    QTableWidget *table = view->table();
    const QRect cell = table->visualItemRect(table->item(0, 0));
    // Row 0 is the newest day, today, which is the first day plus 29.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(curve->xAxis->range().lower, double(firstDay.addDays(29).startOfDay().toMSecsSinceEpoch() / 1000));

    // A live point leaves the day on the axis; editing the span lets go.
    const QCPRange held = curve->xAxis->range();
    w.lastCurveKey = 0.0;
    w.appendCurvePoint();
    QCOMPARE(curve->xAxis->range(), held);
    // A span of 5 gives an axis 300 wide, five minutes of seconds, once a live point is appended.
    formWidget<QLineEdit>(w, "lineEdit_72")->setText(QStringLiteral("5"));
    w.lastCurveKey = 0.0;
    w.appendCurvePoint();
    QCOMPARE(curve->xAxis->range().size(), 300.0);
}

// A history of the previous version: counted again when the window opens it,
// which the status bar says, and the days are there.
void tst_yield_view::olderFileSaidInStatusBar()
{
    TempWorkDir dir;
    QVERIFY(dir.writeConfig(linkConfig() + recordOn));
    const QDate firstDay = recordMonth(dir);
    QVERIFY(firstDay.isValid());
    {
        HistoryStore store;
        QVERIFY(store.open(dir.path() + QStringLiteral("/history.sqlite")));
        // Dropping the day table and lowering user_version makes the file look older, so the
        // window counts the days again when it opens it.
        QVERIFY(store.execute(QStringLiteral("DROP TABLE day_energy; PRAGMA user_version=3")));
    }
    MainWindow w;
    w.core.refreshTimer.stop();
    // Checked straight after construction, without waiting, so the count has already finished.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("Counting the energy of the recorded days again: 100 %"));
    tabsOf(w)->setCurrentIndex(2);
    // After the recount, the table reads the same as for a file in the current form.
    QCOMPARE(tableRows(w.findChild<YieldView *>()->table()), YieldMonth::expectedRows(firstDay));
}

// Builds the application object the window tests need before the slots run.
QTEST_MAIN(tst_yield_view)
#include "tst_yield_view.moc"
