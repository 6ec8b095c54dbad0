/*
 * Wraps a libmosquitto client in a Qt object whose network loop runs on its own std::thread. open
 * checks the TLS files, then creates and configures the client. start sets the will and launches a
 * Network that connects, runs mosquitto_loop and, after each attempt, waits a doubling backoff
 * before retrying; stopNetwork and close take this down in that order. The library's callbacks run
 * on that thread and reach the Qt side through queued calls tagged with the Network's generation
 * id, so anything a stopped thread posted is dropped. handleAttemptEnded turns each ended Attempt
 * into an MqttLinkStatus, and a live "online" on the birth topic re-arms a randomised birth
 * signal.
 */
#include "mqtt_connection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mosquitto.h>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int KeepAliveSeconds = 30;

// Puts this file's messages under the translation context "MqttConnection".
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("MqttConnection", text, disambiguation, n);
}

} // namespace

struct MqttConnection::Attempt
{
    bool wasConnected = false;   // the broker had taken us on this attempt
    // Positive values are the broker's refusal codes, which statusOf reads before any transport
    // error.
    int connack = -1;            // the broker's answer to CONNECT; -1: none came
    int rc = MOSQ_ERR_SUCCESS;
    int err = 0;                 // errno for MOSQ_ERR_ERRNO
    QString tlsError;
    // The backoff the thread will wait after this attempt, shown in the retry text.
    int retrySeconds = 0;
};

// The network thread and what it shares with the connection. Only the quit
// flag and the delays are written from the connection's side while it runs.
struct MqttConnection::Network
{
    MqttConnection *owner = nullptr;
    quint64 id = 0;
    mosquitto *mosq = nullptr;
    QByteArray host;
    int port = 0;
    // Atomic because setReconnectDelays writes them from the Qt thread while run reads them.
    std::atomic<int> minDelay{1};
    std::atomic<int> maxDelay{60};
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> quit{false};
    std::thread thread;
    // Network thread only.
    int connack = -1;
    QString tlsError;

    void run();
    // quit is set under the mutex before notifying, so run's wait_for predicate cannot miss the
    // wake-up between its check and its sleep.
    void requestQuit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
    }
    // The id is captured at post time; once stopNetwork resets m_net or start bumps the generation
    // (for example 1 to 2), lambdas from the old thread find a different id and do nothing.
    template <typename F> void post(F f)
    {
        MqttConnection *c = owner;
        const quint64 mine = id;
        QMetaObject::invokeMethod(c, [c, mine, f] {
            if (c->m_net && c->m_net->id == mine)   // events of a stopped thread are stale
                f(c);
        }, Qt::QueuedConnection);
    }

    static void onConnect(mosquitto *, void *self, int rc)
    {
        auto *net = static_cast<Network *>(self);
        // Every CONNACK is recorded, including refusals; only success is posted now, and a refusal
        // surfaces through the Attempt when the loop ends.
        net->connack = rc;
        if (rc == 0)
            net->post([](MqttConnection *c) { c->handleConnected(); });
    }
    static void onPublish(mosquitto *, void *self, int mid)
    {
        static_cast<Network *>(self)->post([mid](MqttConnection *c) { emit c->messageDelivered(mid); });
    }
    static void onMessage(mosquitto *, void *self, const mosquitto_message *m)
    {
        // A retained "online" is an old one, not a restart of Home Assistant;
        // a retained command is a stale one, never to be carried out again.
        if (m->retain || !m->topic)
            return;
        const QByteArray topic(m->topic);
        const QByteArray payload(static_cast<const char *>(m->payload), m->payloadlen);
        static_cast<Network *>(self)->post(
            [topic, payload](MqttConnection *c) { c->handleMessage(topic, payload); });
    }
    // For a line "OpenSSL Error ...: reason", only the text after the first ": " is kept; a later
    // line in the same attempt overwrites an earlier one, and run clears it before each attempt.
    static void onLog(mosquitto *, void *self, int level, const char *text)
    {
        // libmosquitto says why a TLS handshake failed only in its log.
        if (level != MOSQ_LOG_ERR || !text || qstrncmp(text, "OpenSSL Error", 13) != 0)
            return;
        auto *net = static_cast<Network *>(self);
        const QString line = QString::fromUtf8(text);
        const int colon = line.indexOf(QLatin1String(": "));
        net->tlsError = colon > 0 ? line.mid(colon + 2) : line;
    }
};

void MqttConnection::Network::run()
{
    // With minDelay 1 and maxDelay 60, the waits after failed attempts run 1, 2, 4, 8, 16, 32, 60,
    // 60 seconds.
    int delay = minDelay;
    while (!quit) {
        connack = -1;
        tlsError.clear();
        // errno is cleared so err reflects only this connect call and not some earlier failure.
        errno = 0;
        // Resolving the name blocks here; the TCP connect and TLS go on in the loop.
        int rc = mosquitto_connect_async(mosq, host.constData(), port, KeepAliveSeconds);
        int err = errno;
        if (rc == MOSQ_ERR_SUCCESS) {
            QDeadlineTimer closing(QDeadlineTimer::Forever);
            for (;;) {
                // The 100 ms timeout bounds how long a quit request can go unnoticed inside the
                // loop.
                rc = mosquitto_loop(mosq, 100, 1);
                err = errno;
                if (rc != MOSQ_ERR_SUCCESS)
                    break;
                // stopNetwork has already called mosquitto_disconnect, so the loop runs on until
                // the library ends it or 2 s pass.
                if (quit) {
                    // Up: let the last words and DISCONNECT out, briefly.
                    if (connack != 0)
                        break;
                    if (closing.isForever())
                        closing.setRemainingTime(2000);
                    else if (closing.hasExpired())
                        break;
                }
            }
        }
        // A quit ends the thread without posting an Attempt, so no failure is reported for a
        // deliberate stop.
        if (quit)
            break;
        if (connack == 0)
            delay = minDelay;   // a lost connection starts the backoff afresh
        Attempt a;
        a.wasConnected = connack == 0;
        a.connack = connack;
        a.rc = rc;
        a.err = err;
        a.tlsError = tlsError;
        a.retrySeconds = delay;
        post([a](MqttConnection *c) { c->handleAttemptEnded(a); });
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate makes a quit during the backoff end the wait at once, not after the full
        // delay.
        if (wake.wait_for(lock, std::chrono::seconds(delay), [this] { return bool(quit); }))
            break;
        // maxDelay is read afresh each time, so a changed limit applies from the next wait.
        delay = qMin(delay * 2, int(maxDelay));
    }
}

MqttConnection::MqttConnection(QObject *parent) : QObject(parent)
{
    // A function-local static runs mosquitto_lib_init once per process, however many connections
    // are built.
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised)
    qRegisterMetaType<MqttLinkStatus>();
    m_birthTimer.setSingleShot(true);
    // The check drops a birth when the link went down while the timer ran.
    connect(&m_birthTimer, &QTimer::timeout, this, [this] {
        if (m_connected)
            emit birth();
    });
}

MqttConnection::~MqttConnection()
{
    close();
}

QString MqttConnection::endpoint() const
{
    return QStringLiteral("%1:%2").arg(m_config.host).arg(m_config.port);
}

bool MqttConnection::open(const MqttConfig &config, const QByteArray &clientId)
{
    // Closing first discards any previous client and thread, so open can be called again with a
    // new configuration.
    close();
    m_config = config;
    m_error.clear();
    if (!config.caFile.isEmpty() && !QFileInfo(config.caFile).isReadable()) {
        m_error = tr("MQTT: the CA file %1 cannot be read").arg(config.caFile);
        return false;
    }
    // A certificate and a key come both or neither, and a client certificate also needs a CA file.
    if (config.certFile.isEmpty() != config.keyFile.isEmpty()
        || (!config.certFile.isEmpty() && config.caFile.isEmpty())) {
        m_error = tr("MQTT: a client certificate needs cert_file, key_file and ca_file together");
        return false;
    }
    for (const QString &file : {config.certFile, config.keyFile}) {
        if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
            m_error = tr("MQTT: %1 cannot be read").arg(file);
            return false;
        }
    }
    m_mosq = mosquitto_new(clientId.constData(), true, nullptr);
    if (!m_mosq) {
        m_error = tr("MQTT: the client cannot be created");
        return false;
    }
    // Declares that the client is driven from a thread other than the one calling publish and
    // subscribe.
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_connect_callback_set(m_mosq, &Network::onConnect);
    mosquitto_log_callback_set(m_mosq, &Network::onLog);
    mosquitto_message_callback_set(m_mosq, &Network::onMessage);
    mosquitto_publish_callback_set(m_mosq, &Network::onPublish);
    if (!config.username.isEmpty())
        mosquitto_username_pw_set(m_mosq, config.username.toUtf8().constData(),
                                  config.password.isEmpty() ? nullptr : config.password.toUtf8().constData());
    if (!config.caFile.isEmpty()) {
        const QByteArray cert = QFile::encodeName(config.certFile);
        const QByteArray key = QFile::encodeName(config.keyFile);
        // cert and key live in named arrays so their pointers outlast the call; an empty one is
        // passed as nullptr.
        const int rc = mosquitto_tls_set(m_mosq, QFile::encodeName(config.caFile).constData(), nullptr,
                                         cert.isEmpty() ? nullptr : cert.constData(),
                                         key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            m_error = tr("MQTT: TLS with CA file %1 cannot be set up: %2")
                          .arg(config.caFile, !cert.isEmpty() && rc == MOSQ_ERR_INVAL
                                                  ? tr("the client certificate or key is not usable")
                                                  : QString::fromUtf8(mosquitto_strerror(rc)));
            // Destroys the half-configured client, so m_mosq is null and start refuses to run.
            close();
            return false;
        }
    }
    // The birth topic is always the first subscription and is sent again on every connect.
    m_birthTopic = (config.discoveryPrefix + QStringLiteral("/status")).toUtf8();
    m_subscriptions = {m_birthTopic};
    return true;
}

void MqttConnection::setWill(const QByteArray &topic, const QByteArray &payload)
{
    m_willTopic = topic;
    m_willPayload = payload;
}

bool MqttConnection::start()
{
    // Returns true when already running and false when open has not succeeded, without starting a
    // second thread.
    if (!m_mosq || m_net)
        return m_net != nullptr;
    // The will is applied at each start, so setWill during a running session takes effect only
    // after a restart.
    if (!m_willTopic.isEmpty())
        mosquitto_will_set(m_mosq, m_willTopic.constData(), m_willPayload.size(), m_willPayload.constData(),
                           reliableQos(), true);
    m_net.reset(new Network);
    m_net->owner = this;
    m_net->id = ++m_netGeneration;
    m_net->mosq = m_mosq;
    m_net->host = m_config.host.toUtf8();
    m_net->port = m_config.port;
    m_net->minDelay = m_reconnectMin;
    m_net->maxDelay = m_reconnectMax;
    // The callbacks get this Network as their self pointer, set before the thread can fire any of
    // them.
    mosquitto_user_data_set(m_mosq, m_net.get());
    try {
        // Thread creation may throw std::system_error, which is reported rather than left to
        // escape.
        m_net->thread = std::thread([net = m_net.get()] { net->run(); });
    } catch (const std::system_error &e) {
        m_net.reset();
        m_error = tr("MQTT: the network thread cannot start: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

// Always a clean goodbye: the broker may have taken us before our thread said
// so, and a dropped socket would fire a last will that no longer holds.
void MqttConnection::stopNetwork()
{
    if (!m_net)
        return;
    // Disconnecting before the quit request lets run see quit while connected and flush DISCONNECT
    // within its 2 s window.
    mosquitto_disconnect(m_mosq);
    m_net->requestQuit();
    // The join must finish before the reset, because the thread still uses the Network and the
    // client.
    if (m_net->thread.joinable())
        m_net->thread.join();
    m_net.reset();   // what it still posted is stale now
    m_connected = false;
    m_birthTimer.stop();
}

void MqttConnection::restart()
{
    stopNetwork();
    start();
}

void MqttConnection::close()
{
    if (!m_mosq)
        return;
    stopNetwork();
    // Destroyed only after the thread has been joined, since the loop uses this client.
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
}

void MqttConnection::setReconnectDelays(int minSeconds, int maxSeconds)
{
    // Example: (0, 0) gives 1 and 1, and (10, 5) gives 10 and 10.
    m_reconnectMin = qMax(1, minSeconds);
    m_reconnectMax = qMax(m_reconnectMin, maxSeconds);
    if (m_net) {
        m_net->minDelay = m_reconnectMin;
        m_net->maxDelay = m_reconnectMax;
    }
}

bool MqttConnection::publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain, int *mid)
{
    if (!m_mosq)
        return false;
    // Success means the message was queued, not delivered; delivery comes later through
    // messageDelivered with the same mid.
    const int rc = mosquitto_publish(m_mosq, mid, topic.constData(), payload.size(),
                                     payload.isEmpty() ? nullptr : payload.constData(), qos, retain);
    return rc == MOSQ_ERR_SUCCESS;
}

void MqttConnection::subscribe(const QByteArray &filter)
{
    // A filter added while offline is only stored; handleConnected sends it with the rest.
    if (m_subscriptions.contains(filter))
        return;
    m_subscriptions.append(filter);
    if (m_connected)
        mosquitto_subscribe(m_mosq, nullptr, filter.constData(), 1);
}

void MqttConnection::handleConnected()
{
    if (!m_mosq)
        return;
    m_connected = true;
    m_error.clear();
    // A clean session starts without subscriptions, so all of them are sent again on each connect.
    for (const QByteArray &filter : qAsConst(m_subscriptions))
        mosquitto_subscribe(m_mosq, nullptr, filter.constData(), 1);
    emit connected();
}

void MqttConnection::handleMessage(const QByteArray &topic, const QByteArray &payload)
{
    if (topic != m_birthTopic) {
        emit messageArrived(topic, payload);
        return;
    }
    // Home Assistant restarted and may have lost its retained configs.
    if (payload == "online" && m_connected)
        m_birthTimer.start(m_birthDelayMaxMs > 0 ? QRandomGenerator::global()->bounded(m_birthDelayMaxMs + 1) : 0);
}

void MqttConnection::handleAttemptEnded(const Attempt &a)
{
    m_connected = false;
    m_birthTimer.stop();
    const MqttLinkStatus s = statusOf(a);
    m_error = s.text;
    emit attemptEnded(s);
}

MqttLinkStatus MqttConnection::statusOf(const Attempt &a) const
{
    MqttLinkStatus s;
    s.retrySeconds = a.retrySeconds;
    // TLS counts as the cause when the library says so or when onLog captured an OpenSSL error
    // line.
    const bool tls = a.rc == MOSQ_ERR_TLS || !a.tlsError.isEmpty();
    if (a.connack > 0) {
        s.refused = true;
        switch (a.connack) {
        case 4:
            s.reason = tr("bad user name or password");
            break;
        case 5:
            s.reason = tr("not authorised");
            break;
        default:
            s.reason = QString::fromUtf8(mosquitto_connack_string(a.connack));
        }
    } else if (tls) {
        s.reason = a.tlsError.isEmpty() ? tr("the TLS handshake failed") : a.tlsError;
    } else if (a.rc == MOSQ_ERR_EAI) {
        s.reason = tr("host name not found");
    } else if (a.rc == MOSQ_ERR_ERRNO && a.err != 0) {
        s.reason = QString::fromLocal8Bit(std::strerror(a.err));
    } else if (a.rc == MOSQ_ERR_KEEPALIVE) {
        s.reason = tr("no answer in time");
    } else if (a.rc == MOSQ_ERR_CONN_LOST) {
        s.reason = tr("closed by the broker");
    } else {
        s.reason = QString::fromUtf8(mosquitto_strerror(a.rc));
        // A trailing period is dropped because the reason is embedded inside a longer sentence.
        if (s.reason.endsWith(QLatin1Char('.')))
            s.reason.chop(1);
    }
    const QString retry = tr("retrying in %n s", nullptr, a.retrySeconds);
    // An attempt that had been accepted by the broker is reported as Lost; any other is Failed.
    if (a.wasConnected) {
        s.state = MqttLinkStatus::Lost;
        s.text = tr("MQTT: connection to %1 lost (%2); %3").arg(endpoint(), s.reason, retry);
    } else {
        s.state = MqttLinkStatus::Failed;
        if (s.refused)
            s.text = tr("MQTT: broker %1 refused the connection: %2; %3").arg(endpoint(), s.reason, retry);
        else if (tls)
            s.text = tr("MQTT: TLS with %1 failed (CA file %2): %3; %4")
                         .arg(endpoint(), m_config.caFile, s.reason, retry);
        else
            s.text = tr("MQTT: cannot connect to %1: %2; %3").arg(endpoint(), s.reason, retry);
    }
    return s;
}
