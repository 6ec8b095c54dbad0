#ifndef HTTP_SERVER_H
#define HTTP_SERVER_H

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Limits that keep a hostile or merely slow client from holding the server.
struct HttpLimits
{
    int workers = 16;              // threads that answer requests
    int maxWaiting = 256;          // complete requests queued for a worker
    int maxGathering = 512;        // connections still sending their request head
    int headMaxBytes = 8192;       // request line and headers together
    int headTimeoutMs = 5000;      // the whole head must be in within this
    int keepAliveMs = 5000;        // a kept connection may stay quiet this long
    int ioTimeoutMs = 2000;        // each read or write of an answer
};

// cpp-httplib's routing and HTTP handling behind a front of its own: one
// thread gathers the request heads of every connection at once (capped in
// size and time), and only a connection whose head is complete takes one of
// the bounded workers. A client that connects and sends nothing, or sends a
// byte now and then, never holds a worker; one that does not read its answer
// holds one for at most the write time-out per write.
//
//   HttpServer server;
//   server.Get("/metrics", handler);           // httplib's routing
//   if (!server.start("127.0.0.1", 9100, error)) ...
//   server.stop();
class HttpServer : public httplib::Server
{
public:
    explicit HttpServer(const HttpLimits &limits = HttpLimits());
    ~HttpServer() override;

    // TLS from a certificate chain and its key (PEM); before start(). False
    // with the reason in error.
    bool useTls(const std::string &certFile, const std::string &keyFile, QString &error);
    bool tls() const { return tls_ != nullptr; }

    // Binds and starts serving; port 0 takes any free port. False with the
    // reason in error.
    bool start(const std::string &host, int port, QString &error);
    void stop();
    int port() const { return port_; }
    const HttpLimits &limits() const { return limits_; }

    // True from stop() on: a handler that streams ends its answer.
    bool stopping() const { return stopping_; }
    // Connections refused for lack of room or time, for tests and logs.
    quint64 refusedConnections() const { return refused_; }

private:
    struct Connection
    {
        int fd = -1;
        std::string head;   // bytes read while gathering, handed to the worker
        std::chrono::steady_clock::time_point deadline;
        bool fresh = true;  // no request on it yet
        int requests = 0;
    };

    void gather();
    void work();
    void handOver(Connection &&connection);
    void backToGatherer(Connection &&connection);
    void refuse(int fd, const char *status);
    void serve(Connection &connection);
    void wake();

    HttpLimits limits_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<quint64> refused_{0};
    std::thread gatherer_;
    std::vector<std::thread> workers_;

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Connection> waiting_;    // complete heads for the workers
    std::vector<Connection> returned_;  // kept connections back to the gatherer

    struct TlsContext;
    TlsContext *tls_ = nullptr;
};

#endif
