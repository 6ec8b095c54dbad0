#include "bus_line.h"

#include <QStringList>

#include <algorithm>

#include "monitor_trace.h"
#include "poll_schedule.h"

namespace {

constexpr qint64 NsPerMs = 1000000;

// The carrier's own timer must never start a tick: on a shared line only
// the line decides who speaks.
void silenceOwnTimer(MonitorCore &core)
{
    QObject::disconnect(&core.refreshTimer, &QTimer::timeout, &core, &MonitorCore::refereshDisplayRef);
    core.refreshTimer.stop();
}

LineOutcome lineOutcomeOf(MonitorCore::ParameterOutcome outcome)
{
    using P = MonitorCore::ParameterOutcome;
    switch (outcome) {
    case P::Answered: return LineOutcome::Answered;
    case P::NoAnswer: return LineOutcome::NoAnswer;
    case P::Exception: return LineOutcome::Exception;
    case P::NotAvailable:
    case P::CompanionUnknown: return LineOutcome::NotAvailable;
    case P::ValueRefused: return LineOutcome::Refused;
    case P::LinkDown: return LineOutcome::LinkDown;
    }
    return LineOutcome::NoAnswer;
}

QString reasonOf(MonitorCore::ParameterOutcome outcome, int exceptionCode)
{
    using P = MonitorCore::ParameterOutcome;
    switch (outcome) {
    case P::Answered: return QStringLiteral("done");
    case P::NoAnswer: return QStringLiteral("no answer");
    case P::Exception: return QStringLiteral("exception answer %1").arg(exceptionCode);
    case P::NotAvailable:
    case P::CompanionUnknown: return QStringLiteral("not available");
    case P::ValueRefused: return QStringLiteral("value refused");
    case P::LinkDown: return QStringLiteral("link down");
    }
    return QString();
}

// The later of two moments of line activity.
void keepLatest(QElapsedTimer &line, const QElapsedTimer &other)
{
    if (other.isValid() && (!line.isValid() || other.nsecsElapsed() < line.nsecsElapsed()))
        line = other;
}

QByteArray readAllOff(QIODevice *link)
{
    return link ? link->readAll() : QByteArray();
}

// An answer whose bytes behind it make it another device's, or maybe so.
bool leftOut(MonitorCore::Behind behind)
{
    return behind == MonitorCore::Behind::Unclear || behind == MonitorCore::Behind::SecondDevice;
}

} // namespace

BusLine::BusLine(QObject *parent) : QObject(parent)
{
    clock_.start();
    pump_.setSingleShot(true);
    pump_.setTimerType(Qt::PreciseTimer);
    connect(&pump_, &QTimer::timeout, this, &BusLine::pump);
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, &BusLine::endTurn);
    quiet_.setSingleShot(true);
    quiet_.setTimerType(Qt::PreciseTimer);
    connect(&quiet_, &QTimer::timeout, this, &BusLine::releaseHeld);

    silenceOwnTimer(carrier_);
    // The line's bytes go to whichever core asked, through onReadyRead.
    disconnect(&carrier_.serialPort, &QSerialPort::readyRead, &carrier_, &MonitorCore::dataReceiveSlot);
    disconnect(&carrier_.tcpSocket, &QTcpSocket::readyRead, &carrier_, &MonitorCore::dataReceiveSlot);
    connect(&carrier_.serialPort, &QSerialPort::readyRead, this, &BusLine::onReadyRead,
            Qt::DirectConnection);
    connect(&carrier_.tcpSocket, &QTcpSocket::readyRead, this, &BusLine::onReadyRead,
            Qt::DirectConnection);
    connect(&carrier_, &MonitorCore::linkChanged, this, &BusLine::onCarrierLink,
            Qt::DirectConnection);
    connect(&carrier_, &MonitorCore::replyOutcome, this,
            [this](bool answered) { onReply(&carrier_, answered); }, Qt::DirectConnection);
    connect(&carrier_, &MonitorCore::deviceProbed, this,
            [this](int address, bool answered, const QString &) {
                if (answered && !scanAnswered_.contains(address))
                    scanAnswered_.append(address);
            });
    connect(&carrier_, &MonitorCore::frameSent, this, [this](const QByteArray &frame) {
        if (!frame.isEmpty()) {
            ++counters_.requests;
            counters_.bytesOut += frame.size();
        }
    });
    connect(&carrier_, &MonitorCore::frameReceived, this,
            [this](const QByteArray &frame) { counters_.bytesIn += frame.size(); });
}

BusLine::~BusLine()
{
    pump_.stop();
    settle_.stop();
    quiet_.stop();
    disconnect(&carrier_, nullptr, this, nullptr);
    for (auto &d : devices_)
        disconnect(d->core.get(), nullptr, this, nullptr);
    for (QueuedCommand &c : commands_)
        c.reply->finish(LineOutcome::LinkDown, QStringLiteral("line closed"));
    if (turnReply_)
        turnReply_->finish(LineOutcome::LinkDown, QStringLiteral("line closed"));
    finishScanReplies(LineOutcome::LinkDown, QStringLiteral("line closed"));
    carrier_.disconnectLink();
}

MonitorCore *BusLine::addDevice(int address, const QString &controller)
{
    removeDevice(address);
    auto d = std::make_unique<Device>();
    d->address = address;
    d->controller = controller;
    d->core = std::make_unique<MonitorCore>();
    MonitorCore &core = *d->core;
    core.configPath = carrier_.configPath;
    Device *raw = d.get();
    connect(&core, &MonitorCore::frameSent, this, [this, raw](const QByteArray &frame) {
        if (frame.isEmpty())
            return;
        raw->sent = true;
        ++counters_.requests;
        counters_.bytesOut += frame.size();
    });
    connect(&core, &MonitorCore::frameReceived, this,
            [this](const QByteArray &frame) { counters_.bytesIn += frame.size(); });
    MonitorCore *corePtr = &core;
    connect(&core, &MonitorCore::replyOutcome, this,
            [this, corePtr](bool answered) { onReply(corePtr, answered); }, Qt::DirectConnection);
    devices_.push_back(std::move(d));
    configure(*raw);
    if (linkIsUp()) {
        raw->core->followLink(carrier_.lastLinkEvent());
        raw->dueNs = nowNs();
        schedule();
    }
    return raw->core.get();
}

void BusLine::removeDevice(int address)
{
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        if ((*it)->address != address)
            continue;
        Device *d = it->get();
        if (held_ == d) {
            quiet_.stop();
            held_ = nullptr;
        }
        if (turnDevice_ == d)
            abandonTurn();
        disconnect(d->core.get(), nullptr, this, nullptr);
        devices_.erase(it);
        schedule();
        return;
    }
}

void BusLine::setAddress(MonitorCore *core, int address)
{
    for (auto &d : devices_) {
        if (d->core.get() != core || d->address == address)
            continue;
        d->address = address;
        core->setDeviceAddress(quint8(address));
    }
}

MonitorCore *BusLine::device(int address) const
{
    for (const auto &d : devices_)
        if (d->address == address)
            return d->core.get();
    return nullptr;
}

QList<int> BusLine::addresses() const
{
    QList<int> out;
    for (const auto &d : devices_)
        out.append(d->address);
    return out;
}

bool BusLine::isOnline(int address) const
{
    for (const auto &d : devices_)
        if (d->address == address)
            return d->online;
    return false;
}

void BusLine::setResponseTimeout(int ms)
{
    responseTimeoutMs_ = ms;
    carrier_.mainEngine.setResponseTimeout(ms);
    carrier_.scanEngine.setResponseTimeout(ms);
    for (auto &d : devices_)
        d->core->mainEngine.setResponseTimeout(ms);
}

// A device core speaks the line's protocol at its own address, with its own
// controller type, through the carrier's port or socket.
void BusLine::configure(Device &d)
{
    QIODevice *link = nullptr;
    if (link_.serial())
        link = &carrier_.serialPort;
    else if (link_.tcp())
        link = &carrier_.tcpSocket;
    d.core->joinLine(link, link_, d.controller, d.address);
    d.core->mainEngine.setResponseTimeout(responseTimeoutMs_);
}

bool BusLine::connectLink(const LinkConfig &link)
{
    link_ = link;
    for (auto &d : devices_)
        configure(*d);
    const bool opened = carrier_.connectLink(link);
    carrier_.refreshTimer.stop();
    carrier_.mainEngine.setResponseTimeout(responseTimeoutMs_);
    carrier_.scanEngine.setResponseTimeout(responseTimeoutMs_);
    return opened;
}

void BusLine::disconnectLink()
{
    pump_.stop();
    carrier_.disconnectLink();
}

void BusLine::onCarrierLink(const MonitorCore::LinkEvent &event)
{
    carrier_.refreshTimer.stop();
    const bool up = event.state == MonitorCore::LinkState::Up;
    if (!up) {
        abandonTurn();
        if (held_) {
            quiet_.stop();
            held_->core->endPollStep(false, false);
            held_ = nullptr;
        }
        failQueuedCommands();
    }
    for (auto &d : devices_) {
        if (up) {
            d->dueNs = nowNs();
            d->cycleStartNs = d->dueNs;
            d->cycleAnswered = false;
            d->cycleDoubtful = false;
            d->failedCycles = 0;
            if (!d->online)
                setOnline(*d, true);
        }
        if (up != d->core->linkIsUp() || !up)
            d->core->followLink(event);
    }
    if (up) {
        counters_ = Counters();
        lineActivity_.invalidate();
        scanDueNs_ = nowNs();
        schedule();
    } else {
        pump_.stop();
    }
}

// The line's bytes belong to the request on it. With none (or its answer
// already in) they are an answer too late for its request, noise, or a
// second device answering at the same address as the one just answered.
void BusLine::onReadyRead()
{
    lineActivity_.start();
    bytesSeen_ = true;
    if (active_ && !replyIn_) {
        active_->dataReceiveSlot();
        return;
    }
    const QByteArray bytes = readAllOff(carrier_.activeLink());
    if (turn_ == Turn::Step && replyIn_) {
        strayAfterReply_ = true;
        active_->noteBytesBehind(bytes);
    } else if (held_) {
        heldDoubtful_ = true;
        held_->core->noteBytesBehind(bytes);
    }
}

void BusLine::dropStaleBytes()
{
    QIODevice *link = carrier_.activeLink();
    if (link && link->bytesAvailable() > 0) {
        const QByteArray bytes = link->readAll();
        lineActivity_.start();
        if (held_) {
            heldDoubtful_ = true;
            held_->core->noteBytesBehind(bytes);
        }
    }
}

BusLine::Device *BusLine::nextDue(qint64 now)
{
    Device *best = nullptr;
    for (auto &d : devices_)
        if (d->dueNs <= now && (!best || d->dueNs < best->dueNs))
            best = d.get();
    return best;
}

BusLine::Device *BusLine::deviceAt(int address) const
{
    for (const auto &d : devices_)
        if (d->address == address)
            return d.get();
    return nullptr;
}

std::shared_ptr<LineReply> BusLine::submit(int address, Command command)
{
    auto reply = std::make_shared<LineReply>();
    if (!deviceAt(address)) {
        reply->finish(LineOutcome::NotOnLine, QStringLiteral("not polled on this line"));
        return reply;
    }
    if (!linkIsUp()) {
        reply->finish(LineOutcome::LinkDown, QStringLiteral("link down"));
        return reply;
    }
    commands_.push_back(QueuedCommand{address, std::move(command), reply});
    schedule();
    return reply;
}

void BusLine::failQueuedCommands()
{
    std::deque<QueuedCommand> failed;
    failed.swap(commands_);
    for (QueuedCommand &c : failed)
        c.reply->finish(LineOutcome::LinkDown, QStringLiteral("link down"));
}

void BusLine::schedule()
{
    if (turn_ != Turn::None || !linkIsUp())
        return;
    if (!commands_.empty()) {
        pump_.start(0);
        return;
    }
    qint64 next = -1;
    for (const auto &d : devices_)
        if (next < 0 || d->dueNs < next)
            next = d->dueNs;
    if (!scanQueue_.isEmpty() && (next < 0 || scanDueNs_ < next))
        next = scanDueNs_;
    if (next < 0)
        return;
    const qint64 waitNs = next - nowNs();
    pump_.start(waitNs <= 0 ? 0 : int((waitNs + NsPerMs - 1) / NsPerMs));
}

// The next request on the line: a command first, else the device (or the
// scan) due longest. Each is sent and the line returns to the event loop;
// the engine's outcome ends the turn.
void BusLine::pump()
{
    if (turn_ != Turn::None || !linkIsUp())
        return;
    // Every entry gets its chance before the loop gives way to events.
    const int rounds = 2 * int(devices_.size() + commands_.size()) + scanQueue_.size() + 2;
    for (int round = 0; round < rounds; ++round) {
        if (!commands_.empty()) {
            if (runCommand())
                return;
            continue;
        }
        const qint64 now = nowNs();
        Device *d = nextDue(now);
        const bool probeDue = !scanQueue_.isEmpty() && scanDueNs_ <= now;
        if (probeDue && (!d || scanDueNs_ <= d->dueNs)) {
            if (runProbe())
                return;
            continue;
        }
        if (!d)
            break;
        if (runDevice(*d))
            return;
        if (turn_ == Turn::None && !linkIsUp())
            return;
    }
    schedule();
}

// Everything before a frame goes: whatever the line holds is stale, and the
// step held for its quiet time is done. What the held answer was is settled
// here (bytes from now on are the new request's); shown it is only once the
// next frame is out (releaseHeld after the send), unless the same core
// sends again, so the line waits for no one's display.
void BusLine::beginTurn(Turn turn, MonitorCore *core, Device *d)
{
    dropStaleBytes();
    if (held_ && held_->core.get() == core)
        releaseHeld();
    turn_ = turn;
    active_ = core;
    turnDevice_ = d;
    replyIn_ = false;
    turnAnswered_ = false;
    strayAfterReply_ = false;
    bytesSeen_ = false;
    core->setLineActivity(lineActivity_);
}

bool BusLine::runCommand()
{
    QueuedCommand c = std::move(commands_.front());
    commands_.pop_front();
    Device *d = deviceAt(c.address);
    if (!d) {
        c.reply->finish(LineOutcome::NotOnLine, QStringLiteral("not polled on this line"));
        return false;
    }
    MonitorCore &core = *d->core;
    if (!core.beginParameterAction()) {
        c.reply->finish(LineOutcome::LinkDown, QStringLiteral("link down"));
        return false;
    }
    beginTurn(Turn::Command, &core, d);
    turnReply_ = c.reply;
    c.command(core);
    releaseHeld();
    return true;
}

bool BusLine::runProbe()
{
    const int address = scanQueue_.takeFirst();
    if (pollScanStep(carrier_.mainEngine) >= 0) {
        beginTurn(Turn::Probe, &carrier_, nullptr);
        carrier_.sendProbe(address);
        releaseHeld();
        return true;
    }
    probeEnded();
    return false;
}

// The next probe waits its pace; the last one tells what answered.
void BusLine::probeEnded()
{
    scanDueNs_ = nowNs();
    if (scanQueue_.isEmpty()) {
        scanRunning_ = false;
        QList<int> found = scanAnswered_;
        std::sort(found.begin(), found.end());
        scanAnswered_.clear();
        QStringList names;
        for (int a : qAsConst(found))
            names.append(QString::number(a));
        finishScanReplies(LineOutcome::Answered, found.isEmpty() ? QStringLiteral("none answered")
                                                                 : QStringLiteral("answered: ") + names.join(QStringLiteral(", ")));
        emit scanFinished(found);
    }
}

void BusLine::finishScanReplies(LineOutcome outcome, const QString &reason)
{
    std::vector<std::shared_ptr<LineReply>> replies;
    replies.swap(scanReplies_);
    for (const auto &reply : replies)
        reply->finish(outcome, reason);
}

std::shared_ptr<LineReply> BusLine::scan(int first, int last)
{
    auto reply = std::make_shared<LineReply>();
    for (int a = first; a <= last; ++a)
        if (!scanQueue_.contains(a))
            scanQueue_.append(a);
    scanRunning_ = scanRunning_ || !scanQueue_.isEmpty();
    if (!scanRunning_) {
        reply->finish(LineOutcome::Answered, QStringLiteral("none answered"));
        return reply;
    }
    scanReplies_.push_back(reply);
    scanDueNs_ = nowNs();
    schedule();
    return reply;
}

// Sends the device's next step. Steps without a request (the idle step, the
// scan left to the line) cost no line time: at the line's pace the next
// step goes at once; at the step pace each takes its tick, as on a core
// polled alone. False when nothing was sent.
bool BusLine::runDevice(Device &d)
{
    MonitorCore &core = *d.core;
    const int length = pollScheduleLength(core.mainEngine);
    if (length <= 0) {
        d.dueNs = nowNs() + qint64(offlineIntervalMs_) * NsPerMs;
        return false;
    }
    d.sent = false;
    d.answered = false;
    for (int guard = 0; guard < length; ++guard) {
        if (core.pollStep() == length - 1 || core.pollStep() < 0)
            d.cycleStartNs = nowNs();
        if (core.linkIsUp() && core.paramRequestState == MonitorCore::ParamState::Idle) {
            beginTurn(Turn::Step, &core, &d);
            const bool sent = core.sendPollStep();
            releaseHeld();
            if (sent)
                return true;
            turn_ = Turn::None;
            active_ = nullptr;
            turnDevice_ = nullptr;
        }
        const bool cycleEnded = core.pollStep() == length - 1;
        if (cycleEnded)
            closeCycle(d);
        if (cycleIntervalMs_ == StepPace || !core.linkIsUp() || cycleEnded) {
            endDeviceTurn(d, cycleEnded);
            return false;
        }
    }
    endDeviceTurn(d, false);
    return false;
}

void BusLine::onReply(MonitorCore *core, bool answered)
{
    if (core != active_ || replyIn_)
        return;
    replyIn_ = true;
    turnAnswered_ = answered;
    if (answered && core != &carrier_)
        ++counters_.answered;
    // The engine is still inside its response handling: the turn ends once
    // the reply states are set and the call has unwound.
    settle_.start(0);
}

void BusLine::abandonTurn()
{
    settle_.stop();
    if (turn_ == Turn::Step && turnDevice_)
        turnDevice_->core->endPollStep(false, false);
    if (turn_ == Turn::Command && turnDevice_)
        turnDevice_->core->endLineParameter(nullptr);
    // A scan cut short by the link tells nothing; the next link up scans anew.
    if (turn_ == Turn::Probe && scanQueue_.isEmpty()) {
        scanRunning_ = false;
        scanAnswered_.clear();
        finishScanReplies(LineOutcome::LinkDown, QStringLiteral("link down"));
    }
    if (turnReply_)
        turnReply_->finish(LineOutcome::LinkDown, QStringLiteral("link down"));
    turnReply_.reset();
    turn_ = Turn::None;
    active_ = nullptr;
    turnDevice_ = nullptr;
}

void BusLine::endTurn()
{
    if (turn_ == Turn::None)
        return;
    MonitorCore *core = active_;
    const Turn turn = turn_;
    Device *d = turnDevice_;
    turn_ = Turn::None;
    active_ = nullptr;
    turnDevice_ = nullptr;
    keepLatest(lineActivity_, core->lineActivity());

    switch (turn) {
    case Turn::None:
        break;
    case Turn::Probe:
        carrier_.endProbe(turnAnswered_);
        probeEnded();
        break;
    case Turn::Command: {
        int code = -1;
        const MonitorCore::ParameterOutcome outcome = core->endLineParameter(&code);
        std::shared_ptr<LineReply> reply = std::move(turnReply_);
        reply->finish(lineOutcomeOf(outcome), reasonOf(outcome, code), code);
        break;
    }
    case Turn::Step: {
        d->answered = turnAnswered_;
        const MonitorCore::Behind behind = core->behindAnswer(strayAfterReply_);
        if (turnAnswered_ && !leftOut(behind) && quietMs_ > 0) {
            // Shown and recorded once the quiet time has passed in silence.
            held_ = d;
            heldDoubtful_ = strayAfterReply_;
            quiet_.start(quietMs_);
        } else {
            core->endPollStep(turnAnswered_, leftOut(behind));
            if (behind == MonitorCore::Behind::SecondDevice)
                noteSecondDevice(*d);
        }
        const int length = pollScheduleLength(core->mainEngine);
        const bool cycleEnded = core->pollStep() == length - 1;
        if (cycleEnded)
            closeCycle(*d);
        endDeviceTurn(*d, cycleEnded);
        break;
    }
    }
    schedule();
}

void BusLine::releaseHeld()
{
    quiet_.stop();
    Device *d = held_;
    if (!d)
        return;
    held_ = nullptr;
    const MonitorCore::Behind behind = d->core->behindAnswer(heldDoubtful_);
    d->core->endPollStep(true, leftOut(behind));
    if (behind == MonitorCore::Behind::SecondDevice)
        noteSecondDevice(*d);
}

// Said once per spell: a cycle without a second answer ends it.
void BusLine::noteSecondDevice(Device &d)
{
    d.cycleDoubtful = true;
    if (!d.doubtSaid) {
        d.doubtSaid = true;
        emit doubtfulAnswers(d.address);
    }
}

// After a device's turn: whether it answered, went silent, or is offline,
// and when its next step is due.
void BusLine::endDeviceTurn(Device &d, bool cycleEnded)
{
    MonitorCore &core = *d.core;
    if (!core.linkIsUp())
        return;
    const bool silent = d.sent && !d.answered && !bytesSeen_;
    if (d.answered) {
        if (!cycleEnded)
            d.cycleAnswered = true;
        d.failedCycles = 0;
        if (!d.online)
            setOnline(d, true);
    } else if (silent && !cycleEnded && (!d.cycleAnswered || d.silentBefore)) {
        // Not a byte came back: the device is not there. The rest of its
        // cycle would only hold up the line timeout after timeout.
        core.restartCycle();
        closeCycle(d);
        cycleEnded = true;
    }
    if (d.sent)
        d.silentBefore = silent;

    const qint64 now = nowNs();
    if (!d.online)
        d.dueNs = now + qint64(offlineIntervalMs_) * NsPerMs;
    else if (cycleIntervalMs_ == StepPace)
        // A tick after the step before was due, as a metronome: the time
        // the request took and the timer's lateness are not added on.
        d.dueNs = qMax(now, d.dueNs + qint64(core.tickInterval()) * NsPerMs);
    else if (cycleIntervalMs_ > 0 && cycleEnded)
        d.dueNs = qMax(now, d.cycleStartNs + qint64(cycleIntervalMs_) * NsPerMs);
    else
        d.dueNs = now;
}

void BusLine::closeCycle(Device &d)
{
    if (d.cycleAnswered || d.answered) {
        d.failedCycles = 0;
    } else if (++d.failedCycles >= FailedCyclesOffline && d.online) {
        setOnline(d, false);
    }
    d.cycleAnswered = false;
    // A whole cycle without a second answer ends the spell.
    if (!d.cycleDoubtful && held_ != &d)
        d.doubtSaid = false;
    d.cycleDoubtful = false;
}

// Offline, a device gets single requests: no re-sends to wait through.
void BusLine::setOnline(Device &d, bool online)
{
    d.online = online;
    com_protocol_solar &engine = d.core->mainEngine;
    if (!online) {
        d.retries = engine.maxRetries();
        engine.setMaxRetries(0);
        d.core->restartCycle();
    } else {
        engine.setMaxRetries(d.retries);
        d.failedCycles = 0;
    }
    qCDebug(lcPoll) << "bus address" << d.address << (online ? "online" : "offline");
    emit deviceOnlineChanged(d.address, online);
}
