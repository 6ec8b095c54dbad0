#ifndef WEB_SERVER_H
#define WEB_SERVER_H

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "htpasswd.h"
#include "http_server.h"
#include "site_view.h"
#include "web_texts.h"

class HistoryStore;

struct WebOptions
{
    std::string host = "127.0.0.1";
    int port = 0;
    QString historyPath;        // empty: no history endpoints
    QString htpasswdPath;       // empty: no login
    QString certFile;           // both or neither: TLS
    QString keyFile;
    // Where Chart.js is served from: Debian's libjs-chart.js.
    QString chartJsPath = QStringLiteral("/usr/share/javascript/chart.js/chart.min.js");
    HttpLimits limits;
};

// Live events for every open /api/v1/events stream. publish() never waits
// for a client: each has a short queue of its own, and a client that falls
// behind loses its oldest events, not the others' and not the poller's time.
class EventHub
{
public:
    static constexpr size_t QueueLimit = 64;

    struct Client;
    std::shared_ptr<Client> subscribe();
    void unsubscribe(const std::shared_ptr<Client> &client);
    void publish(const std::string &event);
    // The next event for client, waiting up to ms; empty on time-out or close.
    std::string next(const std::shared_ptr<Client> &client, int ms, bool *closed);
    void close();
    size_t clients() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Client>> clients_;
    bool closed_ = false;
};

// The logger's web page and JSON API, read-only: the site as last published
// from the polling thread, the history through a connection of its own, and
// nothing that sends to a controller.
class WebServer
{
public:
    static constexpr int DefaultMaxPoints = 2000;
    static constexpr int MaxEventClients = 8;

    explicit WebServer(const WebOptions &options);
    ~WebServer();

    // Reads the password file, the certificate and the catalogues, opens the
    // history reader and starts serving; false with the reason in error.
    bool start(QString &error);
    void stop();
    int port() const { return http_.port(); }
    bool tls() const { return http_.tls(); }
    bool loginRequired() const { return !users_.empty(); }
    // Why the history could not be opened for reading; empty when it was
    // (or none was asked for).
    QString historyError() const { return historyError_; }
    HttpServer &http() { return http_; }

    // From the polling thread: the site now, and one reading's event.
    void publish(SiteViewPtr site);
    void publishReading(const DeviceView &device);
    SiteViewPtr site() const;

    // Another handler on the same server (the metrics), behind the same
    // login; before start().
    void addPlainRoute(const std::string &path, std::function<std::string()> body, const std::string &type);

private:
    bool authorised(const httplib::Request &req, httplib::Response &res) const;
    void routes();
    void history(const httplib::Request &req, httplib::Response &res, int address);
    void historyCsv(const httplib::Request &req, httplib::Response &res, int address);
    void energy(const httplib::Request &req, httplib::Response &res, int address);
    void events(const httplib::Request &req, httplib::Response &res);
    // The device the path names (in site, else in the newest snapshot), or
    // a 404 answered.
    bool knownDevice(const httplib::Request &req, httplib::Response &res, int *address,
                     const SiteView *site = nullptr) const;
    bool historyOpen(httplib::Response &res);

    WebOptions options_;
    HttpServer http_;
    PasswordCheck users_;
    WebTexts texts_;
    std::string chartJs_;
    mutable std::mutex siteMutex_;
    SiteViewPtr site_;
    EventHub events_;
    std::mutex historyMutex_;
    std::unique_ptr<HistoryStore> history_;
    QString historyError_;
};

#endif
