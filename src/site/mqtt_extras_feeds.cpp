/*
 * Three feeds sit beside a publisher's live values and are set up together by addMqttExtras once
 * the publisher has started. EnergyTodaySink forwards the store's committed energy for the
 * addresses it has seen samples of. LinkFiguresFeed samples a core's counters every interval
 * through a LinkWindow, giving an answer rate and timeouts per minute. LoadCommands turns the
 * publisher's load switch requests into requests on the line and answers each one when its reply
 * ends.
 */
#include "mqtt_extras_feeds.h"

#include "recorder.h"

EnergyTodaySink::EnergyTodaySink(HistoryStore &store, MqttPublisher &publisher) : publisher_(publisher)
{
    // The publisher is the context object, so the connection also ends if the publisher goes
    // first; otherwise the destructor cuts it.
    committed_ = QObject::connect(&store, &HistoryStore::energyCommitted, &publisher,
                     [this](const EnergyTotals &totals) { energyCommitted(totals); });
}

void EnergyTodaySink::energyCommitted(const EnergyTotals &totals)
{
    // A bus shares one store: each publisher tells only its own devices.
    if (!addresses_.contains(totals.address))
        return;
    Published &last = published_[totals.address];
    // qMax keeps a lifetime total from going back below what was already sent: a published 12.5
    // kWh stays 12.5 if the store later gives 12300 Wh.
    last.pvKwh = qMax(last.pvKwh, totals.generatedWh / 1000.0);
    last.loadKwh = qMax(last.loadKwh, totals.consumedWh / 1000.0);
    publisher_.publishEnergy(totals.address, totals.generatedTodayWh / 1000.0, totals.consumedTodayWh / 1000.0,
                             last.pvKwh, last.loadKwh);
}

LinkWindow::Figures LinkWindow::note(qint64 nowMs, quint64 answered, quint64 finished, quint64 timedOut)
{
    if (!points_.empty()) {
        const Point &last = points_.back();
        // Unsigned differences against points from before a reset would wrap around, so the window
        // starts over at the new point.
        if (answered < last.answered || finished < last.finished || timedOut < last.timedOut)
            points_.clear();   // the statistics were reset
    }
    points_.push_back(Point{nowMs, answered, finished, timedOut});
    // Points older than WindowMs are dropped, but the newest always stays, so with a single point
    // every difference below is 0.
    while (points_.size() > 1 && points_.front().ms < nowMs - WindowMs)
        points_.pop_front();
    const Point &oldest = points_.front();
    Figures f;
    f.finished = finished - oldest.finished;
    if (f.finished > 0)
        f.answerRate = 100.0 * double(answered - oldest.answered) / double(f.finished);
    // A lone timeout just after the start is one a minute, not twelve.
    f.timeoutsPerMinute = double(timedOut - oldest.timedOut) / qMax(1.0, double(nowMs - oldest.ms) / 60000.0);
    return f;
}

LinkWindow::Figures LinkWindow::note(qint64 nowMs, const LinkStats &stats)
{
    quint64 answered = 0, finished = 0, timedOut = 0;
    for (int k = 0; k < RequestKindCount; ++k) {
        if (RequestKind(k) == RequestKind::Scan)
            continue;
        const RequestCounters &c = stats.counters(RequestKind(k));
        answered += c.answered;
        finished += c.answered + c.failed;
        timedOut += c.timedOut;
    }
    return note(nowMs, answered, finished, timedOut);
}

LinkFiguresFeed::LinkFiguresFeed(MonitorCore &core, MqttPublisher &publisher, QObject *parent)
    : QObject(parent), core_(core), publisher_(publisher)
{
    clock_.start();
    // The point at 0 gives the first publishNow the counters from construction time to compare
    // against; a lone point would give finished 0 and publish nothing.
    window_.note(0, core.linkStats());   // where the first window begins
    timer_.setInterval(DefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LinkFiguresFeed::publishNow);
    timer_.start();
}

void LinkFiguresFeed::publishNow()
{
    const LinkWindow::Figures f = window_.note(clock_.elapsed(), core_.linkStats());
    // Nothing asked lately: no rate to tell, and the sensors expire.
    if (f.finished == 0)
        return;
    publisher_.publishLinkFigures(core_.deviceAddress(), f.answerRate, f.timeoutsPerMinute);
}

LoadCommands::LoadCommands(BusLine &line, MonitorCore &core, MqttPublisher &publisher, QObject *parent)
    : QObject(parent), line_(line), core_(core), publisher_(publisher)
{
    connect(&publisher, &MqttPublisher::loadSwitchRequested, this, &LoadCommands::carryOut);
}

// Queued on the line like every request, answered when its reply finishes.
void LoadCommands::carryOut(int address, bool on)
{
    using Result = MqttPublisher::CommandResult;
    // Only the address this feed's core polls is switched; a request for any other address is
    // refused with a reason.
    if (address != core_.deviceAddress()) {
        publisher_.answerLoadSwitch(address, on, Result::Refused, QStringLiteral("not polled by this logger"));
        return;
    }
    if (!line_.linkIsUp()) {
        publisher_.answerLoadSwitch(address, on, Result::LinkDown);
        return;
    }
    std::shared_ptr<LineReply> reply =
        line_.submit(address, [on](MonitorCore &core) { core.sendLoadState(on); });
    LineReply *raw = reply.get();
    // pending_ keeps the reply alive until it is answered, and the lambda holds only the raw
    // pointer, so it does not keep the reply alive itself.
    pending_.push_back(std::move(reply));
    auto answer = [this, raw, address, on] {
        tellResult(address, on, *raw);
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->get() == raw) {
                pending_.erase(it);
                break;
            }
        }
    };
    // A reply that has already finished is answered at once instead of waiting for a signal.
    if (raw->isFinished())
        answer();
    else
        connect(raw, &LineReply::finished, this, answer);
}

void LoadCommands::tellResult(int address, bool on, const LineReply &reply)
{
    using Result = MqttPublisher::CommandResult;
    switch (reply.outcome()) {
    case LineOutcome::Answered:
        publisher_.answerLoadSwitch(address, on, Result::Done);
        return;
    case LineOutcome::LinkDown:
        publisher_.answerLoadSwitch(address, on, Result::LinkDown);
        return;
    default:
        publisher_.answerLoadSwitch(address, on, Result::Refused, reply.reason());
        return;
    }
}

void addMqttExtras(BusLine &line, Recorder &recorder, HistoryStore *store, MqttPublisher &publisher,
                   MqttExtras &extras)
{
    if (!publisher.isStarted())
        return;
    // The load switch entity is always announced, but commands are only carried out when the
    // publisher has them enabled.
    int kinds = MqttPublisher::LinkEntities | MqttPublisher::LoadSwitchEntity;
    // A day's figure without the store would begin at 0 at every restart.
    if (store && store->isOpen()) {
        kinds |= MqttPublisher::EnergyTodayEntities;
        extras.energy = std::make_unique<EnergyTodaySink>(*store, publisher);
        EnergyTodaySink *energy = extras.energy.get();
        // The recorder's samples tell the sink which addresses are its own.
        QObject::connect(&recorder, &Recorder::sampleTaken, &recorder,
                         [energy](const LiveSample &sample) { energy->writeSample(sample); });
    }
    publisher.setExtras(kinds);
    extras.link = std::make_unique<LinkFiguresFeed>(recorder.core(), publisher);
    if (publisher.commandsEnabled())
        extras.commands = std::make_unique<LoadCommands>(line, recorder.core(), publisher);
}
