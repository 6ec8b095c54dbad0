// The web page in a real browser: headless chromium opens / and /device/1
// of a logger polling the simulator. What the page shows is the logger's own
// line for the same reading, a reading reaches the page within one cycle,
// the charts are drawn, and the page fits a phone and a laptop screen in
// English and Chinese (screenshots kept under web-screenshots/ in the build).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

#include "headless_browser.h"
#include "logger_process.h"
#include "temp_workdir.h"

namespace {

struct SimProcess
{
    QProcess process;
    quint16 port = 0;

    bool start()
    {
        process.start(QString::fromLocal8Bit(qgetenv("SOLAR_SIM_EXE")),
                      {"--protocol", "tcp", "--tcp-port", "0", "--tick-ms", "200"});
        QByteArray said;
        // Standard output and error are both gathered, and "said" keeps growing across polls, so a
        // line that arrives in pieces is still matched once its newline comes.
        if (!QTest::qWaitFor([&] {
                said += process.readAllStandardOutput() + process.readAllStandardError();
                return said.contains('\n');
            }, 5000))
            return false;
        const auto m = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(said));
        port = m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
        return port != 0;
    }
    // Kills the simulator when the fixture goes, then waits up to 2 s for it to finish so it does
    // not outlive the test.
    ~SimProcess()
    {
        process.kill();
        process.waitForFinished(2000);
    }
};

// The logger's readings by their time.
QMap<QString, QJsonObject> readingsOf(LoggerProcess &logger)
{
    // Lines that are not JSON objects parse to an empty object and, lacking "pvVoltage", are
    // dropped; two lines with the same "time" keep only the later one.
    QMap<QString, QJsonObject> out;
    for (const QByteArray &line : logger.out().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QStringLiteral("pvVoltage")))
            out.insert(o.value(QStringLiteral("time")).toString(), o);
    }
    return out;
}

// The median time between two of the logger's readings.
qint64 cycleMs(const QMap<QString, QJsonObject> &readings)
{
    // The map's key order is taken as time order, which holds for ISO timestamps written in one
    // fixed format.
    QVector<qint64> times;
    for (auto it = readings.begin(); it != readings.end(); ++it)
        times << QDateTime::fromString(it.key(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    QVector<qint64> gaps;
    for (int i = 1; i < times.size(); ++i)
        gaps << times[i] - times[i - 1];
    std::sort(gaps.begin(), gaps.end());
    // Sorting first makes a single late reading harmless: gaps {200, 210, 950} give index 1, 210
    // ms; an even count takes the upper middle, and fewer than two readings give 0, which the
    // caller rejects.
    return gaps.isEmpty() ? 0 : gaps[gaps.size() / 2];
}

// %1 is a CSS selector that scopes the [data-key] elements read; lastReading and receivedAt are
// always added, so the result has two keys more than the page's values.
const char *const Shown = R"((function () {
  var out = {};
  document.querySelectorAll('%1 [data-key]').forEach(function (el) { out[el.dataset.key] = el.textContent; });
  out.lastReading = document.body.dataset.lastReading || '';
  out.receivedAt = Number(document.body.dataset.receivedAt || 0);
  return out;
})())";

} // namespace

// One simulator, one logger and one browser serve every test; initTestCase starts them and later
// tests rely on its readings.
class tst_web_browser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sitePageShowsTheLoggersReading();
    void devicePageShowsValuesAndCharts();
    void screenshotsFitBothScreens_data();
    void screenshotsFitBothScreens();

private:
    // Every value the page shows equals the logger's line of its reading.
    void compareWithLine(const QJsonObject &shown);

    // Members are destroyed in reverse order, so the browser and the logger go before the work
    // directory is removed and before the simulator is killed.
    SimProcess sim_;
    TempWorkDir dir_;
    std::unique_ptr<LoggerProcess> logger_;
    HeadlessBrowser browser_;
    QString base_;
};

// The order matters: the config needs the simulator's port, the logger needs the config, and the
// browser needs the logger's web port.
void tst_web_browser::initTestCase()
{
    QVERIFY(sim_.start());
    QVERIFY(dir_.writeConfig(tcpConfigText(sim_.port, QStringLiteral("TCP Modbus"), QStringLiteral("MPPT"))));
    logger_ = std::make_unique<LoggerProcess>(QStringList{"--config", dir_.configPath(), "--db",
                                                          dir_.path() + "/history.sqlite", "--web", "127.0.0.1:0"});
    int port = 0;
    QVERIFY(QTest::qWaitFor([&] {
        const auto m = QRegularExpression(QStringLiteral("web page on http://127.0.0.1:(\\d+)/"))
                           .match(QString::fromLocal8Bit(logger_->err()));
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port != 0;
    }, 5000));
    base_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
    QString why;
    QVERIFY2(browser_.start(&why), qPrintable(why));
    // A few readings in the lines and a batch in the history.
    QVERIFY(QTest::qWaitFor([&] { return readingsOf(*logger_).size() >= 6; }, 20000));
}

// The page's lastReading time picks the logger line to compare against; the 3 s wait covers a line
// not yet read from the logger's output.
void tst_web_browser::compareWithLine(const QJsonObject &shown)
{
    const QString time = shown.value("lastReading").toString();
    QVERIFY2(!time.isEmpty(), "no reading reached the page");
    QJsonObject line;
    QVERIFY(QTest::qWaitFor([&] {
        line = readingsOf(*logger_).value(time);
        return !line.isEmpty();
    }, 3000));
    // Stages and PV states in the page's language, as the window names them.
    const QJsonObject codes = browser_.evaluate(QStringLiteral(
        "JSON.parse(document.getElementById('words').textContent).codes")).toObject();
    // Without the words table every string value would fall back to its raw code, so this proves
    // the translation is really in play.
    QVERIFY(codes.contains(QStringLiteral("Float")));
    int compared = 0;
    // Keys the line lacks, such as lastReading and receivedAt, are skipped; only values present on
    // both sides are checked.
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        if (!line.contains(it.key()))
            continue;
        const QJsonValue want = line.value(it.key());
        const QString got = it.value().toString();
        // A stage or state is expected in its translated form; toString(want) falls back to the
        // raw code when the table has no entry for it.
        if (want.isString())
            QCOMPARE(got, codes.value(want.toString()).toString(want.toString()));
        else
            QVERIFY2(got.toDouble() == want.toDouble(),
                     qPrintable(QStringLiteral("%1: page %2, line %3").arg(it.key(), got).arg(want.toDouble())));
        ++compared;
    }
    // Five or more compared values guard against a selector that matched nothing, which would
    // otherwise pass with no checks.
    QVERIFY(compared >= 5);
}

void tst_web_browser::sitePageShowsTheLoggersReading()
{
    QVERIFY(browser_.open(base_ + "/", {}));
    QVERIFY(browser_.waitFor(QStringLiteral("Number(document.body.dataset.updates || 0) >= 2"), 10000));
    // Only the card of the device at address 1 is read.
    const QJsonObject shown = browser_.evaluate(QString::fromLatin1(Shown).arg(".card[data-address=\"1\"]")).toObject();
    compareWithLine(shown);
    // The event left the logger with the reading: it is on the page well
    // within one polling cycle of the reading's time.
    const qint64 cycle = cycleMs(readingsOf(*logger_));
    // A zero cycle means fewer than two readings were seen.
    QVERIFY(cycle > 0);
    const qint64 taken = QDateTime::fromString(shown.value("lastReading").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
    // receivedAt is the page's own epoch milliseconds; reading at 12:00:00.000 and received at
    // 12:00:00.120 gives 120 ms, which passes when the cycle is 1000 ms.
    const qint64 latency = qint64(shown.value("receivedAt").toDouble()) - taken;
    QVERIFY2(latency >= 0 && latency < cycle, qPrintable(QStringLiteral("%1 ms after the reading, cycle %2 ms").arg(latency).arg(cycle)));
    QCOMPARE(browser_.evaluate(QStringLiteral("document.querySelector('.card .state').textContent")).toString(),
             QStringLiteral("answering"));
}

void tst_web_browser::devicePageShowsValuesAndCharts()
{
    QVERIFY(browser_.open(base_ + "/device/1", {}));
    QVERIFY(browser_.waitFor(QStringLiteral("Number(document.body.dataset.updates || 0) >= 1"), 10000));
    const QJsonObject shown = browser_.evaluate(QString::fromLatin1(Shown).arg("main")).toObject();
    compareWithLine(shown);
    // Every value of the line is on the page.
    QCOMPARE(shown.size() - 2, 17);
    // Each canvas gets its own 10 s wait, and its name is the failure message.
    for (const char *canvas : {"curves", "days", "months"}) {
        const QString painted = QStringLiteral("Number(document.getElementById('%1').dataset.painted || 0) > 500")
                                    .arg(QLatin1String(canvas));
        QVERIFY2(browser_.waitFor(painted, 10000), canvas);
    }
    // The curves hold the recorded readings, not an empty frame.
    QVERIFY(browser_.waitFor(QStringLiteral("(function () { var c = Chart.getChart('curves');"
                                            " return c && c.data.datasets[0].data.filter(function (v) { return v !== null; }).length >= 3; })()"),
                             10000));
}

// Two pages times two languages times two screens give eight rows, named like "device zh-CN 390";
// the heading is the one text each page must show in that language.
void tst_web_browser::screenshotsFitBothScreens_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("heading");
    for (const QString &path : {QStringLiteral("/"), QStringLiteral("/device/1")}) {
        const QString page = path == QLatin1String("/") ? QStringLiteral("site") : QStringLiteral("device");
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh-CN")}) {
            const QString heading = path == QLatin1String("/")
                                        ? (language == QLatin1String("en") ? QStringLiteral("Solar site")
                                                                           : QStringLiteral("太阳能站点"))
                                        : (language == QLatin1String("en") ? QStringLiteral("Basic information")
                                                                           : QStringLiteral("基本信息"));
            QTest::addRow("%s %s 1280", qPrintable(page), qPrintable(language)) << 1280 << 800 << language << path << heading;
            QTest::addRow("%s %s 390", qPrintable(page), qPrintable(language)) << 390 << 844 << language << path << heading;
        }
    }
}

void tst_web_browser::screenshotsFitBothScreens()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, language);
    QFETCH(QString, path);
    QFETCH(QString, heading);
    HeadlessBrowser::View view;
    view.width = width;
    view.height = height;
    view.acceptLanguage = language;
    // Only the 390-wide phone rows ask for a dark scheme, so both schemes are covered.
    view.dark = width < 600;   // a phone at night
    QVERIFY(browser_.open(base_ + path, view));
    QVERIFY(browser_.waitFor(QStringLiteral("Number(document.body.dataset.updates || 0) >= 1"), 10000));
    // The heading in the requested language shows the page followed the Accept-Language of the
    // view.
    QVERIFY(browser_.evaluate(QStringLiteral("document.body.innerText")).toString().contains(heading));
    // Nothing wider than the screen: no sideways scrolling on a phone.
    const int scrollWidth = browser_.evaluate(QStringLiteral("document.documentElement.scrollWidth")).toInt();
    QVERIFY2(scrollWidth <= width, qPrintable(QString::number(scrollWidth)));
    // The colour scheme follows the browser's.
    const QString background = browser_.evaluate(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString();
    // Each scheme has one expected body colour, so a page ignoring the browser's preference fails
    // on the phone rows.
    QCOMPARE(background, view.dark ? QStringLiteral("rgb(21, 23, 26)") : QStringLiteral("rgb(244, 245, 247)"));
    // The device page waits for its curves before the shot, so the picture holds a drawn chart.
    if (path != QLatin1String("/"))
        QVERIFY(browser_.waitFor(QStringLiteral("Number(document.getElementById('curves').dataset.painted || 0) > 500"), 10000));
    const QByteArray png = browser_.screenshotPng();
    QVERIFY(png.startsWith("\x89PNG"));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/web-screenshots");
    QDir().mkpath(folder);
    // For example device-zh-CN-390x844.png, kept in web-screenshots beside the test binary.
    QFile file(folder + QStringLiteral("/%1-%2-%3x%4.png")
                   .arg(path == QLatin1String("/") ? QStringLiteral("site") : QStringLiteral("device"), language)
                   .arg(width).arg(height));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    // The whole page too, for the charts below the fold.
    QFile whole(file.fileName().replace(QLatin1String(".png"), QLatin1String("-whole.png")));
    QVERIFY(whole.open(QIODevice::WriteOnly));
    whole.write(browser_.screenshotPng(true));
}

QTEST_MAIN(tst_web_browser)
#include "tst_web_browser.moc"
