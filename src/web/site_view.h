#ifndef SITE_VIEW_H
#define SITE_VIEW_H

#include <QDate>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "live_sample.h"

// What the web page shows of one device at one moment: plain data, made on
// the polling thread and read by the server's threads.
struct DeviceView
{
    int address = 0;
    bool answering = false;     // link up and answered within a few cycles
    bool haveSample = false;
    LiveSample sample;
    bool haveIdentity = false;
    DeviceIdentity identity;
    bool haveEnergy = false;    // today's figures once the history counted them
    QDate energyDay;
    double generatedTodayWh = 0;
    double consumedTodayWh = 0;
    // The link's requests: since start, and of the last five minutes.
    quint64 answered = 0;
    quint64 failed = 0;
    quint64 resent = 0;
    quint64 timedOut = 0;
    quint64 recentAnswered = 0;
    quint64 recentFinished = 0;
    double meanAnswerMs = 0;
};

struct SiteView
{
    qint64 timeMs = 0;
    bool recording = false;     // history endpoints have a file to read
    std::vector<DeviceView> devices;

    const DeviceView *device(int address) const
    {
        for (const DeviceView &d : devices)
            if (d.address == address)
                return &d;
        return nullptr;
    }
};

using SiteViewPtr = std::shared_ptr<const SiteView>;

// JSON of the API. A device's "reading" is the logger's own line for it.
void appendDeviceJson(std::string &out, const DeviceView &device, bool withLink);
std::string siteJson(const SiteView &site);
// {"error":"...","parameter":"..."}; parameter left out when empty.
std::string errorJson(const std::string &message, const std::string &parameter = std::string());
void appendJsonString(std::string &out, const QString &text);
void appendJsonNumber(std::string &out, double value);

// Thins a time-ordered series to at most maxPoints per value: the range is
// cut into maxPoints / 2 equal buckets and each keeps its lowest and its
// highest reading (in time order), so no peak or dip is lost.
class Decimator
{
public:
    struct Point
    {
        qint64 timeMs;
        double value;
    };

    Decimator(qint64 fromMs, qint64 toMs, int maxPoints, int seriesCount);
    // Readings in time order; values has seriesCount entries.
    void add(qint64 timeMs, const double *values);
    // The points of each series; call once, after the last add().
    const std::vector<std::vector<Point>> &finish();

private:
    struct Bucket
    {
        bool empty = true;
        Point low{0, 0};
        Point high{0, 0};
    };
    void close(size_t series);

    qint64 fromMs_;
    qint64 spanMs_;
    qint64 buckets_;
    qint64 current_ = -1;
    std::vector<Bucket> open_;
    std::vector<std::vector<Point>> out_;
};

#endif
