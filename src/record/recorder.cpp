/*
 * Turns the monitor core's poll results into history rows, MQTT messages and a signal of its own.
 * The constructor hooks three core signals with direct connections. When the link comes up, the
 * cached identity and samples_ are reset. When it goes down, the store's chain is broken and
 * flushed. An answered step reaches the store, the publisher, delivery_ and sampleTaken only when
 * samples_.take accepts it. The identity is cached, so a store or publisher attached later still
 * gets it, and stop() ends all further recording.
 */
#include "recorder.h"


Recorder::Recorder(MonitorCore &core, QObject *parent) : QObject(parent), core_(core)
{
    // Direct: the sample is taken inside the poll step, while the engine's
    // model still holds what was answered.
    connect(&core, &MonitorCore::linkChanged, this, &Recorder::onLinkChanged, Qt::DirectConnection);
    connect(&core, &MonitorCore::stepAnswered, this, &Recorder::onStepAnswered, Qt::DirectConnection);
    connect(&core, &MonitorCore::identityKnown, this, &Recorder::onIdentityKnown, Qt::DirectConnection);
}

Recorder::~Recorder()
{
    // Removes every core-to-recorder connection before the members go, since these direct calls
    // would otherwise reach a recorder being torn down.
    disconnect(&core_, nullptr, this, nullptr);
}

void Recorder::setStore(HistoryStore *store)
{
    // Setting the same store again does nothing, so the identity is not pushed a second time.
    if (store == store_)
        return;
    store_ = store;
    // A store attached after the identity arrived gets it here; one attached before gets it in
    // onIdentityKnown.
    if (store && identityKnown_)
        store->setIdentity(identity_);
}

void Recorder::setPublisher(MqttPublisher *publisher)
{
    if (publisher == publisher_)
        return;
    publisher_ = publisher;
    if (publisher && identityKnown_)
        publisher->setIdentity(identity_);
}

void Recorder::stop()
{
    // onStepAnswered and onIdentityKnown test stopped_ and return at once; the disconnect then
    // ends further calls.
    stopped_ = true;
    disconnect(&core_, nullptr, this, nullptr);
}

void Recorder::onLinkChanged(const MonitorCore::LinkEvent &event)
{
    switch (event.state) {
    case MonitorCore::LinkState::Up:
        // Possibly another controller: who it is is read afresh.
        identityKnown_ = false;
        samples_.linkUp(core_);
        return;
    case MonitorCore::LinkState::Connecting:
        return;
    case MonitorCore::LinkState::Down:
        if (store_) {
            // What the device did while unheard is not known: no energy across it.
            store_->breakChain(samples_.sample().address);
            store_->flush();
        }
        return;
    }
}

void Recorder::onStepAnswered(MonitorCore::StepResult result, const DeviceData &data)
{
    // samples_.take decides whether this answered step yields a sample; when it returns false,
    // nothing is stored, published or emitted.
    if (stopped_ || !samples_.take(result, data, core_))
        return;
    const LiveSample &sample = samples_.sample();
    if (store_)
        store_->append(sample);
    // -1 marks that nothing was published because there is no publisher.
    const int mid = publisher_ ? publisher_->publishSample(sample) : -1;
    if (delivery_)
        delivery_->sampleTaken(sample, mid);
    emit sampleTaken(sample);
}

void Recorder::onIdentityKnown(const DeviceIdentity &identity)
{
    if (stopped_)
        return;
    identity_ = identity;
    identityKnown_ = true;
    if (store_)
        store_->setIdentity(identity);
    if (publisher_)
        publisher_->setIdentity(identity);
    emit identityTaken(identity);
}
