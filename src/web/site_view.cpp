/*
 * Builds the web views' JSON text by hand: escaped strings, numbers, one device object, the site
 * document and error bodies. Decimator thins time series for charts. It is built with a time
 * range, a point budget and a series count, and add() then takes one timestamp with one value per
 * series. Points fall into equal-width time buckets, and for each series only the lowest and
 * highest point of a bucket are kept. A bucket is closed when a point of another bucket arrives,
 * and finish() closes the last bucket and returns the points of every series.
 */
#include "site_view.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

#include "code_tables.h"

void appendJsonString(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    // Works on UTF-8 bytes: bytes from 0x80 up are copied as they are, so non-ASCII text stays
    // valid UTF-8.
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendJsonNumber(std::string &out, double value)
{
    // JSON has no literal for NaN or infinity, so they are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    // Ten significant digits: 0.25 gives "0.25", and 12345678901 gives "1.23456789e+10".
    std::snprintf(text, sizeof text, "%.10g", value);
    out += text;
}

namespace {

void appendKwh(std::string &out, double wh)
{
    char text[32];
    // Watt-hours to kilowatt-hours with three decimals: 2500 gives "2.500".
    std::snprintf(text, sizeof text, "%.3f", wh / 1000.0);
    out += text;
}

void appendCount(std::string &out, quint64 value)
{
    out += std::to_string(value);
}

} // namespace

// The link counters are written only when withLink is set; siteJson passes false.
void appendDeviceJson(std::string &out, const DeviceView &d, bool withLink)
{
    out += "{\"address\":";
    out += std::to_string(d.address);
    out += ",\"state\":";
    out += d.answering ? "\"answering\"" : "\"offline\"";
    out += ",\"identity\":";
    if (d.haveIdentity) {
        out += "{\"deviceModel\":";
        appendJsonString(out, d.identity.model);
        out += ",\"serialNumber\":";
        appendJsonString(out, d.identity.serialNumber);
        out += ",\"versionInfo\":";
        appendJsonString(out, d.identity.version);
        out += ",\"factoryInfo\":";
        appendJsonString(out, d.identity.factoryInfo);
        out += '}';
    } else {
        out += "null";
    }
    out += ",\"reading\":";
    if (d.haveSample) {
        QByteArray line;
        appendLiveSampleJson(line, d.sample);
        // The sample is written into a QByteArray and then copied into out.
        out.append(line.constData(), size_t(line.size()));
        out += ",\"lamps\":[";
        bool first = true;
        // The keys of the table entries whose mask is set in the status word, in table order.
        for (const StatusBit &bit : StatusBits::table) {
            if (!(d.sample.statusWord & bit.mask))
                continue;
            if (!first)
                out += ',';
            first = false;
            out += '"';
            out += bit.key;
            out += '"';
        }
        out += ']';
    } else {
        // Without a sample, both keys are still present, so clients always find them.
        out += "null,\"lamps\":[]";
    }
    out += ",\"energyToday\":";
    if (d.haveEnergy) {
        out += "{\"day\":";
        appendJsonString(out, d.energyDay.toString(Qt::ISODate));
        out += ",\"generated_kwh\":";
        appendKwh(out, d.generatedTodayWh);
        out += ",\"consumed_kwh\":";
        appendKwh(out, d.consumedTodayWh);
        out += '}';
    } else {
        out += "null";
    }
    if (withLink) {
        out += ",\"link\":{\"answered\":";
        appendCount(out, d.answered);
        out += ",\"failed\":";
        appendCount(out, d.failed);
        out += ",\"resent\":";
        appendCount(out, d.resent);
        out += ",\"timed_out\":";
        appendCount(out, d.timedOut);
        out += ",\"answer_rate_5min\":";
        // No finished requests in the window gives null instead of dividing by zero.
        if (d.recentFinished > 0)
            appendJsonNumber(out, double(d.recentAnswered) / double(d.recentFinished));
        else
            out += "null";
        out += ",\"mean_answer_ms\":";
        appendJsonNumber(out, d.meanAnswerMs);
        out += '}';
    }
    out += '}';
}

std::string siteJson(const SiteView &site)
{
    std::string out;
    out.reserve(256 + site.devices.size() * 1024);
    out += "{\"time\":\"";
    QByteArray time;
    // The offset is the local one at the sample's own instant, so a time before a daylight-saving
    // change keeps that time's offset.
    appendIsoTime(time, site.timeMs, QDateTime::fromMSecsSinceEpoch(site.timeMs).offsetFromUtc());
    out.append(time.constData(), size_t(time.size()));
    out += "\",\"recording\":";
    out += site.recording ? "true" : "false";
    out += ",\"devices\":[";
    for (size_t i = 0; i < site.devices.size(); ++i) {
        if (i)
            out += ',';
        appendDeviceJson(out, site.devices[i], false);
    }
    out += "]}";
    return out;
}

std::string errorJson(const std::string &message, const std::string &parameter)
{
    std::string out = "{\"error\":";
    appendJsonString(out, QString::fromStdString(message));
    // An empty parameter leaves the key out altogether.
    if (!parameter.empty()) {
        out += ",\"parameter\":";
        appendJsonString(out, QString::fromStdString(parameter));
    }
    out += '}';
    return out;
}

// --- decimation ------------------------------------------------------------------

Decimator::Decimator(qint64 fromMs, qint64 toMs, int maxPoints, int seriesCount)
    : fromMs_(fromMs), spanMs_(qMax<qint64>(1, toMs - fromMs + 1)), buckets_(qMax(1, maxPoints / 2)),
      open_(size_t(seriesCount)), out_(size_t(seriesCount))
{
}

void Decimator::close(size_t s)
{
    Bucket &b = open_[s];
    if (b.empty)
        return;
    std::vector<Point> &points = out_[s];
    // Low and high share a time when the bucket held one point, so it is emitted once; otherwise
    // the two are emitted in time order.
    if (b.low.timeMs == b.high.timeMs) {
        points.push_back(b.low);
    } else if (b.low.timeMs < b.high.timeMs) {
        points.push_back(b.low);
        points.push_back(b.high);
    } else {
        points.push_back(b.high);
        points.push_back(b.low);
    }
    // Marking the bucket empty also makes a repeated close() add nothing.
    b.empty = true;
}

void Decimator::add(qint64 timeMs, const double *values)
{
    // Out-of-range times go to the first or last bucket. From 0 to 999 with maxPoints 200, span is
    // 1000 and there are 100 buckets; time 555 lands in bucket 555 * 100 / 1000 = 55.
    const qint64 offset = qBound<qint64>(0, timeMs - fromMs_, spanMs_ - 1);
    // 128-bit product: a span of years in milliseconds times the buckets.
    const qint64 bucket = qint64((__int128(offset) * buckets_) / spanMs_);
    // All series share one bucket index, so they all close together.
    if (bucket != current_) {
        for (size_t s = 0; s < open_.size(); ++s)
            close(s);
        current_ = bucket;
    }
    for (size_t s = 0; s < open_.size(); ++s) {
        Bucket &b = open_[s];
        const Point p{timeMs, values[s]};
        // A bucket's first point is both its low and its high.
        if (b.empty) {
            b.low = b.high = p;
            b.empty = false;
            continue;
        }
        // The comparisons are strict, so among equal values the earliest point is kept.
        if (p.value < b.low.value)
            b.low = p;
        if (p.value > b.high.value)
            b.high = p;
    }
}

const std::vector<std::vector<Decimator::Point>> &Decimator::finish()
{
    // The last bucket is never closed by add(), so it is emitted here.
    for (size_t s = 0; s < open_.size(); ++s)
        close(s);
    return out_;
}
