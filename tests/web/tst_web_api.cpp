// The web page's JSON API against a real SQLite history: each endpoint's
// answer against the store, decimation that keeps every bucket's extremes,
// bad parameters named, unknown devices, logins from an htpasswd file, TLS,
// and hostile clients (traversal, huge heads, silent and non-reading ones).
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <httplib.h>

#include <memory>
#include <thread>

#include "csv_export.h"
#include "day_energy.h"
#include "history_store.h"
#include "htpasswd.h"
#include "metrics_endpoint.h"
#include "web_server.h"
#include "web_texts.h"

namespace {

// The readings are one second apart, so Rows also counts seconds: 7200 rows span 7,200,000 ms, and
// the decimation test cuts that span into buckets.
constexpr int Rows = 7200;   // two hours, one reading a second

// The recorded history of device 1 (and a little of device 2): the battery
// voltage wanders in a small band with one spike and one dip at known times.
struct Recorded
{
    // Owns the temporary directory, so the SQLite file lasts as long as this object does; the test
    // class keeps one of these for all its tests.
    QTemporaryDir dir;
    QString path;
    // Start of the recording in ms, on a whole second. spikeMs and dipMs are whole seconds after
    // it, so the equality checks in make() and in the decimation test each match exactly one row.
    qint64 firstMs = 0;
    qint64 spikeMs = 0;
    qint64 dipMs = 0;

    // Writes Rows readings for device 1 and one reading for device 2 into a fresh store. The
    // result is false when the open or the final flush fails; the result of each append is not
    // checked.
    bool make()
    {
        path = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore store;
        if (!store.open(path))
            return false;
        DeviceIdentity identity;
        identity.address = 1;
        identity.model = QStringLiteral("SIM-MPPT2012");
        identity.serialNumber = QStringLiteral("SN1");
        store.setIdentity(identity);
        // Rounds now down to a whole second and backs off Rows + 60 seconds, so the last reading
        // lands about a minute before now and none lies in the future.
        firstMs = (QDateTime::currentMSecsSinceEpoch() / 1000 - Rows - 60) * 1000;
        // The spike is row 1234 and the dip row 5678. With 50 buckets of 144 s each, the spike
        // falls in bucket 8 (1234*50/7200 = 8.57) and the dip in bucket 39 (5678*50/7200 = 39.43).
        spikeMs = firstMs + 1234 * 1000;
        dipMs = firstMs + 5678 * 1000;
        LiveSample s;
        s.address = 1;
        s.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
        s.chargeStageText = QStringLiteral("MPPT");
        s.pvStateText = QStringLiteral("Generating");
        for (int i = 0; i < Rows; ++i) {
            s.timeMs = firstMs + qint64(i) * 1000;
            // Ordinary counts run from 1300 to 1322. The spike's 1490 and the dip's 1105 are
            // therefore the highest and lowest of the whole recording, which the tests read back
            // as 14.90 V and 11.05 V.
            s.counts[BatteryVoltage] = 1300 + (i * 7) % 23;
            if (s.timeMs == spikeMs)
                s.counts[BatteryVoltage] = 1490;
            if (s.timeMs == dipMs)
                s.counts[BatteryVoltage] = 1105;
            s.counts[PvVoltage] = 3500 + i % 50;
            // Counts from 5000 to 5090, repeating every ten rows; the energy test expects between
            // 900 and 1100 Wh over the two hours.
            s.counts[PvPower] = 5000 + (i % 10) * 10;   // about 500 W
            s.counts[LoadPower] = 150;
            // The status word flips every second, so the stored rows do not all carry the same
            // status.
            s.statusWord = i % 2 ? 0x001 : 0;
            store.append(s);
        }
        // Device 2 gets a single row at firstMs that carries the last row's counts, so the store
        // holds more than device 1's history.
        s.address = 2;
        s.timeMs = firstMs;
        store.append(s);
        return store.flush();
    }
};

// Builds a live site view in which only address 1 answers and has a sample. Every device gets an
// identity and link counts of 40 answered and 2 failed.
SiteViewPtr siteWith(const QList<int> &addresses)
{
    auto site = std::make_shared<SiteView>();
    site->timeMs = QDateTime::currentMSecsSinceEpoch();
    site->recording = true;
    for (int a : addresses) {
        DeviceView d;
        d.address = a;
        d.answering = a == 1;
        d.haveSample = a == 1;
        d.sample.address = a;
        d.sample.timeMs = site->timeMs;
        d.sample.utcOffsetSeconds = 3600;
        // These counts come out scaled: 3551 appears as 35.51 on the page and in the JSON, while a
        // battery temperature of -3 stays -3.
        d.sample.counts[PvVoltage] = 3551;
        d.sample.counts[BatteryTemperature] = -3;
        // The site test expects status word 0x011 to come out as the lamps lowVoltage and
        // batteryOver, in that order.
        d.sample.statusWord = 0x011;
        // The quotes here and the markup in the model below check escaping: the page must show
        // Float &quot;2&quot; and SIM-&lt;b&gt;.
        d.sample.chargeStageText = QStringLiteral("Float \"2\"");
        d.sample.pvStateText = QStringLiteral("Generating");
        d.haveIdentity = true;
        d.identity.address = a;
        d.identity.model = QStringLiteral("SIM-<b>");
        d.identity.serialNumber = QStringLiteral("SN%1").arg(a);
        d.answered = 40;
        d.failed = 2;
        site->devices.push_back(d);
    }
    return site;
}

// Runs one WebServer for one test. Tests that need extra routes before start build the unique_ptr
// themselves and still use client() and get().
struct Served
{
    std::unique_ptr<WebServer> server;
    QString error;

    // Publishes the site before start, so the first request already sees devices 1 and 2. Returns
    // start's result and leaves the reason in error.
    bool start(const WebOptions &options)
    {
        server = std::make_unique<WebServer>(options);
        server->publish(siteWith({1, 2}));
        return server->start(error);
    }
    // A fresh client per call, aimed at loopback and the port the server reports after start. The
    // 5 s read and 2 s connect timeouts keep a stuck server from hanging the test.
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(5, 0);
        c.set_connection_timeout(2, 0);
        return c;
    }
    // Returns the HTTP status, or -1 when no response came at all. A body that is not a JSON
    // object parses to an empty object.
    int get(const std::string &path, QJsonObject *json = nullptr, std::string *body = nullptr) const
    {
        auto c = client();
        const auto res = c.Get(path.c_str());
        if (!res)
            return -1;
        if (json)
            *json = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
        if (body)
            *body = res->body;
        return res->status;
    }
};

// Port 0 lets the system pick a free port, which the tests read back through port(). The short
// head and I/O timeouts keep the tests with slow or silent clients quick. An empty historyPath
// means the server has no recording.
WebOptions optionsFor(const QString &historyPath)
{
    WebOptions options;
    options.port = 0;
    options.historyPath = historyPath;
    options.limits.workers = 8;
    options.limits.headTimeoutMs = 1500;
    options.limits.ioTimeoutMs = 1000;
    return options;
}

// Runs the htpasswd tool: -n prints the entry to standard output instead of a file, and -b takes
// the password from the arguments. Returns an empty string if the tool does not finish within 10
// s.
QString htpasswdLine(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("htpasswd"), arguments);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Each test starts its own server on the one recording made in initTestCase, so no server state
// carries from test to test.
class tst_web_api : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void siteAndDeviceCarryTheLoggersLine();
    void nothingButReading_data();
    void nothingButReading();
    void unknownDeviceIs404_data();
    void unknownDeviceIs404();
    void historyUnderTheBoundIsEveryReading();
    void decimationKeepsEachBucketsExtremes();
    void decimatorKeepsLowAndHighInTimeOrder();
    void badParametersAreNamed_data();
    void badParametersAreNamed();
    void energyIsTheStoresDays();
    void historyCsvIsTheExport();
    void noHistoryWithoutRecording();
    void languageFromAcceptLanguage_data();
    void languageFromAcceptLanguage();
    void pagesInBothLanguages();
    void loginAgainstHtpasswd();
    void otherHashKindsAreRefusedAtStart_data();
    void otherHashKindsAreRefusedAtStart();
    void tlsServesTheApi();
    void pathsOutsideTheServedSetAreRefused_data();
    void pathsOutsideTheServedSetAreRefused();
    void hugeHeadIsTurnedAway();
    void silentConnectionsDoNotHoldTheServer();
    void clientsThatNeverReadDoNotStallEvents();
    void metricsBesideThePageAreTheEndpointsBytes();

private:
    // Made once before the first test. History tests compare the API's answers with this same
    // file, opened again through HistoryStore.
    Recorded recorded_;
};

void tst_web_api::initTestCase()
{
    QVERIFY(recorded_.make());
}

void tst_web_api::siteAndDeviceCarryTheLoggersLine()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    // The expected reading is the logger's own JSON line for the published sample, so the API must
    // embed the object from appendLiveSampleJson unchanged.
    const SiteViewPtr site = s.server->site();
    QByteArray line;
    appendLiveSampleJson(line, site->devices[0].sample);
    const QJsonObject expected = QJsonDocument::fromJson(line).object();

    QJsonObject json;
    QCOMPARE(s.get("/api/v1/site", &json), 200);
    const QJsonArray devices = json.value("devices").toArray();
    QCOMPARE(devices.size(), 2);
    const QJsonObject first = devices.at(0).toObject();
    QCOMPARE(first.value("reading").toObject(), expected);
    QCOMPARE(first.value("state").toString(), QStringLiteral("answering"));
    QCOMPARE(first.value("lamps").toArray(), QJsonArray({"lowVoltage", "batteryOver"}));
    QCOMPARE(first.value("identity").toObject().value("deviceModel").toString(), QStringLiteral("SIM-<b>"));
    // Device 2 has no sample, so its reading is null, and since it is not answering its state is
    // offline.
    QVERIFY(devices.at(1).toObject().value("reading").isNull());
    QCOMPARE(devices.at(1).toObject().value("state").toString(), QStringLiteral("offline"));

    QCOMPARE(s.get("/api/v1/devices/1", &json), 200);
    QCOMPARE(json.value("reading").toObject(), expected);
    // The link counts are the 40 and 2 that siteWith set.
    QCOMPARE(json.value("link").toObject().value("answered").toInt(), 40);
    QCOMPARE(json.value("link").toObject().value("failed").toInt(), 2);
}

void tst_web_api::nothingButReading_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");
    // Four methods on four paths give 16 rows, the page root among them.
    for (const char *method : {"POST", "PUT", "DELETE", "PATCH"})
        for (const char *path : {"/api/v1/site", "/api/v1/devices/1", "/api/v1/devices/1/load", "/"})
            QTest::addRow("%s %s", method, path) << QByteArray(method) << QByteArray(path);
}

// The page and the API only read: every other method is turned down.
void tst_web_api::nothingButReading()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
    QVERIFY(socket.waitForConnected(2000));
    // A raw request with a two-byte body and Connection: close, so the server ends its answer by
    // closing and the read loop below stops.
    socket.write(method + " " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    QByteArray answer;
    // Collects the answer until the close or 3 s of silence.
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    // Characters 9 to 11 of "HTTP/1.1 405 ..." are the status code. A short or empty answer gives
    // 0 and fails.
    const int status = answer.mid(9, 3).toInt();
    // Any of the three refusals passes; a 200 fails.
    QVERIFY2(status == 404 || status == 405 || status == 400, answer.left(60).constData());
}

void tst_web_api::unknownDeviceIs404_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("device") << "/api/v1/devices/7";
    QTest::newRow("history") << "/api/v1/devices/7/history";
    QTest::newRow("csv") << "/api/v1/devices/7/history.csv";
    QTest::newRow("energy") << "/api/v1/devices/7/energy";
    // "one" is not a number, and 20 digits overflow any 64-bit integer. Both must still answer
    // 404, like an unknown address.
    QTest::newRow("not a number") << "/api/v1/devices/one";
    QTest::newRow("too long") << "/api/v1/devices/99999999999999999999";
    // The HTML device page keeps the same rule. Only /api/ paths are checked below for a JSON
    // error text.
    QTest::newRow("page") << "/device/7";
}

void tst_web_api::unknownDeviceIs404()
{
    QFETCH(QString, path);
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    QJsonObject json;
    QCOMPARE(s.get(path.toStdString(), &json), 404);
    if (path.startsWith(QLatin1String("/api/")))
        QVERIFY(!json.value("error").toString().isEmpty());
}

void tst_web_api::historyUnderTheBoundIsEveryReading()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    // Seconds 100 to 199 inclusive, since to is itself a reading's time: exactly 100 readings.
    // Without max_points the answer must not be decimated.
    const qint64 from = recorded_.firstMs + 100 * 1000, to = recorded_.firstMs + 199 * 1000;
    QJsonObject json;
    QCOMPARE(s.get(QStringLiteral("/api/v1/devices/1/history?from=%1&to=%2&fields=batteryVoltage,pvPower")
                       .arg(from).arg(to).toStdString(), &json), 200);
    QCOMPARE(json.value("readings").toInt(), 100);
    QCOMPARE(json.value("decimated").toBool(), false);
    HistoryStore store;
    QVERIFY(store.open(recorded_.path));
    // The store's own rows for the same range serve as the reference.
    const QVector<LiveSample> rows = store.readRange(from, to, 1);
    const QJsonArray volts = json.value("series").toObject().value("batteryVoltage").toArray();
    const QJsonArray power = json.value("series").toObject().value("pvPower").toArray();
    QCOMPARE(volts.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        // Each series point is a [time ms, value] pair. The time travels as a JSON double, which
        // holds millisecond epoch times exactly.
        QCOMPARE(qint64(volts.at(i).toArray().at(0).toDouble()), rows[i].timeMs);
        QCOMPARE(volts.at(i).toArray().at(1).toDouble(), rows[i].value(BatteryVoltage));
        QCOMPARE(power.at(i).toArray().at(1).toDouble(), rows[i].value(PvPower));
    }
    QCOMPARE(json.value("units").toObject().value("pvPower").toString(), QStringLiteral("W"));
}

// Two hours into 100 points: the spike and the dip both survive, and in
// every bucket the lowest and highest readings are the store's.
void tst_web_api::decimationKeepsEachBucketsExtremes()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    // to is one ms short of the next second, so span below is exactly Rows*1000 and the last
    // reading, at firstMs + 7199 s, is included.
    const qint64 from = recorded_.firstMs, to = recorded_.firstMs + Rows * 1000 - 1;
    const int maxPoints = 100;
    QJsonObject json;
    QCOMPARE(s.get(QStringLiteral("/api/v1/devices/1/history?from=%1&to=%2&fields=batteryVoltage&max_points=%3")
                       .arg(from).arg(to).arg(maxPoints).toStdString(), &json), 200);
    // readings counts every row in the range even when the answer is decimated.
    QCOMPARE(json.value("readings").toInt(), Rows);
    QCOMPARE(json.value("decimated").toBool(), true);
    const QJsonArray points = json.value("series").toObject().value("batteryVoltage").toArray();
    // With 50 buckets of up to two points each, the answer has at most 100 points and at least 50.
    QVERIFY2(points.size() <= maxPoints && points.size() >= maxPoints / 2, qPrintable(QString::number(points.size())));

    HistoryStore store;
    QVERIFY(store.open(recorded_.path));
    const QVector<LiveSample> rows = store.readRange(from, to, 1);
    // Two points per bucket, so 100 points mean 50 buckets, each 7,200,000 / 50 = 144,000 ms, or
    // 144 readings.
    const int buckets = maxPoints / 2;
    const qint64 span = to - from + 1;
    // The sentinels 1e9 and -1e9 mark empty buckets. Every bucket here holds readings, so both
    // vectors get filled.
    QVector<double> low(buckets, 1e9), high(buckets, -1e9);
    for (const LiveSample &r : rows) {
        // Integer bucketing with the multiply first in 64 bits. For example, a reading 150 s in
        // gives 150,000*50/7,200,000 = 1.04, rounded down to bucket 1.
        const int b = int((r.timeMs - from) * buckets / span);
        low[b] = qMin(low[b], r.value(BatteryVoltage));
        high[b] = qMax(high[b], r.value(BatteryVoltage));
    }
    QVector<double> gotLow(buckets, 1e9), gotHigh(buckets, -1e9);
    qint64 previous = -1;
    bool spike = false, dip = false;
    for (const QJsonValue &p : points) {
        const qint64 t = qint64(p.toArray().at(0).toDouble());
        const double v = p.toArray().at(1).toDouble();
        // Times must rise strictly: points come in time order, with no repeats, even when a
        // bucket's low comes before its high.
        QVERIFY(t > previous);
        previous = t;
        const int b = int((t - from) * buckets / span);
        gotLow[b] = qMin(gotLow[b], v);
        gotHigh[b] = qMax(gotHigh[b], v);
        // Exact double equality: the value parsed from the JSON must equal the literal 14.90, the
        // spike's count of 1490 scaled.
        spike = spike || (t == recorded_.spikeMs && v == 14.90);
        dip = dip || (t == recorded_.dipMs && v == 11.05);
    }
    // Only the extremes are compared. Each bucket's lowest and highest readings must appear, and
    // no returned point may lie below or above them.
    QCOMPARE(gotLow, low);
    QCOMPARE(gotHigh, high);
    QVERIFY(spike);
    QVERIFY(dip);
}

void tst_web_api::decimatorKeepsLowAndHighInTimeOrder()
{
    // Four buckets of 10 ms; the high comes before the low in the second.
    Decimator d(0, 39, 8, 1);
    const double values[] = {5, 1, 9, 9, 7, 2, 4, 4};
    const qint64 times[] = {0, 3, 12, 14, 15, 18, 25, 39};
    // Bucket 1 holds 9, 9, 7 and 2 at 12, 14, 15 and 18 ms, so the first 9 is its high and the 2
    // its low. Buckets 2 and 3 hold one reading each.
    for (int i = 0; i < 8; ++i)
        d.add(times[i], &values[i]);
    // finish() returns one list of points per series; [0] is the series fed above.
    const auto &out = d.finish()[0];
    QVector<QPair<qint64, double>> got;
    for (const auto &p : out)
        got.append({p.timeMs, p.value});
    // Bucket 0: low at 3, high at 0, so the high first.
    QCOMPARE(got.size(), 6);
    QCOMPARE(got[0], qMakePair(qint64(0), 5.0));
    QCOMPARE(got[1], qMakePair(qint64(3), 1.0));
    QCOMPARE(got[2], qMakePair(qint64(12), 9.0));   // first of two equal highs
    QCOMPARE(got[3], qMakePair(qint64(18), 2.0));
    QCOMPARE(got[4], qMakePair(qint64(25), 4.0));   // a bucket of one reading: once
    QCOMPARE(got[5], qMakePair(qint64(39), 4.0));
}

void tst_web_api::badParametersAreNamed_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parameter");
    // Each row gives a path under /api/v1/devices/1 and the parameter the 400 must name. A
    // misspelled name is named as written, and from after to puts the blame on from.
    QTest::newRow("max_points word") << "/history?max_points=many" << "max_points";
    QTest::newRow("max_points one") << "/history?max_points=1" << "max_points";
    QTest::newRow("max_points huge") << "/history?max_points=100000000" << "max_points";
    QTest::newRow("from not a time") << "/history?from=yesterday" << "from";
    QTest::newRow("to not a time") << "/history?to=2026-13-01" << "to";
    QTest::newRow("from after to") << "/history?from=2026-12-10&to=2026-12-09" << "from";
    QTest::newRow("unknown field") << "/history?fields=pvVoltage,sunshine" << "fields";
    QTest::newRow("empty fields") << "/history?fields=" << "fields";
    QTest::newRow("typo") << "/history?max_point=10" << "max_point";
    QTest::newRow("csv from") << "/history.csv?from=noon" << "from";
    QTest::newRow("by week") << "/energy?by=week" << "by";
    // The energy route refuses parameters it does not take, address among them.
    QTest::newRow("energy extra") << "/energy?by=day&address=2" << "address";
}

void tst_web_api::badParametersAreNamed()
{
    QFETCH(QString, query);
    QFETCH(QString, parameter);
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    QJsonObject json;
    // The bad parameter must show up both as the parameter field and as the prefix of the error
    // text, for example "max_points: ...".
    QCOMPARE(s.get(("/api/v1/devices/1" + query).toStdString(), &json), 400);
    QCOMPARE(json.value("parameter").toString(), parameter);
    QVERIFY(json.value("error").toString().startsWith(parameter + ": "));
}

void tst_web_api::energyIsTheStoresDays()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    HistoryStore store;
    QVERIFY(store.open(recorded_.path));
    const QDate today = QDate::currentDate();
    // The last 30 days, with today as the 30th.
    const QVector<EnergyPeriod> days = DayEnergy::read(store, EnergyGrouping::Day, today.addDays(-29), today, 1);
    QVERIFY(!days.isEmpty());
    double wh = 0;
    for (const EnergyPeriod &p : days)
        wh += p.generatedWh;
    // Two hours at about 500 W.
    QVERIFY2(wh > 900 && wh < 1100, qPrintable(QString::number(wh)));

    for (const char *by : {"day", "month", "year"}) {
        QJsonObject json;
        QCOMPARE(s.get(std::string("/api/v1/devices/1/energy?by=") + by, &json), 200);
        QCOMPARE(json.value("by").toString(), QString::fromLatin1(by));
        const QJsonArray periods = json.value("periods").toArray();
        QVERIFY(!periods.isEmpty());
        double sum = 0;
        for (const QJsonValue &p : periods)
            sum += p.toObject().value("generated_kwh").toDouble();
        // The API answers in kWh. Multiplied by 1000, the total must be within 1.5 Wh of the
        // store's total for every grouping, so the day, month and year periods each cover the
        // whole recording.
        QVERIFY2(qAbs(sum * 1000 - wh) < 1.5, qPrintable(QStringLiteral("%1 %2").arg(sum).arg(by)));
        const QJsonObject last = periods.last().toObject();
        // The last period's lowest and highest voltages must be exactly the dip and the spike.
        QCOMPARE(last.value("lowest_v").toDouble(), 11.05);
        QCOMPARE(last.value("highest_v").toDouble(), 14.90);
    }
    QJsonObject json;
    // Without by, the grouping is day.
    QCOMPARE(s.get("/api/v1/devices/1/energy", &json), 200);
    QCOMPARE(json.value("by").toString(), QStringLiteral("day"));
}

// Streamed in batches, the CSV is still the export's, byte for byte.
void tst_web_api::historyCsvIsTheExport()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    // Seconds 10 to 6009 inclusive: 6000 readings.
    const qint64 from = recorded_.firstMs + 10 * 1000, to = recorded_.firstMs + 6009 * 1000;
    HistoryStore store;
    QVERIFY(store.open(recorded_.path));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    // The reference file is written by the same export that the streamed answer must match.
    QVERIFY(exportCsv(store, from, to, path, ExportProgress(), 1).ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.readAll();

    std::string body;
    QCOMPARE(s.get(QStringLiteral("/api/v1/devices/1/history.csv?from=%1&to=%2").arg(from).arg(to).toStdString(),
                   nullptr, &body), 200);
    QCOMPARE(body.size(), size_t(expected.size()));
    QVERIFY(QByteArray::fromStdString(body) == expected);
    // 6000 readings give 6001 newlines, one line more than the rows.
    QCOMPARE(QByteArray::fromStdString(body).count('\n'), 6001);
}

void tst_web_api::noHistoryWithoutRecording()
{
    Served s;
    // With no history path the server runs without a recording.
    QVERIFY2(s.start(optionsFor(QString())), qPrintable(s.error));
    for (const char *path : {"/api/v1/devices/1/history", "/api/v1/devices/1/energy",
                             "/api/v1/devices/1/history.csv"}) {
        QJsonObject json;
        QCOMPARE(s.get(path, &json), 404);
        // Each history route answers 404 with an error that mentions history, while the live
        // routes keep working.
        QVERIFY(json.value("error").toString().contains("history"));
    }
    QCOMPARE(s.get("/api/v1/site"), 200);

    // A file that cannot be opened: the page goes on, its history says why.
    QTemporaryDir dir;
    QFile notSqlite(dir.filePath(QStringLiteral("h.sqlite")));
    QVERIFY(notSqlite.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are not an SQLite file, so opening the history fails. start still succeeds
    // and keeps the live page up.
    notSqlite.write(QByteArray(4096, 'x'));
    notSqlite.close();
    Served broken;
    QVERIFY2(broken.start(optionsFor(notSqlite.fileName())), qPrintable(broken.error));
    QVERIFY(!broken.server->historyError().isEmpty());
    QJsonObject json;
    // 503 here, unlike the 404 when no path is set: a history is configured but cannot be read.
    QCOMPARE(broken.get("/api/v1/devices/1/history", &json), 503);
    QVERIFY(json.value("error").toString().startsWith(QLatin1String("the history cannot be read: ")));
    QCOMPARE(broken.get("/api/v1/site"), 200);
}

void tst_web_api::languageFromAcceptLanguage_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("none") << "" << false;
    QTest::newRow("zh-CN") << "zh-CN,zh;q=0.9,en;q=0.8" << true;
    QTest::newRow("zh alone") << "zh" << true;
    QTest::newRow("en first") << "en-US,en;q=0.9,zh-CN;q=0.8" << false;
    // Weights win over order: zh-TW at 0.9 beats en at 0.5.
    QTest::newRow("weights over order") << "en;q=0.5,zh-TW;q=0.9" << true;
    // q=0 refuses zh outright, so German is all that is left.
    QTest::newRow("refused zh") << "zh;q=0,de" << false;
    QTest::newRow("German") << "de-DE" << false;
    // A matching prefix is not enough: zhx is not zh.
    QTest::newRow("zhx is not zh") << "zhx" << false;
}

void tst_web_api::languageFromAcceptLanguage()
{
    QFETCH(QString, header);
    QFETCH(bool, chinese);
    // A pure check of the header text, with no server involved.
    QCOMPARE(WebTexts::prefersChinese(header.toStdString()), chinese);
}

void tst_web_api::pagesInBothLanguages()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    auto c = s.client();
    const auto en = c.Get("/", httplib::Headers{{"Accept-Language", "en-GB"}});
    QVERIFY(en && en->status == 200);
    QVERIFY(en->body.find("Solar site") != std::string::npos);
    // The site card shows PV power but not PV voltage, so the pvVoltage span must be absent and
    // the pvPower span present.
    QVERIFY(en->body.find("<span data-key=\"pvVoltage\">") == std::string::npos);   // not on the card
    QVERIFY(en->body.find("<span data-key=\"pvPower\">") != std::string::npos);
    // The model is text, never markup.
    QVERIFY(en->body.find("SIM-&lt;b&gt;") != std::string::npos);
    QVERIFY(en->body.find("SIM-<b>") == std::string::npos);
    const auto zh = c.Get("/device/1", httplib::Headers{{"Accept-Language", "zh-CN"}});
    QVERIFY(zh && zh->status == 200);
    // A zh-CN request gets Content-Language zh-CN and a page whose lang attribute says the same.
    QCOMPARE(zh->get_header_value("Content-Language"), std::string("zh-CN"));
    QVERIFY(zh->get_header_value("Content-Security-Policy").find("default-src 'self'") == 0);
    QVERIFY(zh->body.find("lang=\"zh-CN\"") != std::string::npos);
    // The count 3551 shows as 35.51, and the temperature -3 as -3.
    QVERIFY(zh->body.find("<span data-key=\"pvVoltage\">35.51</span>") != std::string::npos);
    QVERIFY(zh->body.find("<span data-key=\"batteryTemperature\">-3</span>") != std::string::npos);
    // The PV state as the window names it, a text it does not know as it is.
    QVERIFY(zh->body.find("<span data-key=\"pvStateText\">发电中</span>") != std::string::npos);
    QVERIFY(zh->body.find("<span data-key=\"chargeStageText\">Float &quot;2&quot;</span>") != std::string::npos);
    // Chinese words where English ones stand on the English page.
    QVERIFY(zh->body.find("Basic information") == std::string::npos);
    const auto enDevice = c.Get("/device/1");
    // With no Accept-Language header the device page is in English.
    QVERIFY(enDevice && enDevice->body.find("Basic information") != std::string::npos);
}

void tst_web_api::loginAgainstHtpasswd()
{
    // -B asks for bcrypt and -C 5 sets its cost; a low cost keeps hashing quick.
    const QString line = htpasswdLine({"-nbB", "-C", "5", "anna", "s3cret"});
    // htpasswd writes bcrypt hashes with the $2y$ prefix.
    QVERIFY2(line.startsWith(QLatin1String("anna:$2y$")), qPrintable(line));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("htpasswd"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(line.toLatin1() + "\n");
    file.close();
    WebOptions options = optionsFor(recorded_.path);
    options.htpasswdPath = path;
    Served s;
    QVERIFY2(s.start(options), qPrintable(s.error));
    // A readable htpasswd file turns login on.
    QVERIFY(s.server->loginRequired());

    struct Case
    {
        const char *user;
        const char *password;
        int status;
    };
    // No credentials, a wrong password, an unknown user, the right pair twice, and a password that
    // differs only in case. Only the exact pair passes.
    for (const Case &k : {Case{nullptr, nullptr, 401}, Case{"anna", "wrong", 401}, Case{"bob", "s3cret", 401},
                          Case{"anna", "s3cret", 200}, Case{"anna", "s3cret", 200}, Case{"anna", "S3cret", 401}}) {
        // The unknown path answers 404 only after login; before login it gets 401 like the rest.
        for (const char *path : {"/api/v1/site", "/", "/metrics-not-here"}) {
            auto c = s.client();
            if (k.user)
                c.set_basic_auth(k.user, k.password);
            const auto res = c.Get(path);
            QVERIFY(res);
            // For example, anna with s3cret on /metrics-not-here wants 404, and every refused case
            // wants 401 on all three paths.
            const int want = k.status == 200 && std::string(path) == "/metrics-not-here" ? 404 : k.status;
            QCOMPARE(res->status, want);
            if (want == 401) {
                QVERIFY(res->get_header_value("WWW-Authenticate").find("Basic") == 0);
                // A refusal carries a Basic challenge and no site data: SN1, device 1's serial,
                // must not appear.
                QVERIFY(res->body.find("SN1") == std::string::npos);
            }
        }
    }
}

void tst_web_api::otherHashKindsAreRefusedAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("MD5") << QStringList{"-nbm", "anna", "x"};
    QTest::newRow("SHA1") << QStringList{"-nbs", "anna", "x"};
    QTest::newRow("plain") << QStringList{"-nbp", "anna", "x"};
}

void tst_web_api::otherHashKindsAreRefusedAtStart()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("htpasswd"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(htpasswdLine({"-nbB", "-C", "5", "bob", "y"}).toLatin1() + "\n"
               + htpasswdLine(arguments).toLatin1() + "\n");
    file.close();
    WebOptions options = optionsFor(recorded_.path);
    options.htpasswdPath = path;
    Served s;
    // The whole file is refused at start, even though bob's line is valid.
    QVERIFY(!s.start(options));
    QVERIFY2(s.error.contains(QLatin1String("line 2")) && s.error.contains(QLatin1String("not a bcrypt hash"))
                 && s.error.contains(QLatin1String("anna")),
             qPrintable(s.error));
}

void tst_web_api::tlsServesTheApi()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // A self-signed certificate for 127.0.0.1. -nodes leaves the key unencrypted, so the server
    // can load it without a passphrase.
    openssl.start(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                              "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    WebOptions options = optionsFor(recorded_.path);
    options.certFile = cert;
    options.keyFile = key;
    Served s;
    QVERIFY2(s.start(options), qPrintable(s.error));
    QVERIFY(s.server->tls());
    httplib::SSLClient client("127.0.0.1", s.server->port());
    // The certificate is self-signed, so the client skips verification.
    client.enable_server_certificate_verification(false);
    client.set_read_timeout(5, 0);
    // Two requests through the same client, each expected to return device 1's reading.
    for (int i = 0; i < 2; ++i) {
        const auto res = client.Get("/api/v1/devices/1");
        QVERIFY(res);
        QCOMPARE(res->status, 200);
        QVERIFY(res->body.find("\"pvVoltage\":35.51") != std::string::npos);
    }
    // Plain HTTP on the TLS port gets nothing served.
    QJsonObject json;
    // Any answer other than 200 passes, including -1 for no response at all.
    QVERIFY(s.get("/api/v1/site", &json) != 200);

    // A key of another certificate is refused at start.
    WebOptions wrong = options;
    QProcess other;
    const QString otherKey = dir.filePath(QStringLiteral("other.pem"));
    // genrsa makes a fresh key that does not belong to the certificate. start must fail and name
    // key_file.
    other.start(QStringLiteral("openssl"), {"genrsa", "-out", otherKey, "2048"});
    QVERIFY(other.waitForFinished(30000) && other.exitCode() == 0);
    wrong.keyFile = otherKey;
    Served refused;
    QVERIFY(!refused.start(wrong));
    QVERIFY2(refused.error.contains(QLatin1String("key_file")), qPrintable(refused.error));
}

void tst_web_api::pathsOutsideTheServedSetAreRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    // Each target would reach /etc/passwd if resolved against the file system: plain ..,
    // percent-encoded dots, .. after a file name, a doubled slash, and .. after page and API
    // routes.
    QTest::newRow("dot dot") << QByteArray("/static/../../../../etc/passwd");
    QTest::newRow("encoded") << QByteArray("/static/%2e%2e/%2e%2e/%2e%2e/etc/passwd");
    QTest::newRow("behind a file") << QByteArray("/static/chart.js/../../../../etc/passwd");
    QTest::newRow("absolute") << QByteArray("//etc/passwd");
    QTest::newRow("device") << QByteArray("/device/1/../../etc/passwd");
    QTest::newRow("history") << QByteArray("/api/v1/devices/1/../../../../etc/passwd");
}

// Written on a raw socket: a client library would tidy the path first.
void tst_web_api::pathsOutsideTheServedSetAreRefused()
{
    QFETCH(QByteArray, target);
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
    QVERIFY(socket.waitForConnected(2000));
    // Raw bytes keep the .. and %2e in the path exactly as written.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(3000))
        answer += socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 404") || answer.startsWith("HTTP/1.1 400"), answer.left(80).constData());
    // A passwd file's lines start with a user name and a colon, root: among them, so its absence
    // shows no file content came back.
    QVERIFY(!answer.contains("root:"));
}

void tst_web_api::hugeHeadIsTurnedAway()
{
    Served s;
    QVERIFY2(s.start(optionsFor(recorded_.path)), qPrintable(s.error));
    // Two heads of more than 1 MiB each, one in a header value and one in the request path.
    for (const QByteArray &request : {"GET /api/v1/site HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(1 << 20, 'a')
                                          + "\r\n\r\n",
                                      "GET /" + QByteArray(1 << 20, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
        QVERIFY(socket.waitForConnected(2000));
        socket.write(request);
        QByteArray answer;
        // Reads while the socket is connected, since the server may close once it has answered.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(3000))
            answer += socket.readAll();
        // One last readAll collects bytes that arrived along with the close.
        answer += socket.readAll();
        // Both heads get 431, Request Header Fields Too Large.
        QVERIFY2(answer.startsWith("HTTP/1.1 431"), answer.left(80).constData());
    }
    // The server still answers a normal request afterwards.
    QCOMPARE(s.get("/api/v1/site"), 200);
}

// 200 connections that never send, and 60 that send a byte a second: the
// API and the metrics on the same server answer within a second meanwhile.
void tst_web_api::silentConnectionsDoNotHoldTheServer()
{
    WebOptions options = optionsFor(recorded_.path);
    // Raised to 5 s so the tricklers, whose heads never end, stay open through the 3 s loop below.
    options.limits.headTimeoutMs = 5000;
    Served s;
    s.server = std::make_unique<WebServer>(options);
    s.server->publish(siteWith({1, 2}));
    // Added before start, so /metrics is served beside the API.
    s.server->addPlainRoute("/metrics", [] { return std::string("solar_up 1\n"); }, "text/plain");
    QVERIFY2(s.server->start(s.error), qPrintable(s.error));

    std::vector<std::unique_ptr<QTcpSocket>> silent;
    // 200 silent and 60 trickling connections, 260 in all, against the 8 workers set in
    // optionsFor.
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
    }
    std::vector<std::unique_ptr<QTcpSocket>> trickling;
    for (int i = 0; i < 60; ++i) {
        trickling.push_back(std::make_unique<QTcpSocket>());
        trickling.back()->connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
    }
    for (auto &c : silent)
        QVERIFY(c->waitForConnected(2000));
    for (auto &c : trickling)
        QVERIFY(c->waitForConnected(2000));
    QElapsedTimer open;
    open.start();
    int round = 0;
    while (open.elapsed() < 3000) {
        for (auto &c : trickling) {
            // The first round sends a request line and later rounds one byte each, so the head
            // never ends.
            c->write(round == 0 ? "GET /api/v1/site HTTP/1.1\r\n" : "X");
            c->flush();
        }
        ++round;
        for (const char *path : {"/metrics", "/api/v1/site"}) {
            QElapsedTimer clock;
            clock.start();
            std::string body;
            QCOMPARE(s.get(path, nullptr, &body), 200);
            // Each of the two requests must finish in under a second while the other connections
            // stay open.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!body.empty());
        }
        QTest::qWait(300);
    }
    // Past the head time-out the tricklers are let go.
    QVERIFY(QTest::qWaitFor([&] {
        for (auto &c : trickling)
            if (c->state() == QAbstractSocket::ConnectedState)
                return false;
        return true;
    }, 8000));
}

// 64 clients open the event stream or a big answer and never read: the
// publisher never waits, and a client that reads gets every event.
void tst_web_api::clientsThatNeverReadDoNotStallEvents()
{
    WebOptions options = optionsFor(recorded_.path);
    // Twice the usual workers, while 64 stuck clients plus the reader connect.
    options.limits.workers = 16;
    Served s;
    QVERIFY2(s.start(options), qPrintable(s.error));

    // The reading client first, so it has a stream.
    std::string received;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        httplib::Client c("127.0.0.1", s.server->port());
        c.set_read_timeout(10, 0);
        // The callback appends each chunk and returns !done; returning false ends the stream,
        // which is how the thread is stopped at the end.
        c.Get("/api/v1/events", [&](const char *data, size_t n) {
            received.append(data, n);
            return !done;
        });
    });
    // ": live" is a server-sent-events comment line. Waiting for it before the stuck clients
    // connect ensures the reader's stream is already open.
    QVERIFY(QTest::qWaitFor([&] { return received.find(": live") != std::string::npos; }, 5000));

    std::vector<std::unique_ptr<QTcpSocket>> stuck;
    for (int i = 0; i < 64; ++i) {
        stuck.push_back(std::make_unique<QTcpSocket>());
        // A one-byte read buffer makes QTcpSocket stop taking data once it holds a byte, so the
        // server's writes to these clients soon fill up.
        stuck.back()->setReadBufferSize(1);
        stuck.back()->connectToHost(QHostAddress::LocalHost, quint16(s.server->port()));
        QVERIFY(stuck.back()->waitForConnected(2000));
        // Odd clients open the event stream and even ones ask for the whole CSV from time 0: 32 of
        // each.
        stuck.back()->write(i % 2 ? "GET /api/v1/events HTTP/1.1\r\nHost: x\r\n\r\n"
                                  : "GET /api/v1/devices/1/history.csv?from=0 HTTP/1.1\r\nHost: x\r\n\r\n");
        stuck.back()->flush();
    }
    QTest::qWait(300);

    DeviceView device = s.server->site()->devices[0];
    QElapsedTimer clock;
    clock.start();
    qint64 slowest = 0;
    // 200 publishes with PvVoltage counts from 4000 to 4199; the last shows as 41.99 below.
    const int events = 200;
    for (int i = 0; i < events; ++i) {
        device.sample.counts[PvVoltage] = 4000 + i;
        QElapsedTimer one;
        one.start();
        s.server->publishReading(device);
        // nsecsElapsed is in ns, so the bound below, 200*1000*1000, is 200 ms.
        slowest = qMax(slowest, one.nsecsElapsed());
        QTest::qWait(5);
    }
    // A publisher held by a client would wait a write time-out (a second).
    QVERIFY2(slowest < 200 * 1000 * 1000, qPrintable(QString::number(slowest)));
    QVERIFY(QTest::qWaitFor([&] { return received.find("\"pvVoltage\":41.99") != std::string::npos; }, 5000));
    int count = 0;
    // ++at steps past each match so the search moves on. The count must be exactly 200, one event
    // per publish, none lost or doubled.
    for (size_t at = 0; (at = received.find("event: reading", at)) != std::string::npos; ++at)
        ++count;
    QCOMPARE(count, events);
    QCOMPARE(s.get("/api/v1/site"), 200);
    done = true;
    // One more publish after done wakes the callback, which then returns false so the Get returns
    // and join does not wait out the 10 s read time-out.
    s.server->publishReading(device);
    reader.join();
}

// /metrics served on the page's server answers what the endpoint on a
// server of its own answers, byte for byte.
void tst_web_api::metricsBesideThePageAreTheEndpointsBytes()
{
    std::vector<DeviceMetrics> devices(2);
    for (size_t i = 0; i < devices.size(); ++i) {
        devices[i].address = int(i) + 1;
        // Each serial holds a quote, so the label text is not plain and both servers must render
        // it identically.
        devices[i].serial = "SN\"" + std::to_string(i);
        devices[i].up = true;
        devices[i].haveSample = true;
        devices[i].sample.counts[PvVoltage] = 3551 + qint64(i);
        devices[i].sample.statusWord = 0x005;
        // Answer count 1234 and 7 round-trip times in bucket 2, with the total count matching the
        // bucket.
        devices[i].kinds[0].answered = 1234;
        devices[i].kinds[0].rttBuckets[2] = 7;
        devices[i].kinds[0].rttCount = 7;
    }
    MetricsEndpoint metrics;
    metrics.publish(devices);
    metrics.setDroppedReadings(3);
    QString error;
    // The endpoint's own server, on a free loopback port.
    QVERIFY2(metrics.start("127.0.0.1", 0, error), qPrintable(error));
    Served s;
    s.server = std::make_unique<WebServer>(optionsFor(recorded_.path));
    s.server->publish(siteWith({1}));
    // serveOn adds /metrics to the page's httplib server before that server starts.
    metrics.serveOn(s.server->http());
    QVERIFY2(s.server->start(s.error), qPrintable(s.error));

    httplib::Client own("127.0.0.1", metrics.port());
    const auto alone = own.Get("/metrics");
    std::string beside;
    QCOMPARE(s.get("/metrics", nullptr, &beside), 200);
    QVERIFY(alone && alone->status == 200);
    QCOMPARE(QByteArray::fromStdString(beside), QByteArray::fromStdString(alone->body));
    // Both answers must also equal render() itself.
    QCOMPARE(QByteArray::fromStdString(beside), QByteArray::fromStdString(metrics.render()));
    // The dropped count set above appears as its own line.
    QVERIFY(beside.find("solar_history_dropped_readings_total 3\n") != std::string::npos);
    QCOMPARE(s.get("/api/v1/site"), 200);   // the page is still there
    // Both servers are stopped before the objects go out of scope.
    s.server->stop();
    metrics.stop();
}

QTEST_MAIN(tst_web_api)
#include "tst_web_api.moc"
