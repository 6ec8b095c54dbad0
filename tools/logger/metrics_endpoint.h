#ifndef METRICS_ENDPOINT_H
#define METRICS_ENDPOINT_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_stats.h"
#include "live_sample.h"
#include "sample_sink.h"

class HistoryStore;
class MonitorCore;
class Site;
class HttpServer;

// What one device's metrics say at one moment: plain data, copied across to
// the endpoint's thread.
struct DeviceMetrics
{
    int address = 0;
    std::string serial;
    bool up = false;
    bool haveSample = false;   // values are only shown while up and once read
    LiveSample sample;
    RequestCounters kinds[RequestKindCount];
    // Integrated from the recorded power readings once the history holds them.
    bool haveEnergy = false;
    double pvEnergyWh = 0;
    double loadEnergyWh = 0;
};

// The Prometheus text format of the devices' metrics, appended to out.
void renderMetrics(std::string &out, const std::vector<DeviceMetrics> &devices,
                   const char *version);

// "HOST:PORT", ":PORT" or "PORT" (host 127.0.0.1), "[v6]:PORT"; port 0 takes
// any free port. False with the reason in error.
bool parseListenAddress(const QString &text, std::string &host, int &port, QString &error);

// Serves /metrics from its own thread, from the latest published snapshot:
// a scrape never waits for the polling thread, and a slow or hostile client
// only ever holds one of the server's threads.
class MetricsEndpoint
{
public:
    MetricsEndpoint();
    ~MetricsEndpoint();

    // Binds and starts serving; false with the reason in error.
    bool start(const std::string &host, int port, QString &error);
    // Serves /metrics on another server (the web page's) instead.
    void serveOn(HttpServer &server);
    void stop();
    int port() const { return port_; }

    void publish(const std::vector<DeviceMetrics> &devices);
    // Readings the history could not record; shown from the first call on.
    void setDroppedReadings(qint64 count) { droppedReadings_ = count; }
    // solar_alarm_active{address,alarm}: 1 while raised, 0 otherwise.
    struct AlarmState
    {
        int address = 0;
        std::string alarm;
        bool active = false;
    };
    void setAlarms(const std::vector<AlarmState> &alarms);
    std::string render() const;

private:
    std::unique_ptr<HttpServer> server_;
    std::vector<AlarmState> alarms_;
    mutable std::mutex mutex_;
    std::vector<DeviceMetrics> snapshot_;
    std::atomic<qint64> droppedReadings_{-1};
    int port_ = 0;
};

// Gathers the metrics of the logger's cores on the polling thread and hands
// them to the endpoint: after every sample, on every link change and twice a
// second for the counters. Following a site, a device's series come and go
// with the device.
class MetricsFeed : public QObject, public SampleSink
{
    Q_OBJECT

public:
    // A device counts as up while it answered within this long.
    static constexpr int UpWindowMs = 10000;

    MetricsFeed(MetricsEndpoint &endpoint, const QVector<MonitorCore *> &cores,
                QObject *parent = nullptr);

    void addCore(MonitorCore *core);
    void removeCore(const MonitorCore *core);
    // Every device of site, now and as they appear and go, its samples and
    // its history.
    void follow(Site &site);

    void writeSample(const LiveSample &sample) override;
    void writeIdentity(const DeviceIdentity &identity, qint64 timeMs,
                       int utcOffsetSeconds) override;
    // The history whose dropped readings are counted and whose energy totals
    // are shown; none when not recording.
    void setStore(HistoryStore *store);
    void publish();

private:
    struct Device
    {
        MonitorCore *core = nullptr;
        QElapsedTimer lastAnswer;
    };
    Device *deviceAt(int address);

    MetricsEndpoint &endpoint_;
    QVector<Device> devices_;
    std::vector<DeviceMetrics> metrics_;
    const HistoryStore *store_ = nullptr;
    QMetaObject::Connection energy_;
    QTimer refresh_;
};

#endif
