#ifndef BUS_LINE_H
#define BUS_LINE_H

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "line_reply.h"
#include "link_config.h"
#include "monitor_core.h"

// Every controller on one RS485 line (or behind one network module), each
// polled by a core of its own over the one link. The line is the queue of
// every request to it: poll steps, scan probes and commands (submit()). One
// request is on the line at a time and nobody waits nested for it: a request
// is sent, the line goes back to the event loop, and the engine's outcome
// ends it. A command goes before the next poll step; the devices' steps are
// interleaved fairly; on Modbus RTU the silence of 3.5 characters goes
// before every frame.
//
// After an answer nothing more is expected until the next request. Any frame
// in that quiet time (a second device at the same address answering too)
// makes the step doubtful: it fails, nothing of it is shown or recorded, and
// doubtfulAnswers() tells it once per spell.
//
// A device whose cycle goes by three times without one answer is taken
// offline: from then on it gets one request (without re-sends) a minute
// until it answers again, so it holds up the others by no more than that.
// Answers are checked by each device's own engine against its own request:
// an answer from the wrong address, garbage from two devices talking at
// once or a late answer is a failed step of the device that asked, never a
// value of another.
class BusLine : public QObject
{
    Q_OBJECT

public:
    // Cycle pace: each device a step per tick interval, as a core polled
    // alone (the default); or as fast as the line allows; or a cycle per
    // interval, its steps as fast as the line allows.
    static constexpr int StepPace = -1;
    static constexpr int LinePace = 0;
    static constexpr int FailedCyclesOffline = 3;
    static constexpr int DefaultOfflineIntervalMs = 60000;
    // Longest a step's answer is held back, watching for a second one. It
    // runs beside the pace's own pause and a request due sooner ends it, so
    // it costs the line nothing; long enough for a gateway that delays a
    // small second segment.
    static constexpr int DefaultQuietMs = 50;

    // Sends one request on the device's core, inside a parameter action the
    // line has begun (MonitorCore::sendLoadState and the like).
    using Command = std::function<void(MonitorCore &)>;

    explicit BusLine(QObject *parent = nullptr);
    ~BusLine() override;

    // The core that opens and owns the line's port or socket and probes the
    // bus; its linkChanged tells the line's state.
    MonitorCore &carrier() { return carrier_; }
    const MonitorCore &carrier() const { return carrier_; }

    // A device at address, polled once the link is up. controller is the
    // [type] text ("PWM", "MPPT"); empty takes the link's.
    MonitorCore *addDevice(int address, const QString &controller = QString());
    void removeDevice(int address);
    MonitorCore *device(int address) const;
    QList<int> addresses() const;
    bool isOnline(int address) const;

    void setCycleInterval(int ms) { cycleIntervalMs_ = ms; }
    int cycleInterval() const { return cycleIntervalMs_; }
    void setOfflineInterval(int ms) { offlineIntervalMs_ = qMax(0, ms); }
    void setQuietTime(int ms) { quietMs_ = qMax(0, ms); }
    // A device the core polled alone as address gets the address (a single
    // device's settings read afresh at a reconnect).
    void setAddress(MonitorCore *core, int address);

    // Queues command for the device at address, ahead of the poll steps
    // still to come; the reply finishes once with its outcome.
    std::shared_ptr<LineReply> submit(int address, Command command);
    int queuedCommands() const { return int(commands_.size()); }
    // Every engine's response timeout (the scan's too); the tool keeps 500.
    void setResponseTimeout(int ms);

    // Opens the line link describes and polls the devices on it.
    bool connectLink(const LinkConfig &link);
    void disconnectLink();
    bool linkIsUp() const { return carrier_.linkIsUp(); }

    // Probes every address from first to last once, one request each,
    // between the devices' steps; scanFinished names those that answered,
    // and so does the reply, once the last probe has ended (a scan asked
    // for while one runs joins it). A link lost on the last probe ends it
    // with LinkDown; one lost before resumes the scan when the link is back.
    std::shared_ptr<LineReply> scan(int first, int last);
    // Until scanFinished, its last probe's answer included.
    bool scanning() const { return scanRunning_; }

    // What went over the line since the link came up.
    struct Counters
    {
        qint64 requests = 0;   // frames sent, re-sends included
        qint64 bytesOut = 0;
        qint64 bytesIn = 0;    // bytes handed to an engine as an answer
        qint64 answered = 0;
    };
    const Counters &counters() const { return counters_; }
    void resetCounters() { counters_ = Counters(); }

signals:
    // A device went offline (three cycles without an answer) or answered again.
    void deviceOnlineChanged(int address, bool online);
    void scanFinished(const QList<int> &answered);
    // A second answer came behind a device's answer: once per spell, until a
    // cycle of that device passes without one.
    void doubtfulAnswers(int address);

private:
    struct Device
    {
        int address = 0;
        QString controller;
        std::unique_ptr<MonitorCore> core;
        qint64 dueNs = 0;          // its next step may go then
        qint64 cycleStartNs = 0;
        bool online = true;
        bool cycleAnswered = false;
        bool silentBefore = false;   // its latest request met silence
        int failedCycles = 0;
        int retries = 2;           // re-sends while online
        bool cycleDoubtful = false;
        bool doubtSaid = false;
        // Of the turn under way.
        bool sent = false;
        bool answered = false;
    };

    enum class Turn { None, Step, Probe, Command };

    struct QueuedCommand
    {
        int address;
        Command command;
        std::shared_ptr<LineReply> reply;
    };

    void configure(Device &d);
    void onCarrierLink(const MonitorCore::LinkEvent &event);
    void onReadyRead();
    void onReply(MonitorCore *core, bool answered);
    void schedule();
    void pump();
    Device *nextDue(qint64 now);
    Device *deviceAt(int address) const;
    bool runCommand();
    bool runDevice(Device &d);
    bool runProbe();
    void probeEnded();
    void finishScanReplies(LineOutcome outcome, const QString &reason);
    void beginTurn(Turn turn, MonitorCore *core, Device *d);
    void endTurn();
    void endDeviceTurn(Device &d, bool cycleEnded);
    void abandonTurn();
    void releaseHeld();
    void noteSecondDevice(Device &d);
    void failQueuedCommands();
    void closeCycle(Device &d);
    void setOnline(Device &d, bool online);
    void dropStaleBytes();
    qint64 nowNs() const { return clock_.nsecsElapsed(); }

    MonitorCore carrier_;
    std::vector<std::unique_ptr<Device>> devices_;
    LinkConfig link_;
    QTimer pump_;
    QElapsedTimer clock_;
    QElapsedTimer lineActivity_;   // since the last byte on the line
    QTimer settle_;   // ends the turn once the engine's outcome is in
    QTimer quiet_;    // ends the held step's quiet time
    MonitorCore *active_ = nullptr;   // whose request the line carries
    Device *turnDevice_ = nullptr;
    Turn turn_ = Turn::None;
    bool replyIn_ = false;
    bool turnAnswered_ = false;
    bool strayAfterReply_ = false;   // bytes after the answer, before the turn ended
    std::deque<QueuedCommand> commands_;
    std::shared_ptr<LineReply> turnReply_;
    Device *held_ = nullptr;   // its answered step waits out the quiet time
    bool heldDoubtful_ = false;   // bytes came behind the held answer
    int quietMs_ = DefaultQuietMs;
    bool bytesSeen_ = false;
    int cycleIntervalMs_ = StepPace;
    int offlineIntervalMs_ = DefaultOfflineIntervalMs;
    int responseTimeoutMs_ = 500;
    QList<int> scanQueue_;
    QList<int> scanAnswered_;
    bool scanRunning_ = false;
    std::vector<std::shared_ptr<LineReply>> scanReplies_;
    qint64 scanDueNs_ = 0;
    Counters counters_;
};

#endif
