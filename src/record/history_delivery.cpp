#include "history_delivery.h"

#include <limits>

namespace {

constexpr int SendIntervalMs = 10;
// The mark is a synced write: a few times a second is enough.
constexpr int MarkIntervalMs = 250;
constexpr qint64 Forever = std::numeric_limits<qint64>::max();

} // namespace

HistoryDelivery::HistoryDelivery(HistoryStore *store, MqttPublisher *publisher, QObject *parent)
    : QObject(parent), store_(store), publisher_(publisher)
{
    publisher->setBacklogMode(true);
    sendTimer_.setInterval(SendIntervalMs);
    connect(&sendTimer_, &QTimer::timeout, this, &HistoryDelivery::sendSome);
    markTimer_.setInterval(MarkIntervalMs);
    markTimer_.setSingleShot(true);
    connect(&markTimer_, &QTimer::timeout, this, [this] { advanceMarks(); });
    connect(publisher, &MqttPublisher::connectedChanged, this, &HistoryDelivery::onConnected);
    connect(publisher, &MqttPublisher::messageDelivered, this, &HistoryDelivery::onDelivered);
}

HistoryDelivery::~HistoryDelivery()
{
    advanceMarks(true);
}

HistoryDelivery::Device &HistoryDelivery::device(int address, qint64 firstTimeMs)
{
    auto it = devices_.find(address);
    if (it == devices_.end()) {
        Device d;
        d.firstSeenMs = firstTimeMs;
        d.walkDone = false;
        it = devices_.insert(address, d);
        readMark(address, *it);
    }
    return *it;
}

// A store that cannot say where delivery stood (busy, broken) is asked
// again later: taking that for "never delivered" would skip the backlog.
bool HistoryDelivery::readMark(int address, Device &d)
{
    if (d.markKnown)
        return true;
    if (!store_)
        return false;
    qint64 mark = -1;
    switch (store_->deliveredUpTo(address, &mark)) {
    case HistoryStore::Read::Failed:
        return false;
    case HistoryStore::Read::Absent:
        // Never delivered before: from this run on, not the whole past.
        mark = d.firstSeenMs - 1;
        d.markDirty = !store_->setDeliveredUpTo(address, mark);
        break;
    case HistoryStore::Read::Found:
        break;
    }
    d.mark = mark;
    d.markKnown = true;
    d.cursor = mark;
    d.walkDone = false;
    d.claimed.erase(d.claimed.begin(), d.claimed.upper_bound(mark));
    d.delivered.erase(d.delivered.begin(), d.delivered.upper_bound(mark));
    return true;
}

void HistoryDelivery::sampleTaken(const LiveSample &sample, int mid)
{
    Device &d = device(sample.address, sample.timeMs);
    if (mid >= 0) {
        d.claimed.insert(sample.timeMs);
        inFlight_.insert(mid, Sent{sample.address, sample.timeMs});
        return;
    }
    // Not sent as it was taken: the history walk picks it up once connected.
    d.walkDone = false;
    flushWanted_ = true;
    if (publisher_ && publisher_->isConnected() && !sendTimer_.isActive())
        sendTimer_.start();
}

void HistoryDelivery::onConnected(bool connected)
{
    if (!connected) {
        // What was not acknowledged is sent again on the next connection.
        for (const Sent &s : qAsConst(inFlight_)) {
            auto it = devices_.find(s.address);
            if (it != devices_.end())
                it->claimed.erase(s.timeMs);
        }
        inFlight_.clear();
        sendTimer_.stop();
        return;
    }
    for (Device &d : devices_) {
        d.cursor = d.mark;
        d.walkDone = false;
    }
    flushWanted_ = true;
    sendTimer_.start();
}

void HistoryDelivery::onDelivered(int mid)
{
    const auto it = inFlight_.constFind(mid);
    if (it == inFlight_.constEnd())
        return;   // discovery, lamps, availability
    const auto d = devices_.find(it->address);
    if (d != devices_.end())
        d->delivered.insert(it->timeMs);
    inFlight_.erase(it);
    if (!markTimer_.isActive())
        markTimer_.start();
}

void HistoryDelivery::sendSome()
{
    if (!store_ || !store_->isOpen() || !publisher_ || !publisher_->isConnected()) {
        sendTimer_.stop();
        return;
    }
    // Once per walk, not every tick: the samples of the batch being gathered are wanted too.
    if (flushWanted_)
        flushWanted_ = !store_->flush();
    int budget = qMax(1, rate_ * SendIntervalMs / 1000);
    bool pending = false;
    bool troubled = false;
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        Device &d = *it;
        if (d.walkDone)
            continue;
        if (!readMark(it.key(), d)) {
            troubled = true;
            continue;
        }
        bool stopped = false;
        const bool read = store_->forEachInRange(d.cursor + 1, Forever, [&](const LiveSample &s) {
            if (d.claimed.count(s.timeMs) == 0) {
                if (budget <= 0 || inFlight_.size() >= MaxInFlight) {
                    stopped = true;
                    return false;
                }
                const int mid = publisher_->publishHistory(s);
                if (mid < 0) {
                    stopped = true;
                    return false;
                }
                d.claimed.insert(s.timeMs);
                inFlight_.insert(mid, Sent{s.address, s.timeMs});
                ++historySent_;
                --budget;
            }
            d.cursor = s.timeMs;
            return true;
        }, it.key());
        // Out of budget: on at the next tick. A read error is tried again from
        // where it got to, and rows the store could not commit yet are still
        // to come, both at the mark timer's pace rather than every tick.
        if (stopped)
            pending = true;
        else if (!read || flushWanted_)
            troubled = true;
        else
            d.walkDone = true;
    }
    if (!pending)
        sendTimer_.stop();
    if (troubled && !markTimer_.isActive())
        markTimer_.start();
}

void HistoryDelivery::advanceMarks(bool flushFirst)
{
    if (!store_ || !store_->isOpen())
        return;
    // Samples acknowledged as states may still wait in the batch; the mark
    // passes them once committed (a flush here would undo the batching).
    if (flushFirst)
        store_->flush();
    for (auto it = devices_.begin(); it != devices_.end(); ++it) {
        Device &d = *it;
        if (!readMark(it.key(), d))
            continue;
        if (d.delivered.empty() && !d.markDirty)
            continue;
        // The mark moves over the samples acknowledged without a gap; a read
        // that fails part way moves it only over the rows it saw.
        qint64 mark = d.mark;
        store_->forEachValueInRange(d.mark + 1, Forever, it.key(), {}, [&](const LiveSample &s) {
            if (d.delivered.count(s.timeMs) == 0)
                return false;
            mark = s.timeMs;
            return true;
        });
        if (mark != d.mark) {
            d.mark = mark;
            d.delivered.erase(d.delivered.begin(), d.delivered.upper_bound(mark));
            d.claimed.erase(d.claimed.begin(), d.claimed.upper_bound(mark));
            d.markDirty = true;
        }
        if (d.markDirty)
            d.markDirty = !store_->setDeliveredUpTo(it.key(), mark);
    }
    // A mark the store did not take or could not give is tried again shortly,
    // and a walk the store held up goes on.
    bool retry = false;
    bool walk = false;
    for (const Device &d : qAsConst(devices_)) {
        retry = retry || d.markDirty || !d.markKnown;
        walk = walk || !d.walkDone;
    }
    if (retry && !markTimer_.isActive())
        markTimer_.start();
    if (walk && publisher_ && publisher_->isConnected() && !sendTimer_.isActive())
        sendTimer_.start();
}
