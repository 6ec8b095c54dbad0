/*
 * Serves the live site over HTTP: HTML pages, static assets, a JSON API, a CSV export and a
 * server-sent event stream. The polling thread hands in snapshots through publish() and readings
 * through publishReading(). Handler threads read the latest snapshot under siteMutex_ and share
 * the history store under historyMutex_. EventHub keeps a bounded queue for each event stream,
 * filled by publish() and drained by next(), and its close() in stop() ends every stream. start()
 * loads users, TLS, texts, Chart.js and the history, and registers the routes before it starts
 * listening.
 */
#include "web_server.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#include "csv_export.h"
#include "day_energy.h"
#include "history_store.h"
#include "web_pages.h"

struct EventHub::Client
{
    // Events wait here until the stream's worker takes them; publish() caps the queue at
    // QueueLimit entries.
    std::deque<std::string> queue;
};

std::shared_ptr<EventHub::Client> EventHub::subscribe()
{
    // The returned pointer is the client's identity: next() and unsubscribe() work on this same
    // pointer.
    auto client = std::make_shared<Client>();
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.push_back(client);
    return client;
}

void EventHub::unsubscribe(const std::shared_ptr<Client> &client)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Erase-remove drops the client; a client that is unknown or already removed leaves the list
    // as it was.
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void EventHub::publish(const std::string &event)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto &client : clients_) {
            // A full queue drops its oldest event, so a slow client loses old readings instead of
            // letting memory grow without bound.
            if (client->queue.size() >= QueueLimit)
                client->queue.pop_front();
            client->queue.push_back(event);
        }
    }
    // The notify comes after the lock is released, so woken workers need not wait for it.
    changed_.notify_all();
}

std::string EventHub::next(const std::shared_ptr<Client> &client, int ms, bool *closed)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Wakes on a new event, on close(), or after ms milliseconds; the predicate also covers
    // spurious wakeups.
    changed_.wait_for(lock, std::chrono::milliseconds(ms),
                      [&] { return closed_ || !client->queue.empty(); });
    *closed = closed_;
    // An empty string means nothing arrived in time or the hub is closed; *closed tells the two
    // apart.
    if (closed_ || client->queue.empty())
        return std::string();
    std::string event = std::move(client->queue.front());
    client->queue.pop_front();
    return event;
}

void EventHub::close()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // closed_ is never cleared, so after stop() every next() returns at once with closed set.
        closed_ = true;
    }
    changed_.notify_all();
}

size_t EventHub::clients() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_.size();
}

namespace {

// One day in milliseconds, the default length of a history range.
constexpr qint64 DayMs = 86400000;
// Rows per CSV chunk before the export lets go of the history lock.
constexpr int CsvRowsPerChunk = 2000;
// Upper bound for max_points, which keeps the buffers of one history request bounded.
constexpr int MaxPointsLimit = 100000;

const char *const JsonType = "application/json";

// Answers 400 with a message that starts with the parameter's name and also names it in the
// parameter field.
void badParameter(httplib::Response &res, const std::string &parameter, const std::string &why)
{
    res.status = 400;
    res.set_content(errorJson(parameter + ": " + why, parameter), JsonType);
}

// Names the first parameter the endpoint does not know: a typo is an error,
// not a silent default.
bool onlyKnownParameters(const httplib::Request &req, httplib::Response &res,
                         std::initializer_list<const char *> known)
{
    // Example: /api/v1/site?x=1 answers 400 naming x; an endpoint given an empty list accepts no
    // query parameter at all.
    for (const auto &p : req.params) {
        if (std::none_of(known.begin(), known.end(), [&](const char *k) { return p.first == k; })) {
            badParameter(res, p.first, "not a parameter of this endpoint");
            return false;
        }
    }
    return true;
}

// ISO 8601 as the export takes it, or milliseconds since the epoch.
bool timeParameter(const httplib::Request &req, httplib::Response &res, const char *name, qint64 *ms)
{
    if (!req.has_param(name))
        return true;
    const QString text = QString::fromStdString(req.get_param_value(name)).trimmed();
    // One to fifteen digits are read as epoch milliseconds; anything else has to parse as ISO
    // 8601. An absent parameter leaves *ms untouched, so the caller's default stands.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,15}$"));
    if (digits.match(text).hasMatch()) {
        *ms = text.toLongLong();
        return true;
    }
    if (!parseIsoTime(text, ms)) {
        badParameter(res, name, "not an ISO 8601 time (2026-12-10T08:00:00+01:00) or milliseconds since 1970");
        return false;
    }
    return true;
}

// from and to of a history request: the last 24 hours unless given.
bool rangeParameters(const httplib::Request &req, httplib::Response &res, qint64 *from, qint64 *to)
{
    *to = QDateTime::currentMSecsSinceEpoch();
    // to is resolved first because the default from depends on it: with only to given, from is 24
    // hours before that to.
    if (!timeParameter(req, res, "to", to))
        return false;
    *from = *to - DayMs;
    if (!timeParameter(req, res, "from", from))
        return false;
    // Equal from and to pass; only a reversed range is refused.
    if (*from > *to) {
        badParameter(res, "from", "later than to");
        return false;
    }
    return true;
}

std::string isoTime(qint64 ms)
{
    QByteArray out;
    // Uses the local UTC offset in force at that instant, so times on either side of a
    // daylight-saving change each keep their own offset.
    appendIsoTime(out, ms, QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc());
    return out.toStdString();
}

// A page runs only its own files: nothing injected runs, nothing frames it.
void pageHeaders(httplib::Response &res, bool zh)
{
    res.set_header("Content-Language", zh ? "zh-CN" : "en");
    // default-src 'self' refuses inline script, so pages carry their data only in the non-executed
    // JSON block and run the scripts under /static.
    res.set_header("Content-Security-Policy",
                   "default-src 'self'; img-src 'self' data:; object-src 'none'; base-uri 'none'; "
                   "frame-ancestors 'none'");
    res.set_header("X-Frame-Options", "DENY");
}

bool readResource(const QString &path, std::string &out)
{
    // False when the file cannot be opened; out is then left as it was.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    out = file.readAll().toStdString();
    return true;
}

} // namespace

WebServer::WebServer(const WebOptions &options)
    : options_(options), http_(options.limits), site_(std::make_shared<SiteView>())
{
}

WebServer::~WebServer() { stop(); }

bool WebServer::start(QString &error)
{
    // Registers the built-in web resources so the :/web paths read in routes() resolve.
    Q_INIT_RESOURCE(web);
    if (!options_.htpasswdPath.isEmpty()) {
        std::vector<HtpasswdEntry> entries;
        if (!readHtpasswd(options_.htpasswdPath, entries, error))
            return false;
        users_.setEntries(std::move(entries));
    }
    // Certificate and key must both be set or both be empty; one alone is an error.
    if (options_.certFile.isEmpty() != options_.keyFile.isEmpty()) {
        error = QStringLiteral("[web] cert_file and key_file go together");
        return false;
    }
    if (!options_.certFile.isEmpty()
        && !http_.useTls(options_.certFile.toStdString(), options_.keyFile.toStdString(), error))
        return false;
    texts_.load();
    // Missing only when libjs-chart.js is not installed: the page then shows
    // its values without curves.
    readResource(options_.chartJsPath, chartJs_);
    // A history that cannot be read costs the page its curves, not the
    // logger its start: polling and recording go on without it.
    if (!options_.historyPath.isEmpty()) {
        history_ = std::make_unique<HistoryStore>();
        if (!history_->open(options_.historyPath)) {
            historyError_ = history_->errorString();
            // The store is dropped and its error kept; historyOpen() then reports 503 instead of
            // the 404 for a logger with no history configured.
            history_.reset();
        }
    }
    // Routes are registered, and the page assets read into memory, before listening begins.
    routes();
    return http_.start(options_.host, options_.port, error);
}

void WebServer::stop()
{
    events_.close();
    // The hub is closed first, so each stream's provider returns false on its next call instead of
    // waiting for more events.
    http_.stop();
    if (history_)
        history_->close();
}

void WebServer::publish(SiteViewPtr site)
{
    std::lock_guard<std::mutex> lock(siteMutex_);
    // Only the pointer swap is locked; a reader that holds the old snapshot keeps it alive.
    site_ = std::move(site);
}

SiteViewPtr WebServer::site() const
{
    std::lock_guard<std::mutex> lock(siteMutex_);
    // Returns a shared copy of the pointer, so the caller's snapshot stays valid after the next
    // publish().
    return site_;
}

void WebServer::publishReading(const DeviceView &device)
{
    // With no stream open, no JSON is built.
    if (events_.clients() == 0)
        return;
    // One server-sent event: an event name line, a data line, and a blank line that ends it.
    // appendDeviceJson gets withLink false here and true in the device endpoint.
    std::string event = "event: reading\ndata: ";
    appendDeviceJson(event, device, false);
    event += "\n\n";
    events_.publish(event);
}

bool WebServer::authorised(const httplib::Request &req, httplib::Response &res) const
{
    // With no users configured every request passes; otherwise the Authorization header has to
    // match an entry.
    if (users_.empty() || users_.allows(req.get_header_value("Authorization")))
        return true;
    res.status = 401;
    res.set_header("WWW-Authenticate", "Basic realm=\"solar-logger\", charset=\"UTF-8\"");
    res.set_content(errorJson("a user name and password are needed"), JsonType);
    return false;
}

// body is called anew for each request; body and type are copied into the handler.
void WebServer::addPlainRoute(const std::string &path, std::function<std::string()> body, const std::string &type)
{
    http_.Get(path, [body, type](const httplib::Request &, httplib::Response &res) {
        res.set_content(body(), type.c_str());
    });
}

bool WebServer::knownDevice(const httplib::Request &req, httplib::Response &res, int *address,
                            const SiteView *in) const
{
    bool ok = false;
    *address = QString::fromStdString(req.matches[1].str()).toInt(&ok);
    // When no snapshot is passed in, the current one is fetched and held in now for the whole
    // check.
    const SiteViewPtr now = in ? SiteViewPtr() : this->site();
    const SiteView *site = in ? in : now.get();
    if (ok && site->device(*address))
        return true;
    res.status = 404;
    res.set_content(errorJson("no device at address " + req.matches[1].str()), JsonType);
    return false;
}

bool WebServer::historyOpen(httplib::Response &res)
{
    if (history_)
        return true;
    // 503 when a history was configured but could not be opened, 404 when none was configured.
    if (!historyError_.isEmpty()) {
        res.status = 503;
        res.set_content(errorJson("the history cannot be read: " + historyError_.toStdString()), JsonType);
        return false;
    }
    res.status = 404;
    res.set_content(errorJson("the logger does not record a history"), JsonType);
    return false;
}

void WebServer::routes()
{
    // Runs before every route: it sets the nosniff and no-store headers on every response, then
    // ends the request with 401 when it is not authorised.
    http_.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Cache-Control", "no-store");
        return authorised(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
    });
    http_.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
        // A handler that already wrote a body keeps it; only error responses with an empty body
        // get a message, as JSON under /api/ and as plain text elsewhere.
        if (!res.body.empty())
            return;
        const std::string message = res.status == 404 ? "no such page" : "HTTP status " + std::to_string(res.status);
        if (req.path.compare(0, 5, "/api/") == 0)
            res.set_content(errorJson(message), JsonType);
        else
            res.set_content(message + "\n", "text/plain; charset=utf-8");
    });

    http_.Get("/", [this](const httplib::Request &req, httplib::Response &res) {
        // The language follows each request's Accept-Language header.
        const bool zh = WebTexts::prefersChinese(req.get_header_value("Accept-Language"));
        pageHeaders(res, zh);
        res.set_content(sitePage(*site(), texts_, zh), "text/html; charset=utf-8");
    });
    http_.Get(R"(/device/(\d{1,9}))", [this](const httplib::Request &req, httplib::Response &res) {
        int address = 0;
        const bool zh = WebTexts::prefersChinese(req.get_header_value("Accept-Language"));
        const SiteViewPtr site = this->site();
        bool ok = false;
        // The device is looked up in the same snapshot that is rendered, so it cannot vanish
        // between the check and the page.
        address = QString::fromStdString(req.matches[1].str()).toInt(&ok);
        const DeviceView *device = ok ? site->device(address) : nullptr;
        if (!device) {
            res.status = 404;
            res.set_content(texts_.page(zh, QT_TRANSLATE_NOOP("WebPage", "No device at this address.")).toStdString() + "\n",
                            "text/plain; charset=utf-8");
            return;
        }
        pageHeaders(res, zh);
        res.set_content(devicePage(*site, *device, texts_, zh), "text/html; charset=utf-8");
    });
    // The page's own script and style, and Debian's Chart.js: a fixed set,
    // nothing is looked up from the path a client sends.
    for (const auto &asset : {std::make_pair("/static/page.js", "application/javascript; charset=utf-8"),
                              std::make_pair("/static/page.css", "text/css; charset=utf-8")}) {
        std::string body;
        // mid(7) strips "/static", so /static/page.js is read from :/web/page.js; each file is
        // read once here and then served from memory.
        readResource(QStringLiteral(":/web") + QString::fromLatin1(asset.first).mid(7), body);
        const std::string type = asset.second;
        http_.Get(asset.first, [body, type](const httplib::Request &, httplib::Response &res) {
            res.set_header("Cache-Control", "max-age=3600");
            res.set_content(body, type.c_str());
        });
    }
    http_.Get("/static/chart.js", [this](const httplib::Request &, httplib::Response &res) {
        // Without Chart.js the route answers a bare 404, which the error handler fills with a
        // plain-text message.
        if (chartJs_.empty()) {
            res.status = 404;
            return;
        }
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(chartJs_, "application/javascript; charset=utf-8");
    });

    http_.Get("/api/v1/site", [this](const httplib::Request &req, httplib::Response &res) {
        // An empty list: any query parameter at all is refused.
        if (onlyKnownParameters(req, res, {}))
            res.set_content(siteJson(*site()), JsonType);
    });
    http_.Get(R"(/api/v1/devices/(\d{1,9}))", [this](const httplib::Request &req, httplib::Response &res) {
        int address = 0;
        // One snapshot for the check and the answer: a device may go between two.
        const SiteViewPtr site = this->site();
        if (!onlyKnownParameters(req, res, {}) || !knownDevice(req, res, &address, site.get()))
            return;
        std::string out;
        // device() cannot be null here: knownDevice checked this same snapshot.
        appendDeviceJson(out, *site->device(address), true);
        res.set_content(out, JsonType);
    });
    http_.Get(R"(/api/v1/devices/(\d{1,9})/history)", [this](const httplib::Request &req, httplib::Response &res) {
        int address = 0;
        // The history routes check the device against the current snapshot, so an address no
        // longer followed answers 404 even if its history is on file.
        if (knownDevice(req, res, &address))
            history(req, res, address);
    });
    http_.Get(R"(/api/v1/devices/(\d{1,9})/history\.csv)", [this](const httplib::Request &req, httplib::Response &res) {
        int address = 0;
        if (knownDevice(req, res, &address))
            historyCsv(req, res, address);
    });
    http_.Get(R"(/api/v1/devices/(\d{1,9})/energy)", [this](const httplib::Request &req, httplib::Response &res) {
        int address = 0;
        if (knownDevice(req, res, &address))
            energy(req, res, address);
    });
    http_.Get("/api/v1/events", [this](const httplib::Request &req, httplib::Response &res) { events(req, res); });
}

void WebServer::history(const httplib::Request &req, httplib::Response &res, int address)
{
    qint64 from = 0, to = 0;
    // All parameters are checked before historyOpen(), so a malformed request gets 400 even when
    // no history exists.
    if (!onlyKnownParameters(req, res, {"from", "to", "fields", "max_points"})
        || !rangeParameters(req, res, &from, &to))
        return;
    QVector<LiveValue> values;
    const QString fieldsText = req.has_param("fields")
                                   ? QString::fromStdString(req.get_param_value("fields"))
                                   : QStringLiteral("pvVoltage,batteryVoltage,batteryCurrent,loadCurrent,batteryTemperature");
    // Names are trimmed and repeats are dropped, so fields=pvVoltage, pvVoltage gives one series;
    // any unknown name, an empty one included, fails the whole request with 400.
    for (const QString &name : fieldsText.split(QLatin1Char(','))) {
        int found = -1;
        for (int v = 0; v < LiveValueCount; ++v)
            if (name.trimmed() == QLatin1String(liveFields[v].key))
                found = v;
        if (found < 0) {
            badParameter(res, "fields", "\"" + name.toStdString() + "\" is not a recorded value");
            return;
        }
        if (!values.contains(LiveValue(found)))
            values.append(LiveValue(found));
    }
    int maxPoints = DefaultMaxPoints;
    if (req.has_param("max_points")) {
        bool ok = false;
        maxPoints = QString::fromStdString(req.get_param_value("max_points")).toInt(&ok);
        // Below 2 no bucket could hold both a low and a high point.
        if (!ok || maxPoints < 2 || maxPoints > MaxPointsLimit) {
            badParameter(res, "max_points", "a whole number from 2 to " + std::to_string(MaxPointsLimit));
            return;
        }
    }
    if (!historyOpen(res))
        return;

    // Up to max_points readings go out as they are; past that, by buckets.
    const size_t n = size_t(values.size());
    std::vector<qint64> times;
    std::vector<double> raw;
    times.reserve(size_t(maxPoints));
    raw.reserve(size_t(maxPoints) * n);
    Decimator decimator(from, to, maxPoints, int(n));
    bool decimating = false;
    qint64 readings = 0;
    std::vector<double> row(n);
    bool read;
    {
        // All handler threads share the store, so the whole scan runs under historyMutex_.
        std::lock_guard<std::mutex> lock(historyMutex_);
        read = history_->forEachValueInRange(from, to, address, values, [&](const LiveSample &s) {
            for (size_t i = 0; i < n; ++i)
                row[i] = s.value(values[int(i)]);
            ++readings;
            // Readings are buffered until the one after maxPoints arrives; the buffer is then
            // replayed into the decimator and every later reading goes straight to it. Example:
            // with maxPoints 1000, 800 readings come back as they are, while 1001 come back as at
            // most 1000 bucketed points per series.
            if (decimating) {
                decimator.add(s.timeMs, row.data());
            } else if (readings > maxPoints) {
                decimating = true;
                for (size_t r = 0; r < times.size(); ++r)
                    decimator.add(times[r], raw.data() + r * n);
                decimator.add(s.timeMs, row.data());
            } else {
                times.push_back(s.timeMs);
                raw.insert(raw.end(), row.begin(), row.end());
            }
            return true;
        });
    }
    if (!read) {
        res.status = 500;
        res.set_content(errorJson("the history file cannot be read"), JsonType);
        return;
    }
    std::string out;
    // The reserve is an estimate of about 24 bytes per point.
    out.reserve(256 + size_t(std::min<qint64>(readings, maxPoints)) * n * 24);
    // readings counts every reading in the range, also when the series are decimated.
    out += "{\"address\":" + std::to_string(address) + ",\"from\":\"" + isoTime(from) + "\",\"to\":\""
           + isoTime(to) + "\",\"max_points\":" + std::to_string(maxPoints)
           + ",\"readings\":" + std::to_string(readings) + ",\"decimated\":" + (decimating ? "true" : "false")
           + ",\"units\":{";
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += std::string("\"") + liveFields[values[int(i)]].key + "\":";
        appendJsonString(out, QString::fromUtf8(liveFields[values[int(i)]].unit));
    }
    out += "},\"series\":{";
    // finish() is called once, and only when decimating; otherwise the buffered rows are written
    // as they are.
    const std::vector<std::vector<Decimator::Point>> *buckets = decimating ? &decimator.finish() : nullptr;
    for (size_t i = 0; i < n; ++i) {
        if (i)
            out += ',';
        out += std::string("\"") + liveFields[values[int(i)]].key + "\":[";
        const auto point = [&out](qint64 t, double v, bool first) {
            if (!first)
                out += ',';
            out += '[' + std::to_string(t) + ',';
            appendJsonNumber(out, v);
            out += ']';
        };
        if (buckets) {
            const auto &points = (*buckets)[i];
            for (size_t p = 0; p < points.size(); ++p)
                point(points[p].timeMs, points[p].value, p == 0);
        } else {
            for (size_t r = 0; r < times.size(); ++r)
                point(times[r], raw[r * n + i], r == 0);
        }
        out += ']';
    }
    out += "}}";
    res.set_content(out, JsonType);
}

void WebServer::historyCsv(const httplib::Request &req, httplib::Response &res, int address)
{
    qint64 from = 0, to = 0;
    if (!onlyKnownParameters(req, res, {"from", "to"}) || !rangeParameters(req, res, &from, &to)
        || !historyOpen(res))
        return;
    struct Progress
    {
        qint64 next;
        qint64 to;
        bool headerDone = false;
    };
    // Progress is shared by the provider calls, so each chunk resumes where the last one stopped.
    auto progress = std::make_shared<Progress>(Progress{from, to});
    res.set_header("Content-Disposition",
                   "attachment; filename=\"solar-history-" + std::to_string(address) + ".csv\"");
    // Streamed a few thousand rows at a time, the history free between them.
    res.set_chunked_content_provider("text/csv; charset=utf-8", [this, progress, address](size_t, httplib::DataSink &sink) {
        QByteArray chunk;
        if (!progress->headerDone) {
            appendLiveSampleCsvHeader(chunk);
            chunk.append('\n');
            progress->headerDone = true;
        }
        int rows = 0;
        qint64 last = -1;
        bool more = false;
        bool read;
        {
            std::lock_guard<std::mutex> lock(historyMutex_);
            // The lock is taken per chunk, not for the whole export, so other requests can use the
            // history between chunks.
            read = history_ && history_->forEachInRange(progress->next, progress->to, [&](const LiveSample &s) {
                // A batch ends between two times, never inside one.
                if (rows >= CsvRowsPerChunk && s.timeMs != last) {
                    // next becomes the first time not yet written, so the next chunk starts with
                    // every row of that time. Example: when 2000 rows are written and the next row
                    // shares the last time, it is still written; the chunk ends at the first new
                    // time.
                    progress->next = s.timeMs;
                    more = true;
                    return false;
                }
                appendLiveSampleCsvRow(chunk, s);
                chunk.append('\n');
                last = s.timeMs;
                ++rows;
                return true;
            }, address);
        }
        // A read failure or a stopping server ends the response in the middle of the stream.
        if (!read || http_.stopping())
            return false;
        if (!sink.write(chunk.constData(), size_t(chunk.size())))
            return false;
        // done() comes only after the last rows; returning true without it asks for another chunk.
        if (!more)
            sink.done();
        return true;
    });
}

void WebServer::energy(const httplib::Request &req, httplib::Response &res, int address)
{
    if (!onlyKnownParameters(req, res, {"by"}))
        return;
    const std::string by = req.has_param("by") ? req.get_param_value("by") : "day";
    EnergyGrouping grouping;
    const QDate today = QDate::currentDate();
    QDate first;
    if (by == "day") {
        grouping = EnergyGrouping::Day;
        // 30 days counting today; month gives the current and the eleven previous months, so in
        // month m it starts on the first of month m+1 a year earlier; year gives the current and
        // the nine previous years.
        first = today.addDays(-29);
    } else if (by == "month") {
        grouping = EnergyGrouping::Month;
        first = QDate(today.year(), today.month(), 1).addMonths(-11);
    } else if (by == "year") {
        grouping = EnergyGrouping::Year;
        first = QDate(today.year() - 9, 1, 1);
    } else {
        badParameter(res, "by", "day, month or year");
        return;
    }
    if (!historyOpen(res))
        return;
    QVector<EnergyPeriod> periods;
    {
        std::lock_guard<std::mutex> lock(historyMutex_);
        periods = DayEnergy::read(*history_, grouping, first, today, address);
    }
    std::string out = "{\"address\":" + std::to_string(address) + ",\"by\":\"" + by + "\",\"periods\":[";
    for (int i = 0; i < periods.size(); ++i) {
        const EnergyPeriod &p = periods.at(i);
        if (i)
            out += ',';
        out += "{\"period\":";
        appendJsonString(out, p.period);
        char numbers[160];
        // coverage() is multiplied by 100 to give a percentage with one decimal; energies have
        // three decimals.
        std::snprintf(numbers, sizeof numbers, ",\"generated_kwh\":%.3f,\"consumed_kwh\":%.3f,\"coverage\":%.1f",
                      p.generatedKwh(), p.consumedKwh(), p.coverage() * 100);
        out += numbers;
        out += ",\"lowest_v\":";
        // Without voltage data both extremes are JSON null instead of a number.
        if (p.hasVoltage)
            appendJsonNumber(out, p.lowestV);
        else
            out += "null";
        out += ",\"highest_v\":";
        if (p.hasVoltage)
            appendJsonNumber(out, p.highestV);
        else
            out += "null";
        out += '}';
    }
    out += "]}";
    res.set_content(out, JsonType);
}

void WebServer::events(const httplib::Request &req, httplib::Response &res)
{
    if (!onlyKnownParameters(req, res, {}))
        return;
    // Each stream holds a worker: a few are left for everything else.
    if (events_.clients() >= size_t(std::min(MaxEventClients, http_.limits().workers / 2))) {
        // Reached once the open streams reach the smaller of MaxEventClients and half the workers:
        // with 8 workers and a larger MaxEventClients, the fifth stream is refused.
        res.status = 503;
        res.set_content(errorJson("too many live streams open"), JsonType);
        return;
    }
    auto client = events_.subscribe();
    // Asks a buffering reverse proxy to pass events through at once.
    res.set_header("X-Accel-Buffering", "no");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, client, first = true](size_t, httplib::DataSink &sink) mutable {
            if (first) {
                first = false;
                // The first call sends a reconnect delay of 3000 ms and a comment line, without
                // waiting for an event.
                static const char hello[] = "retry: 3000\n: live\n\n";
                return sink.write(hello, sizeof hello - 1);
            }
            bool closed = false;
            // Each provider call waits up to one second for an event.
            std::string event = events_.next(client, 1000, &closed);
            if (closed || http_.stopping())
                return false;
            // A comment now and then finds a client that went away.
            if (event.empty())
                event = ": idle\n\n";
            return sink.write(event.data(), event.size());
        },
        [this, client](bool) { events_.unsubscribe(client); });
}
