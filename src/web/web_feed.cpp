/*
 * Keeps one Device record per address of the followed site and fills its DeviceView from samples,
 * identities, committed energy totals and the link counters. After each change it copies every
 * view into a fresh SiteView snapshot and hands it to the server. follow() has to run before
 * samples arrive: it records the site, adds the addresses already known and connects the site's
 * and the store's signals. publish() recomputes each record's derived fields just before copying
 * it, so the one-second timer keeps the answering state and link figures current even when no
 * reading comes in.
 */
#include "web_feed.h"

#include <QDateTime>

#include "history_store.h"
#include "monitor_core.h"
#include "site.h"
#include "web_server.h"

WebFeed::WebFeed(WebServer &server, QObject *parent) : QObject(parent), server_(server)
{
    // The timer is what ages the answering state: with no new sample, only publish() recomputes it
    // from the last answer's age.
    connect(&refresh_, &QTimer::timeout, this, &WebFeed::publish);
    refresh_.start(1000);
}

void WebFeed::follow(Site &site)
{
    site_ = &site;
    for (int a : site.addresses())
        add(a);
    connect(&site, &Site::deviceAppeared, this, [this](int address) {
        add(address);
        publish();
    });
    connect(&site, &Site::deviceRemoved, this, [this](int address) {
        devices_.erase(address);
        publish();
    });
    connect(&site, &Site::deviceOnlineChanged, this, [this](int address, bool online) {
        const auto d = devices_.find(address);
        if (d == devices_.end())
            return;
        d->second.offline = !online;
        publish();
    });
    connect(&site, &Site::linkChanged, this, [this] { publish(); });
    if (HistoryStore *store = site.store())
        connect(store, &HistoryStore::energyCommitted, this, &WebFeed::takeEnergy);
    feedSink(site, *this);
    publish();
}

void WebFeed::add(int address)
{
    // operator[] creates the record on first sight; if the address appears again, the old view and
    // answer timer stay and only core and address are set again.
    Device &d = devices_[address];
    d.core = site_ ? site_->core(address) : nullptr;
    d.view.address = address;
    // Today's figures from the file, before the first batch of this run.
    HistoryStore *store = site_ ? site_->store() : nullptr;
    EnergyTotals totals;
    // Totals count only when they belong to today's date, so a file whose last counted day is
    // older leaves haveEnergy false.
    if (store && store->isOpen() && store->energyTotals(address, QDate::currentDate(), &totals)
        && totals.day == QDate::currentDate()) {
        // Set before takeEnergy, which finds the record by totals.address.
        totals.address = address;
        takeEnergy(totals);
    }
}

void WebFeed::takeEnergy(const EnergyTotals &totals)
{
    // Totals for an address that is no longer followed are dropped.
    const auto d = devices_.find(totals.address);
    if (d == devices_.end())
        return;
    DeviceView &v = d->second.view;
    v.haveEnergy = true;
    v.energyDay = totals.day;
    v.generatedTodayWh = totals.generatedTodayWh;
    v.consumedTodayWh = totals.consumedTodayWh;
}

void WebFeed::refresh(Device &d)
{
    DeviceView &v = d.view;
    // Example: with the link up, no offline flag and the last sample 9 s ago, answering is true;
    // at 10 s or more, or before any sample while the timer is still invalid, it is false.
    v.answering = d.core && d.core->linkIsUp() && !d.offline && d.lastAnswer.isValid()
                  && d.lastAnswer.elapsed() < AnsweringWindowMs;
    // Past midnight today starts at nothing until the history counts it.
    if (v.haveEnergy && v.energyDay != QDate::currentDate()) {
        v.energyDay = QDate::currentDate();
        v.generatedTodayWh = v.consumedTodayWh = 0;
    }
    if (!d.core)
        return;
    const RequestCounters total = d.core->linkStats().total();
    v.answered = total.answered;
    v.failed = total.failed;
    v.resent = total.resent;
    v.timedOut = total.timedOut;
    // Example: rttSumSeconds 1.5 over 30 answers gives 50 ms; with no answer yet the mean is 0
    // rather than a division by zero.
    v.meanAnswerMs = total.rttCount ? total.rttSumSeconds * 1000.0 / double(total.rttCount) : 0;
    const LinkStats::Recent recent = d.core->linkStats().recent();
    v.recentAnswered = recent.answered;
    v.recentFinished = recent.finished;
}

void WebFeed::writeSample(const LiveSample &sample)
{
    auto found = devices_.find(sample.address);
    if (found == devices_.end()) {
        // A sample from an unknown address is kept only when exactly one device is followed; with
        // none or several it is dropped.
        if (devices_.size() != 1)
            return;
        found = devices_.begin();   // the one device, whatever address answered
    }
    Device &d = found->second;
    // Restarting the timer and clearing offline let the next refresh() count the device as
    // answering again.
    d.lastAnswer.start();
    d.offline = false;
    d.view.sample = sample;
    d.view.haveSample = true;
    // The snapshot is published first, so it already holds this reading when the reading event
    // goes out to the streams.
    publish();
    server_.publishReading(d.view);
}

void WebFeed::writeIdentity(const DeviceIdentity &identity, qint64, int)
{
    const auto d = devices_.find(identity.address);
    if (d == devices_.end())
        return;
    d->second.view.identity = identity;
    d->second.view.haveIdentity = true;
    publish();
}

void WebFeed::publish()
{
    auto site = std::make_shared<SiteView>();
    site->timeMs = QDateTime::currentMSecsSinceEpoch();
    // recording depends only on whether the site has a store at all.
    site->recording = site_ && site_->store();
    site->devices.reserve(devices_.size());
    for (auto &entry : devices_) {
        refresh(entry.second);
        site->devices.push_back(entry.second.view);
    }
    // Each call builds a new snapshot; the server only swaps its pointer, so a reader still
    // holding the previous one keeps it intact.
    server_.publish(std::move(site));
}
