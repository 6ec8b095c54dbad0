// The logger's web page: /api/v1/site for a bus of 32 devices, a day of
// one-second readings decimated for the device page's curves, and the bytes
// of the first page (without the charting library, which browsers keep).
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <httplib.h>

#include "bench_support.h"
#include "history_store.h"
#include "web_server.h"

namespace {

constexpr int Devices = 32;
constexpr int DayRows = 86400;

SiteViewPtr busOf32()
{
    // A site of 32 answering devices, each with a sample, identity and today's energy, as
    // published to the server without any bus behind it.
    auto site = std::make_shared<SiteView>();
    site->timeMs = QDateTime::currentMSecsSinceEpoch();
    site->recording = true;
    for (int i = 0; i < Devices; ++i) {
        DeviceView d;
        d.address = i + 1;
        d.answering = true;
        d.haveSample = true;
        d.sample.address = d.address;
        d.sample.timeMs = site->timeMs;
        for (int v = 0; v < LiveValueCount; ++v)
            d.sample.counts[v] = 1000 + 37 * v + i;
        d.sample.statusWord = quint32(i % 3);
        d.sample.chargeStageText = QStringLiteral("MPPT");
        d.sample.pvStateText = QStringLiteral("Generating");
        d.haveIdentity = true;
        d.identity.address = d.address;
        d.identity.model = QStringLiteral("SIM-MPPT2012");
        // Serial numbers run from ...10 to ...41, so every device's text has the same length.
        d.identity.serialNumber = QStringLiteral("SN24060100%1").arg(10 + i);
        d.identity.version = QStringLiteral("HRV1.2,SFV10.5");
        d.identity.factoryInfo = QStringLiteral("Solar Simulation Works, Test Bench 1");
        d.haveEnergy = true;
        d.energyDay = QDate::currentDate();
        d.generatedTodayWh = 4321.5;
        d.consumedTodayWh = 987.25;
        d.answered = 123456;
        site->devices.push_back(d);
    }
    return site;
}

// Gives the median of the rounds in milliseconds, or -1 as soon as one round fails; each caller's
// target test requires a value of at least 0, so a failure reports the target missed.
double medianMs(int rounds, const std::function<bool()> &once)
{
    QVector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!once())
            return -1;
        ms << clock.nsecsElapsed() / 1e6;
    }
    return median(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    reportNote(machineDescription());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const qint64 to = QDateTime::currentMSecsSinceEpoch();
    // One row a second for the 86400 seconds that end now, so the history request below covers
    // exactly a day.
    const qint64 from = to - qint64(DayRows) * 1000;
    {
        HistoryStore store;
        if (!store.open(path)) {
            reportNote(store.errorString());
            return 1;
        }
        store.setBatchLimits(5000, 60000);
        LiveSample s;
        s.address = 1;
        s.chargeStageText = QStringLiteral("MPPT");
        for (int i = 0; i < DayRows; ++i) {
            s.timeMs = from + qint64(i) * 1000;
            for (int v = 0; v < LiveValueCount; ++v)
                s.counts[v] = 1000 + (i * (v + 3)) % 997;
            store.append(s);
        }
        // flush writes out what is still batched, and the store's scope closes it before the
        // server opens the same file.
        store.flush();
    }

    WebOptions options;
    options.historyPath = path;
    WebServer server(options);
    // The site is published before start, so the first request already finds all 32 devices.
    server.publish(busOf32());
    QString error;
    if (!server.start(error)) {
        reportNote(error);
        return 1;
    }
    httplib::Client client("127.0.0.1", server.port());
    // Keep-alive reuses one connection, so the medians hold request handling rather than
    // connection set-up.
    client.set_keep_alive(true);
    client.set_read_timeout(10, 0);

    size_t siteBytes = 0;
    // 300 rounds; the size recorded is that of the last answer.
    const double siteMs = medianMs(300, [&] {
        const auto res = client.Get("/api/v1/site");
        siteBytes = res ? res->body.size() : 0;
        return res && res->status == 200;
    });
    reportNote(QStringLiteral("/api/v1/site: %1 bytes for %2 devices").arg(siteBytes).arg(Devices));
    reportResult(QStringLiteral("/api/v1/site for %1 devices, median time to the whole answer").arg(Devices),
                 siteMs, QStringLiteral("ms"), QStringLiteral("<= 5 ms"), siteMs / 5.0, siteMs >= 0 && siteMs <= 5.0);

    const std::string history = "/api/v1/devices/1/history?from=" + std::to_string(from) + "&to=" + std::to_string(to);
    size_t points = 0;
    const double historyMs = medianMs(15, [&] {
        const auto res = client.Get(history.c_str());
        // Counts every '[' in the body, so the figure includes any enclosing arrays as well as the
        // points.
        points = res ? size_t(std::count(res->body.begin(), res->body.end(), '[')) : 0;
        return res && res->status == 200;
    });
    reportNote(QStringLiteral("24 h of one-second readings, 5 values, decimated to %1 points in all").arg(points));
    reportResult(QStringLiteral("24 h history of one-second readings, decimated, median"), historyMs,
                 QStringLiteral("ms"), QStringLiteral("<= 50 ms"), historyMs / 50.0, historyMs >= 0 && historyMs <= 50.0);

    // What a browser loads for the page, apart from Chart.js.
    const auto bytesOf = [&](std::initializer_list<const char *> paths) {
        size_t sum = 0;
        for (const char *p : paths) {
            // Asking for the identity encoding makes each size the uncompressed body; a failed
            // request counts as 0 bytes.
            const auto res = client.Get(p, httplib::Headers{{"Accept-Encoding", "identity"}});
            sum += res ? res->body.size() : 0;
        }
        return sum;
    };
    const size_t site = bytesOf({"/", "/static/page.css", "/static/page.js"});
    const size_t device = bytesOf({"/device/1", "/static/page.css", "/static/page.js"});
    reportNote(QStringLiteral("/ with %1 devices, its style and script: %2 bytes; /device/1 with them: %3 bytes")
                   .arg(Devices).arg(site).arg(device));
    // The larger of the two pages is judged, in units of 1024 bytes, against the 100 KB target.
    const double kb = double(std::max(site, device)) / 1024.0;
    reportResult(QStringLiteral("first page without the charting library, the larger of / and /device/1"), kb,
                 QStringLiteral("KB"), QStringLiteral("<= 100 KB"), kb / 100.0, kb <= 100.0);
    server.stop();
    return 0;
}
