/*
 * Formats device metrics as Prometheus text and serves them over HTTP. MetricsFeed keeps one
 * DeviceMetrics per core and fills it from samples, identities, history energy totals and link
 * counters. It pushes the whole vector to MetricsEndpoint::publish after each event and on a 500
 * ms timer. MetricsEndpoint holds that vector and the alarm list behind a mutex. Each scrape of
 * /metrics copies them out, releases the lock, renders them with renderMetrics, then appends the
 * dropped-reading counter and the alarm gauges. parseListenAddress turns the listen text into the
 * host and port that start binds.
 */
#include "metrics_endpoint.h"

#include "http_server.h"

#include <cstdio>
#include <cstring>

#include "code_tables.h"
#include "history_store.h"
#include "monitor_core.h"
#include "site.h"

namespace {

// Live values in base units: name, value, factor from the sample's unit.
struct ValueGauge
{
    const char *name;
    LiveValue value;
    // Multiplier for the sample's value: 1 where the unit already is a base unit, 3.6e6 for kAh to
    // coulombs (1000 Ah × 3600 s) and 3.6e9 for MWh to joules (10^6 Wh × 3600 s).
    double factor;
    // Written into the # TYPE line: totals are counters, instantaneous readings are gauges.
    const char *type;
    const char *help;
};

const ValueGauge valueGauges[] = {
    {"solar_pv_voltage_volts", PvVoltage, 1, "gauge", "PV voltage"},
    {"solar_pv_current_amperes", PvCurrent, 1, "gauge", "PV current"},
    {"solar_pv_power_watts", PvPower, 1, "gauge", "PV power"},
    {"solar_battery_voltage_volts", BatteryVoltage, 1, "gauge", "Battery voltage"},
    {"solar_battery_current_amperes", BatteryCurrent, 1, "gauge", "Battery current"},
    {"solar_battery_temperature_celsius", BatteryTemperature, 1, "gauge", "Battery temperature"},
    {"solar_battery_capacity_percent", BatteryCapacity, 1, "gauge", "Battery capacity"},
    {"solar_load_power_watts", LoadPower, 1, "gauge", "Load power"},
    // kAh and MWh in coulombs and joules: Prometheus wants base units.
    {"solar_generated_charge_coulombs_total", GeneratedChargeTotal, 3.6e6, "counter",
     "Charge generated since the controller's total was cleared"},
    {"solar_consumed_charge_coulombs_total", ConsumedChargeTotal, 3.6e6, "counter",
     "Charge consumed since the controller's total was cleared"},
    {"solar_generated_energy_joules_total", GeneratedEnergyTotal, 3.6e9, "counter",
     "Energy generated since the controller's total was cleared"},
    {"solar_consumed_energy_joules_total", ConsumedEnergyTotal, 3.6e9, "counter",
     "Energy consumed since the controller's total was cleared"},
};

// Escapes a label value as the Prometheus text format requires. Backslash, double quote and
// newline become two-character escapes, so a serial holding a quote cannot end the label early;
// other bytes pass through unchanged.
void appendEscaped(std::string &out, const std::string &value)
{
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

// Prints up to fifteen significant digits with no trailing zeros, switching to exponent form only
// for very large or small values; for example 0.5 × 3.6e9 prints as 1800000000.
void appendNumber(std::string &out, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    out += text;
}

// A quint64 has at most 20 decimal digits, so the text always fits in 24 bytes; the cast matches
// the type that %llu expects.
void appendNumber(std::string &out, quint64 value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    out += text;
}

// Writes the # HELP and # TYPE lines that open a family. The format wants each family's head once,
// followed by all its series, so callers write one head and then loop over devices.
void appendHead(std::string &out, const char *name, const char *type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// name{address="1",serial="..."[,extra]} opened; the caller closes with "} ".
void appendSeries(std::string &out, const char *name, const DeviceMetrics &d,
                  const char *suffix = "")
{
    out += name;
    out += suffix;
    out += "{address=\"";
    appendNumber(out, quint64(d.address));
    out += "\",serial=\"";
    // The serial comes from the device and is escaped; the address is a number and needs no
    // escaping.
    appendEscaped(out, d.serial);
    out += '"';
}

// Adds one more label inside the braces that appendSeries left open; the value is copied as given.
void appendLabel(std::string &out, const char *label, const char *value)
{
    out += ',';
    out += label;
    out += "=\"";
    out += value;
    out += '"';
}

// Closes the label set opened by appendSeries and writes the value. T picks the double or quint64
// overload, so integer counters print without a decimal point.
template <typename T>
void appendValue(std::string &out, T value)
{
    out += "} ";
    appendNumber(out, value);
    out += '\n';
}

using Field = quint64 RequestCounters::*;

// Writes one series per device and request kind, holding the counter that field points to; label
// and labelValue add a third label, which is skipped when label is null. When called twice under
// one head, as for the request totals, all answered series come first, then all failed ones.
void appendPerKind(std::string &out, const std::vector<DeviceMetrics> &devices, const char *name,
                   const char *label, const char *labelValue, Field field)
{
    for (const DeviceMetrics &d : devices) {
        for (int k = 0; k < RequestKindCount; ++k) {
            appendSeries(out, name, d);
            appendLabel(out, "kind", requestKindName(RequestKind(k)));
            if (label)
                appendLabel(out, label, labelValue);
            appendValue(out, d.kinds[k].*field);
        }
    }
}

} // namespace

// Emits the families in a fixed order, each head followed by one line per qualifying device.
// solar_up covers every device. Readings and lamps need the device up and sampled, and energy
// counters need history totals. Request counters are written for every device and kind, whatever
// its state.
void renderMetrics(std::string &out, const std::vector<DeviceMetrics> &devices, const char *version)
{
    appendHead(out, "solar_up", "gauge", "1 while the device answers");
    for (const DeviceMetrics &d : devices) {
        appendSeries(out, "solar_up", d);
        // A down device still gets a line, with value 0, so it shows as down instead of vanishing.
        appendValue(out, quint64(d.up ? 1 : 0));
    }

    for (const ValueGauge &g : valueGauges) {
        appendHead(out, g.name, g.type, g.help);
        for (const DeviceMetrics &d : devices) {
            // Readings are left out rather than shown stale: a device that stopped answering, or
            // has not sent a sample yet, gets no value lines.
            if (!d.up || !d.haveSample)
                continue;
            appendSeries(out, g.name, d);
            // Example: a generated total of 2.5 kAh becomes 2.5 × 3.6e6 = 9000000 coulombs.
            appendValue(out, d.sample.value(g.value) * g.factor);
        }
    }
    // Member pointers let one loop serve both history energy totals; the values are stored in Wh.
    const struct
    {
        const char *name;
        double DeviceMetrics::*wh;
        const char *help;
    } energyCounters[] = {
        {"solar_pv_energy_joules_total", &DeviceMetrics::pvEnergyWh,
         "PV energy integrated from the recorded power readings"},
        {"solar_load_energy_joules_total", &DeviceMetrics::loadEnergyWh,
         "Load energy integrated from the recorded power readings"},
    };
    for (const auto &c : energyCounters) {
        appendHead(out, c.name, "counter", c.help);
        for (const DeviceMetrics &d : devices) {
            // Unlike the readings, these counters stay visible while the device is down, once any
            // total has arrived.
            if (!d.haveEnergy)
                continue;
            appendSeries(out, c.name, d);
            // One Wh is 3600 J, so 1.5 Wh is reported as 5400.
            appendValue(out, d.*c.wh * 3600.0);
        }
    }
    // One gauge per fault lamp, named as the status-bit table says.
    for (const StatusBit &bit : StatusBits::table) {
        // Status bits without a metric name get no gauge.
        if (!bit.metric)
            continue;
        // The temporary QByteArray lives until the end of the full expression, which is long
        // enough for appendHead to copy the help text.
        appendHead(out, bit.metric, "gauge", (QByteArray(bit.name) + " lamp").constData());
        for (const DeviceMetrics &d : devices) {
            if (!d.up || !d.haveSample)
                continue;
            appendSeries(out, bit.metric, d);
            // The lamp reads 1 when any bit of its mask is set in the sample's status word.
            appendValue(out, quint64((d.sample.statusWord & bit.mask) ? 1 : 0));
        }
    }

    appendHead(out, "solar_requests_total", "counter",
               "Requests by kind and how they ended (answered, or failed after the re-sends)");
    appendPerKind(out, devices, "solar_requests_total", "outcome", "answered", &RequestCounters::answered);
    appendPerKind(out, devices, "solar_requests_total", "outcome", "failed", &RequestCounters::failed);

    appendHead(out, "solar_request_resends_total", "counter", "Requests sent again");
    // No third label here: one series per device and kind.
    appendPerKind(out, devices, "solar_request_resends_total", nullptr, nullptr, &RequestCounters::resent);

    struct ErrorField
    {
        const char *error;
        Field field;
    };
    // Each entry adds one value of the error label to the single solar_request_errors_total
    // family.
    const ErrorField errors[] = {
        {"timeout", &RequestCounters::timedOut},
        {"bad_checksum", &RequestCounters::badChecksum},
        {"wrong_address", &RequestCounters::wrongAddress},
        {"wrong_transaction", &RequestCounters::wrongTransaction},
        {"wrong_unit", &RequestCounters::wrongUnit},
        {"malformed", &RequestCounters::malformed},
    };
    appendHead(out, "solar_request_errors_total", "counter",
               "Attempts that timed out or whose answer was turned down, by reason");
    for (const ErrorField &e : errors)
        appendPerKind(out, devices, "solar_request_errors_total", "error", e.error, e.field);

    appendHead(out, "solar_request_exceptions_total", "counter", "Modbus exception answers by code");
    // A line appears only for an exception code that has occurred. Slot 0 is labelled "other", and
    // every other slot by its number.
    for (const DeviceMetrics &d : devices) {
        for (int k = 0; k < RequestKindCount; ++k) {
            for (int code = 0; code < RequestCounters::ExceptionSlots; ++code) {
                if (d.kinds[k].exceptions[code] == 0)
                    continue;
                char codeText[8];
                std::snprintf(codeText, sizeof codeText, "%d", code);
                appendSeries(out, "solar_request_exceptions_total", d);
                appendLabel(out, "kind", requestKindName(RequestKind(k)));
                appendLabel(out, "code", code == 0 ? "other" : codeText);
                appendValue(out, d.kinds[k].exceptions[code]);
            }
        }
    }

    appendHead(out, "solar_link_sent_bytes_total", "counter", "Bytes sent, re-sends included");
    appendPerKind(out, devices, "solar_link_sent_bytes_total", nullptr, nullptr, &RequestCounters::bytesOut);
    appendHead(out, "solar_link_received_bytes_total", "counter", "Bytes received while a request waited");
    appendPerKind(out, devices, "solar_link_received_bytes_total", nullptr, nullptr, &RequestCounters::bytesIn);

    // Prometheus histogram buckets are cumulative. rttBuckets holds per-bucket counts in RttBounds
    // + 1 slots, the last for answers above every bound, so the loop runs up to b == RttBounds and
    // keeps a running sum. Example: per-bucket counts 2, 3, 1 print as 2, 5 and 6, the last one
    // with le="+Inf".
    const char *histogram = "solar_request_duration_seconds";
    appendHead(out, histogram, "histogram", "Time from the latest send of a request to its answer");
    for (const DeviceMetrics &d : devices) {
        for (int k = 0; k < RequestKindCount; ++k) {
            const RequestCounters &c = d.kinds[k];
            const char *kind = requestKindName(RequestKind(k));
            quint64 cumulative = 0;
            for (int b = 0; b <= RequestCounters::RttBounds; ++b) {
                cumulative += c.rttBuckets[b];
                char le[16];
                if (b < RequestCounters::RttBounds)
                    std::snprintf(le, sizeof le, "%g", RequestCounters::RttBoundSeconds[b]);
                else
                    std::strcpy(le, "+Inf");
                appendSeries(out, histogram, d, "_bucket");
                appendLabel(out, "kind", kind);
                appendLabel(out, "le", le);
                appendValue(out, cumulative);
            }
            // _sum and _count carry no le label; they follow the buckets of each kind.
            appendSeries(out, histogram, d, "_sum");
            appendLabel(out, "kind", kind);
            appendValue(out, c.rttSumSeconds);
            appendSeries(out, histogram, d, "_count");
            appendLabel(out, "kind", kind);
            appendValue(out, c.rttCount);
        }
    }

    // An info-style gauge whose value is always 1; its content is the escaped version label.
    appendHead(out, "solar_logger_build_info", "gauge", "The logger's version");
    out += "solar_logger_build_info{version=\"";
    appendEscaped(out, version);
    out += "\"} 1\n";
}

// Splits HOST:PORT text. A leading '[' takes an IPv6 host up to "]:". Otherwise the last colon
// splits, and a host that still holds a colon is refused. With no colon the whole text is the
// port. Examples: "[::1]:9100" gives host "::1" and port 9100, "localhost:9100" gives "localhost",
// and "9100" or ":9100" give an empty host, which becomes 127.0.0.1.
bool parseListenAddress(const QString &text, std::string &host, int &port, QString &error)
{
    const QString t = text.trimmed();
    QString hostText;
    QString portText = t;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1String("]:"));
        if (close < 0) {
            error = QStringLiteral("\"%1\" is not HOST:PORT").arg(text);
            return false;
        }
        hostText = t.mid(1, close - 1);
        portText = t.mid(close + 2);
    } else if (t.contains(QLatin1Char(':'))) {
        const int colon = t.lastIndexOf(QLatin1Char(':'));
        hostText = t.left(colon);
        portText = t.mid(colon + 1);
        if (hostText.contains(QLatin1Char(':'))) {
            error = QStringLiteral("\"%1\": an IPv6 host goes in brackets, [::1]:PORT").arg(text);
            return false;
        }
    }
    bool ok = false;
    const int number = portText.toInt(&ok, 10);
    // toInt accepts a signed number, so a leading digit is required, which refuses "+80" and "-1".
    // isEmpty is tested before at(0), which would be out of range on an empty string such as the
    // port of "host:".
    if (!ok || number < 0 || number > 65535 || portText.isEmpty() || !portText.at(0).isDigit()) {
        error = QStringLiteral("\"%1\": the port must be a number from 0 to 65535").arg(text);
        return false;
    }
    // Host characters are ASCII letters, digits, '.', '-' and ':'. isLetterOrNumber also passes
    // non-ASCII letters, hence the separate test above 127. An empty host skips the loop.
    for (const QChar c : hostText) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')
              || c == QLatin1Char(':')) || c.unicode() > 127) {
            error = QStringLiteral("\"%1\" is not a host name or address").arg(hostText);
            return false;
        }
    }
    host = hostText.isEmpty() ? std::string("127.0.0.1") : hostText.toStdString();
    port = number;
    return true;
}

// --- the endpoint --------------------------------------------------------------

MetricsEndpoint::MetricsEndpoint() = default;

MetricsEndpoint::~MetricsEndpoint() { stop(); }

// Creates the server, registers /metrics and a plain root page, then binds. If binding fails the
// server is dropped again, so stop and the destructor find no server.
bool MetricsEndpoint::start(const std::string &host, int port, QString &error)
{
    // A client that sends nothing, or too much, is dropped quickly by the
    // server's front, and never holds one of its threads meanwhile.
    HttpLimits limits;
    limits.workers = 4;
    server_ = std::make_unique<HttpServer>(limits);
    serveOn(*server_);
    server_->Get("/", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("solar-logger: metrics at /metrics\n", "text/plain");
    });
    if (!server_->start(host, port, error)) {
        server_.reset();
        return false;
    }
    // Reads back the bound port: when port 0 asked for any free port, this is the port that was
    // chosen.
    port_ = server_->port();
    return true;
}

// The handler captures this, so the endpoint must outlive any server it serves on. The content
// type is the one the Prometheus text format uses.
void MetricsEndpoint::serveOn(HttpServer &server)
{
    server.Get("/metrics", [this](const httplib::Request &, httplib::Response &res) {
        res.set_content(render(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

// Does nothing when no server runs, so the destructor can call it after a start that failed or
// never happened.
void MetricsEndpoint::stop()
{
    if (!server_)
        return;
    server_->stop();
    server_.reset();
}

// Replaces the whole snapshot under the lock; a scrape already rendering keeps the copy it took.
void MetricsEndpoint::publish(const std::vector<DeviceMetrics> &devices)
{
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_ = devices;
}

void MetricsEndpoint::setAlarms(const std::vector<AlarmState> &alarms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    alarms_ = alarms;
}

// Copies the snapshot and the alarms under the lock, then formats without holding it, so a long
// render never blocks publish on the polling side.
std::string MetricsEndpoint::render() const
{
    std::vector<DeviceMetrics> copy;
    std::vector<AlarmState> alarms;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        copy = snapshot_;
        alarms = alarms_;
    }
    std::string out;
    // Reserves capacity that grows with the device count, so the many small appends rarely
    // reallocate.
    out.reserve(16384 + copy.size() * 24576);
    renderMetrics(out, copy, SOLAR_VERSION);
    // droppedReadings_ starts at -1, which keeps this family out of the output until the feed has
    // reported a store's count.
    const qint64 dropped = droppedReadings_;
    if (dropped >= 0) {
        appendHead(out, "solar_history_dropped_readings_total", "counter",
                   "Readings the history did not record: held while the file took no writes, "
                   "past the bound, or with no file open");
        out += "solar_history_dropped_readings_total ";
        appendNumber(out, quint64(dropped));
        out += '\n';
    }
    if (!alarms.empty()) {
        appendHead(out, "solar_alarm_active", "gauge", "1 while the alarm rule is raised for the device");
        // Alarm series carry only the address and alarm labels, with no serial.
        for (const AlarmState &a : alarms) {
            out += "solar_alarm_active{address=\"";
            appendNumber(out, quint64(a.address));
            out += "\",alarm=\"";
            out += a.alarm;   // rule names are letters, digits, '_' and '-'
            out += "\"} ";
            out += a.active ? '1' : '0';
            out += '\n';
        }
    }
    return out;
}

// --- the feed ------------------------------------------------------------------

MetricsFeed::MetricsFeed(MetricsEndpoint &endpoint, const QVector<MonitorCore *> &cores,
                         QObject *parent)
    : QObject(parent), endpoint_(endpoint)
{
    // The timer republishes every 500 ms so request counters stay current between samples, and the
    // first publish fills the endpoint at once.
    for (MonitorCore *core : cores)
        addCore(core);
    connect(&refresh_, &QTimer::timeout, this, &MetricsFeed::publish);
    refresh_.start(500);
    publish();
}

void MetricsFeed::addCore(MonitorCore *core)
{
    // devices_ and metrics_ are parallel: index i of one belongs to index i of the other, and
    // every add and remove keeps them in step.
    Device device;
    device.core = core;
    devices_.append(device);
    metrics_.emplace_back();
    connect(core, &MonitorCore::linkChanged, this, [this, core](const MonitorCore::LinkEvent &e) {
        // A device is up again only once it answers on the new link.
        if (e.state != MonitorCore::LinkState::Up)
            for (Device &d : devices_)
                if (d.core == core)
                    d.lastAnswer.invalidate();
        publish();
    });
    // Any answered step restarts the up window.
    connect(core, &MonitorCore::stepAnswered, this, [this, core] {
        for (Device &d : devices_)
            if (d.core == core)
                d.lastAnswer.start();
    });
    publish();
}

// Cuts every connection from core to this feed, removes the entries at the same index in both
// lists and republishes, so the device's series disappear. An unknown core is ignored.
void MetricsFeed::removeCore(const MonitorCore *core)
{
    for (int i = 0; i < devices_.size(); ++i) {
        if (devices_[i].core != core)
            continue;
        disconnect(core, nullptr, this, nullptr);
        devices_.remove(i);
        metrics_.erase(metrics_.begin() + i);
        publish();
        return;
    }
}

// Adopts the site's present devices, tracks appearing and removed ones by bus address, and takes
// the site's history store.
void MetricsFeed::follow(Site &site)
{
    for (int a : site.addresses())
        addCore(site.core(a));
    connect(&site, &Site::deviceAppeared, this, [this, &site](int address) { addCore(site.core(address)); });
    connect(&site, &Site::deviceRemoved, this, [this, &site](int address) { removeCore(site.core(address)); });
    feedSink(site, *this);
    setStore(site.store());
}

// Finds the device whose main engine polls address. With exactly one device, any address falls
// back to it; with several devices and no match, the caller drops the data.
MetricsFeed::Device *MetricsFeed::deviceAt(int address)
{
    for (Device &d : devices_)
        if (d.core->mainEngine.slaveAddress() == address)
            return &d;
    return devices_.size() == 1 ? &devices_[0] : nullptr;
}

void MetricsFeed::writeSample(const LiveSample &sample)
{
    if (Device *d = deviceAt(sample.address)) {
        // The pointer difference gives the index shared with metrics_.
        DeviceMetrics &m = metrics_[size_t(d - devices_.data())];
        m.sample = sample;
        m.haveSample = true;
        // A sample also counts as an answer and keeps the device up.
        d->lastAnswer.start();
    }
    publish();
}

void MetricsFeed::writeIdentity(const DeviceIdentity &identity, qint64, int)
{
    // The serial shows as a label from the publish that follows.
    if (Device *d = deviceAt(identity.address))
        metrics_[size_t(d - devices_.data())].serial = identity.serialNumber.toStdString();
    publish();
}

// Switching stores first cuts the connection to the previous store, so energy totals come from one
// store at a time. A null store leaves energy without a source and stops the dropped-readings
// update.
void MetricsFeed::setStore(HistoryStore *store)
{
    store_ = store;
    disconnect(energy_);
    if (store)
        energy_ = connect(store, &HistoryStore::energyCommitted, this, [this](const EnergyTotals &t) {
            Device *d = deviceAt(t.address);
            if (!d)
                return;
            DeviceMetrics &m = metrics_[size_t(d - devices_.data())];
            // A counter: never below what a scrape has seen.
            m.pvEnergyWh = qMax(m.pvEnergyWh, t.generatedWh);
            m.loadEnergyWh = qMax(m.loadEnergyWh, t.consumedWh);
            m.haveEnergy = true;
            publish();
        });
    publish();
}

// Re-reads the address, up state and request counters of every device, then copies the whole
// vector to the endpoint.
void MetricsFeed::publish()
{
    if (store_)
        endpoint_.setDroppedReadings(store_->lostSamples());
    for (int i = 0; i < devices_.size(); ++i) {
        const Device &d = devices_[i];
        DeviceMetrics &m = metrics_[size_t(i)];
        m.address = d.core->mainEngine.slaveAddress();
        // Up needs the link up and an answer within UpWindowMs. With the 10000 ms window, a device
        // that last answered 12 s ago is down even on a working link.
        m.up = d.core->linkIsUp() && d.lastAnswer.isValid() && d.lastAnswer.elapsed() < UpWindowMs;
        for (int k = 0; k < RequestKindCount; ++k)
            m.kinds[k] = d.core->linkStats().counters(RequestKind(k));
    }
    endpoint_.publish(metrics_);
}
