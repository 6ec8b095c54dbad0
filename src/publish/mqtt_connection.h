#ifndef MQTT_CONNECTION_H
#define MQTT_CONNECTION_H

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "recording_config.h"

struct mosquitto;

// How the link to the broker stands, with the words for it. A new value is
// signalled only when the state or its reason changes, not at every attempt.
struct MqttLinkStatus
{
    enum State { Stopped, Connecting, Connected, Failed, Lost };
    State state = Stopped;
    QString reason;        // Failed, Lost: why, e.g. "Connection refused"
    bool refused = false;  // Failed: the broker answered and said no (login, ACL)
    int retrySeconds = 0;  // Failed, Lost: the next attempt is this far away
    QString text;          // the whole sentence, "MQTT: ..."
};
Q_DECLARE_METATYPE(MqttLinkStatus)

// One client's connection to the broker: the only place that speaks
// libmosquitto. Every publisher and the bus bridge use one each:
//
//   MqttConnection c;
//   c.open(config, clientId);          // false: bad settings, see errorString()
//   c.setWill(topic, "offline");
//   c.start();                         // connects whenever the broker is there
//   c.publish(topic, payload, qos, retain);
//   c.close();                         // a clean goodbye
//
// libmosquitto runs in a network thread of ours: connecting, TLS handshakes
// and DNS would otherwise block the event loop. libmosquitto's own loop
// thread gives up for good when the very first connect fails at once (a
// refused port on the same machine) or on a TLS error, so the thread runs
// the retries itself: after 1 s, doubling up to a minute, and from 1 s again
// after a connection that was up is lost. Its callbacks only hand events
// over to this object's thread through queued calls; mosquitto_publish is
// thread-safe.
//
// Home Assistant's "online" on <discovery_prefix>/status (not retained: a
// retained one is old news) is answered by birth() a random moment later
// (up to 5 s), as many clients answer it at once.
class MqttConnection : public QObject
{
    Q_OBJECT

public:
    explicit MqttConnection(QObject *parent = nullptr);
    ~MqttConnection() override;

    // Checks the files and sets up the client (login, TLS); false: errorString().
    bool open(const MqttConfig &config, const QByteArray &clientId);
    // Fixed at connect time: a changed will takes effect at the next start().
    void setWill(const QByteArray &topic, const QByteArray &payload);
    bool start();     // the network thread; false: errorString()
    void restart();   // a clean goodbye and a new connection (a new will)
    void close();     // a clean goodbye, the client gone
    bool isOpen() const { return m_mosq != nullptr; }
    bool isConnected() const { return m_connected; }

    bool publish(const QByteArray &topic, const QByteArray &payload, int qos, bool retain, int *mid = nullptr);
    // Kept and renewed at every connect.
    void subscribe(const QByteArray &filter);

    // Reconnect delay: starts at minSeconds, doubles up to maxSeconds.
    void setReconnectDelays(int minSeconds, int maxSeconds);
    void setBirthDelayMax(int ms) { m_birthDelayMaxMs = qMax(0, ms); }
    QString errorString() const { return m_error; }
    QString endpoint() const;   // "host:port"
    const MqttConfig &config() const { return m_config; }
    // At least 1: what must arrive (availability, discovery, answers).
    int reliableQos() const { return qMax(1, m_config.qos); }

signals:
    void connected();
    // An attempt failed, or a connection that was up is lost: the words and the retry.
    void attemptEnded(const MqttLinkStatus &status);
    void birth();
    // A message on a subscribed topic, not retained.
    void messageArrived(const QByteArray &topic, const QByteArray &payload);
    // The broker took the message (PUBACK for QoS 1; sent out for QoS 0).
    void messageDelivered(int mid);

private:
    struct Network;
    struct Attempt;

    void stopNetwork();
    void handleConnected();
    void handleAttemptEnded(const Attempt &attempt);
    void handleMessage(const QByteArray &topic, const QByteArray &payload);
    MqttLinkStatus statusOf(const Attempt &attempt) const;

    MqttConfig m_config;
    mosquitto *m_mosq = nullptr;
    std::unique_ptr<Network> m_net;
    quint64 m_netGeneration = 0;   // tells a running network thread's events from a stopped one's
    bool m_connected = false;
    QString m_error;
    QByteArray m_willTopic;
    QByteArray m_willPayload;
    QByteArray m_birthTopic;
    QList<QByteArray> m_subscriptions;
    int m_reconnectMin = 1;
    int m_reconnectMax = 60;
    QTimer m_birthTimer;
    int m_birthDelayMaxMs = 5000;
};

#endif
