// solar-logger report: the per-day figures of a recorded month in each
// format, equal to the expected table; months and years as their sums; a
// range of dates; and its argument checks.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "history_store.h"
#include "logger_process.h"
#include "yield_month.h"

namespace {

// Runs "solar-logger report" with the given arguments and keeps its exit code and both outputs; a
// crash, or a run still going after 20 s, leaves code at -1.
struct ReportRun
{
    explicit ReportRun(const QStringList &arguments)
    {
        QProcess p;
        p.start(loggerExe(), QStringList{QStringLiteral("report")} + arguments);
        p.waitForFinished(20000);
        code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
    }
    int code = -1;
    QString out;
    QString err;
};

QStringList lines(const QString &text)
{
    // Empty parts are dropped, so the final line break adds no empty row.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_logger_report : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formats();
    void byMonthAndYear();
    void rangeAndAddress();
    void olderFileCountedAgain();
    void badArguments_data();
    void badArguments();

private:
    // The history file is built once in initTestCase and shared by every test, which only reads it
    // or copies it.
    QTemporaryDir dir_;
    QString db_;
    QDate firstDay_;
};

// The month ends today, so the default 30 days cover it.
void tst_logger_report::initTestCase()
{
    QVERIFY(dir_.isValid());
    db_ = dir_.filePath(QStringLiteral("history.sqlite"));
    // The recorded month ends today: with a 30-day month firstDay_ is 29 days back.
    firstDay_ = QDate::currentDate().addDays(1 - YieldMonth::Days);
    HistoryStore store;
    QVERIFY(store.open(db_));
    store.setBatchLimits(4000, 60000);
    for (const LiveSample &s : YieldMonth::samples(firstDay_))
        store.append(s);
    // The flush must succeed so the samples are on disk before the report processes open the file.
    QVERIFY(store.flush());
}

void tst_logger_report::formats()
{
    // Each expected row is a day's period and figures separated by spaces, without the address.
    const QStringList expected = YieldMonth::expectedRows(firstDay_);

    const ReportRun csv({QStringLiteral("--db"), db_, QStringLiteral("--format"), QStringLiteral("csv"),
                         QStringLiteral("--address"), QStringLiteral("1")});
    QCOMPARE(csv.code, 0);
    QStringList rows = lines(csv.out);
    QCOMPARE(rows.takeFirst(), QStringLiteral("period,address,generated kWh,consumed kWh,coverage %,"
                                              "lowest V,highest V"));
    QStringList fromCsv;
    for (const QString &r : rows) {
        // Seven CSV fields; the address (field 1) is checked and removed, and the rest joined with
        // spaces to match the expected rows.
        QStringList f = r.split(QLatin1Char(','));
        QCOMPARE(f.size(), 7);
        QCOMPARE(f.takeAt(1), QStringLiteral("1"));
        fromCsv << f.join(QLatin1Char(' '));
    }
    QCOMPARE(fromCsv, expected);

    const ReportRun table({QStringLiteral("--db"), db_, QStringLiteral("--address"), QStringLiteral("1")});
    QCOMPARE(table.code, 0);
    rows = lines(table.out);
    // The table pads its columns with spaces, so runs of spaces are collapsed before the header
    // words are compared.
    QCOMPARE(rows.takeFirst().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' ')),
             QStringLiteral("period address generated kWh consumed kWh coverage % lowest V highest V"));
    QStringList fromTable;
    for (const QString &r : rows) {
        QStringList f = r.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(f.size(), 7);
        f.removeAt(1);
        fromTable << f.join(QLatin1Char(' '));
    }
    QCOMPARE(fromTable, expected);

    const ReportRun json({QStringLiteral("--db"), db_, QStringLiteral("--format"), QStringLiteral("json")});
    QCOMPARE(json.code, 0);
    rows = lines(json.out);
    // Without --address both addresses are reported; rows[1] shows the first day's address 2 row
    // comes straight after address 1's.
    QCOMPARE(rows.size(), expected.size() + 3);   // and address 2 on the first three days
    // Fixed decimals: three for kWh, one for coverage, two for volts.
    QCOMPARE(rows.first(), QStringLiteral("{\"period\":\"%1\",\"address\":1,\"generated_kwh\":2.400,"
                                          "\"consumed_kwh\":1.200,\"coverage\":100.0,\"lowest_v\":12.50,"
                                          "\"highest_v\":13.50}")
                               .arg(firstDay_.toString(Qt::ISODate)));
    QCOMPARE(rows[1], QStringLiteral("{\"period\":\"%1\",\"address\":2,\"generated_kwh\":0.167,"
                                     "\"consumed_kwh\":0.000,\"coverage\":0.7,\"lowest_v\":25.00,"
                                     "\"highest_v\":25.00}")
                          .arg(firstDay_.toString(Qt::ISODate)));
}

void tst_logger_report::byMonthAndYear()
{
    QMap<QString, double> months, years;
    // QMap keeps its keys in order, and "yyyy-MM" and year keys sort by date, which is the order
    // the report rows are walked in.
    for (const YieldMonth::Day &d : YieldMonth::expected(firstDay_, true)) {
        months[d.date.toString(QStringLiteral("yyyy-MM"))] += d.consumedKwh;
        years[QString::number(d.date.year())] += d.consumedKwh;
    }
    for (const QString &by : {QStringLiteral("month"), QStringLiteral("year")}) {
        const ReportRun run({QStringLiteral("--db"), db_, QStringLiteral("--by"), by, QStringLiteral("--format"),
                             QStringLiteral("csv"), QStringLiteral("--address"), QStringLiteral("1")});
        QCOMPARE(run.code, 0);
        const QMap<QString, double> &sums = by == QLatin1String("month") ? months : years;
        const QStringList rows = lines(run.out).mid(1);
        QCOMPARE(rows.size(), sums.size());
        auto sum = sums.cbegin();
        for (const QString &r : rows) {
            const QStringList f = r.split(QLatin1Char(','));
            QCOMPARE(f[0], sum.key());
            QCOMPARE(f[1], QStringLiteral("1"));
            // The sum of the days, to the last of its three decimals.
            QVERIFY2(qAbs(f[3].toDouble() - sum.value()) < 0.0011, qPrintable(r));
            ++sum;
        }
    }
}

void tst_logger_report::rangeAndAddress()
{
    // The last 7 days: 23 to 29, the gap before them left out.
    const ReportRun week({QStringLiteral("--db"), db_, QStringLiteral("--days"), QStringLiteral("7"),
                          QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(week.code, 0);
    QCOMPARE(lines(week.out).size(), 1 + 7);
    // The first data row is firstDay_ + 23, the start of the last seven days.
    QVERIFY(lines(week.out)[1].startsWith(firstDay_.addDays(23).toString(Qt::ISODate)));
    // Days 3 to 6 by dates.
    const ReportRun dates({QStringLiteral("--db"), db_, QStringLiteral("--from"),
                           firstDay_.addDays(3).toString(Qt::ISODate), QStringLiteral("--to"),
                           firstDay_.addDays(6).toString(Qt::ISODate), QStringLiteral("--format"),
                           QStringLiteral("csv")});
    QCOMPARE(dates.code, 0);
    // Expected rows 3 to 6 turned into CSV: the first space becomes ",1," to insert the address,
    // then the rest become commas, so "D 2.400 ..." reads "D,1,2.400,...".
    QCOMPARE(lines(dates.out).mid(1), YieldMonth::expectedRows(firstDay_).mid(3, 4).replaceInStrings(
                                          QRegularExpression(QStringLiteral("^(\\S+) ")), QStringLiteral("\\1,1,"))
                                          .replaceInStrings(QLatin1String(" "), QLatin1String(",")));
    const ReportRun other({QStringLiteral("--db"), db_, QStringLiteral("--address"), QStringLiteral("2"),
                           QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(other.code, 0);
    QStringList rows;
    // Address 2 has the same figures on each of the first three days.
    for (int i = 0; i < 3; ++i)
        rows << firstDay_.addDays(i).toString(Qt::ISODate) + QLatin1String(",2,0.167,0.000,0.7,25.00,25.00");
    QCOMPARE(lines(other.out).mid(1), rows);
}

// A file of the previous version: counted again on open, with a progress line.
void tst_logger_report::olderFileCountedAgain()
{
    const QString old = dir_.filePath(QStringLiteral("old.sqlite"));
    QVERIFY(QFile::copy(db_, old));
    {
        HistoryStore store;
        QVERIFY(store.open(old));
        // Dropping day_energy and setting user_version to 3 makes the copy look like an older
        // file, whose day totals the report must count again.
        QVERIFY(store.execute(QStringLiteral("DROP TABLE day_energy; PRAGMA user_version=3")));
    }
    // The report of the untouched file is the reference the rebuilt one must equal.
    const ReportRun fresh({QStringLiteral("--db"), db_, QStringLiteral("--format"), QStringLiteral("csv")});
    const ReportRun run({QStringLiteral("--db"), old, QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(run.code, 0);
    // The progress line starts with a carriage return so each percentage overwrites the last.
    QVERIFY2(run.err.startsWith(QLatin1String("\rsolar-logger: counting the energy of the recorded days again: 0 %")),
             qPrintable(run.err));
    QVERIFY2(run.err.endsWith(QLatin1String("again: 100 %\n")), qPrintable(run.err));
    QCOMPARE(run.out, fresh.out);
}

void tst_logger_report::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Argument errors give exit code 2; a missing history file gives 1.
    QTest::newRow("days not a number") << QStringList{"--days", "week"} << 2 << "--days";
    QTest::newRow("zero days") << QStringList{"--days", "0"} << 2 << "--days";
    QTest::newRow("format") << QStringList{"--format", "xml"} << 2 << "--format";
    QTest::newRow("address") << QStringList{"--address", "300"} << 2 << "--address";
    QTest::newRow("by week") << QStringList{"--by", "week"} << 2 << "--by";
    QTest::newRow("from not a date") << QStringList{"--from", "2026-13-01"} << 2 << "--from";
    QTest::newRow("to not a date") << QStringList{"--from", "2026-01-01", "--to", "tomorrow"} << 2 << "--to";
    QTest::newRow("from after to") << QStringList{"--from", "2026-02-01", "--to", "2026-01-01"} << 2 << "after";
    QTest::newRow("days and from") << QStringList{"--days", "3", "--from", "2026-01-01"} << 2 << "one or the other";
    QTest::newRow("no such config") << QStringList{"--config", "/nonexistent/config.ini"} << 2 << "no such file";
    QTest::newRow("no history") << QStringList{"--db", "/nonexistent/h.sqlite"} << 1 << "no history";
}

void tst_logger_report::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const ReportRun run(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A failing report writes only to stderr.
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_logger_report)
#include "tst_logger_report.moc"
