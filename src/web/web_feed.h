#ifndef WEB_FEED_H
#define WEB_FEED_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <map>

#include "sample_sink.h"
#include "site_view.h"

class MonitorCore;
class Site;
class WebServer;
struct EnergyTotals;

// Builds the web page's view of a site on the polling thread and hands it
// to the server: a new snapshot at every reading (with its live event), at
// every change of a device's state, and every second for the link figures.
// Nothing here waits for a web client.
class WebFeed : public QObject, public SampleSink
{
    Q_OBJECT

public:
    // A device answers while it answered within this long.
    static constexpr int AnsweringWindowMs = 10000;

    explicit WebFeed(WebServer &server, QObject *parent = nullptr);

    // Every device of site, now and as they appear and go.
    void follow(Site &site);

    void writeSample(const LiveSample &sample) override;
    void writeIdentity(const DeviceIdentity &identity, qint64 timeMs, int utcOffsetSeconds) override;
    void publish();

private:
    struct Device
    {
        MonitorCore *core = nullptr;
        QElapsedTimer lastAnswer;
        bool offline = false;   // a bus device gone silent
        DeviceView view;
    };
    void add(int address);
    void refresh(Device &device);
    void takeEnergy(const EnergyTotals &totals);

    WebServer &server_;
    Site *site_ = nullptr;
    std::map<int, Device> devices_;
    QTimer refresh_;
};

#endif
