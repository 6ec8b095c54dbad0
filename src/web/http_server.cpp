/*
 * Runs httplib's request handling behind a front end of its own. start() binds a non-blocking
 * listening socket, opens a wake pipe and starts one gatherer thread plus limits.workers worker
 * threads. The gatherer polls the listener and every connection still sending its head, appends
 * the bytes to Connection::head, and queues a connection in waiting_ under mutex_ once its head is
 * complete, or as soon as a fresh TLS connection becomes readable. Workers take connections from
 * that queue, wrap each socket in ConnectionStream and call process_request. A kept connection
 * goes back through returned_ and a byte on the wake pipe. stop() sets stopping_ under the lock,
 * wakes both sides, joins every thread and closes each descriptor still held.
 */
#include "http_server.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

// Owns the SSL_CTX. Held in a unique_ptr while useTls builds it, so every early return frees it.
struct HttpServer::TlsContext
{
    SSL_CTX *ctx = nullptr;
    ~TlsContext() { SSL_CTX_free(ctx); }
};

namespace {

// A request may be answered on a kept connection this many times.
constexpr int MaxRequestsPerConnection = 100;

// Clamped at zero, so a passed deadline makes poll return at once instead of receiving -1, which
// would mean waiting without end.
int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Restarts on EINTR with the full wait. True only when the descriptor is ready; false on a
// time-out or an error.
bool waitFor(int fd, short events, int ms)
{
    pollfd p{fd, events, 0};
    int n;
    do
        n = ::poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// Bare-LF line ends are accepted as well as CRLF.
bool headComplete(const std::string &head)
{
    return head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos;
}

// ip and port are left untouched when the call fails; for a family other than IPv4 or IPv6, ip
// becomes empty and port is not changed.
void addressOf(int fd, bool peer, std::string &ip, int &port)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                        : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    if (rc != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        port = ntohs(a->sin6_port);
    }
    ip = text;
}

// One connection as httplib reads and writes it: the head the gatherer
// already read comes first, every wait is bounded, and the socket stays
// non-blocking so a client that stops reading cannot hold a write forever.
class ConnectionStream : public httplib::Stream
{
public:
    // Reads end by readDeadline whatever the client trickles; each read
    // and write also within timeoutMs.
    ConnectionStream(int fd, SSL *ssl, std::string &head, int timeoutMs, Clock::time_point readDeadline)
        : fd_(fd), ssl_(ssl), head_(head), timeoutMs_(timeoutMs), readDeadline_(readDeadline)
    {
    }

    bool is_readable() const override
    {
        // Bytes already decrypted inside OpenSSL are invisible to poll, so SSL_pending is asked
        // before waiting on the socket.
        return offset_ < head_.size() || (ssl_ && SSL_pending(ssl_) > 0)
               || waitFor(fd_, POLLIN, timeoutMs_);
    }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, timeoutMs_); }

    ssize_t read(char *ptr, size_t size) override
    {
        // Bytes the gatherer already read are served first, before the socket is touched.
        if (offset_ < head_.size()) {
            const size_t n = std::min(size, head_.size() - offset_);
            std::memcpy(ptr, head_.data() + offset_, n);
            offset_ += n;
            return ssize_t(n);
        }
        // The earlier of the whole-request deadline and one read's time-out: with readDeadline 1 s
        // away and timeoutMs 2000, a read may wait only 1 s.
        const Clock::time_point deadline
            = std::min(readDeadline_, Clock::now() + std::chrono::milliseconds(timeoutMs_));
        for (;;) {
            if (ssl_) {
                // SSL_read takes an int length, so very large buffers are capped at 2^30 bytes.
                const int n = SSL_read(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
                if (n > 0)
                    return n;
                const int why = SSL_get_error(ssl_, n);
                // A clean close_notify is reported to httplib as end of stream.
                if (why == SSL_ERROR_ZERO_RETURN)
                    return 0;
                // A TLS read may need to write first, so the wait is on whichever direction
                // OpenSSL asked for.
                if ((why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE)
                    || !waitFor(fd_, why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, msUntil(deadline)))
                    return -1;
            } else {
                const ssize_t n = ::recv(fd_, ptr, size, 0);
                if (n >= 0)
                    return n;
                if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    || !waitFor(fd_, POLLIN, msUntil(deadline)))
                    return -1;
            }
        }
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        // Unlike reads, each write call gets a fresh timeoutMs of its own and no overall deadline.
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
        for (;;) {
            if (ssl_) {
                const int n = SSL_write(ssl_, ptr, int(std::min<size_t>(size, 1 << 30)));
                if (n > 0)
                    return n;
                const int why = SSL_get_error(ssl_, n);
                if ((why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE)
                    || !waitFor(fd_, why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, msUntil(deadline)))
                    return -1;
            } else {
                // MSG_NOSIGNAL makes a peer that has hung up produce EPIPE rather than SIGPIPE.
                const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
                if (n >= 0)
                    return n;
                if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    || !waitFor(fd_, POLLOUT, msUntil(deadline)))
                    return -1;
            }
        }
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override { addressOf(fd_, true, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { addressOf(fd_, false, ip, port); }
    socket_t socket() const override { return fd_; }

    // What the client sent beyond the request handled: the next one's start.
    std::string unread() const { return head_.substr(std::min(offset_, head_.size())); }

private:
    int fd_;
    SSL *ssl_;
    // A reference to the Connection's head, so the Connection must outlive the stream; unread()
    // reads what is left of it.
    std::string &head_;
    // How many head bytes have already been handed to httplib.
    size_t offset_ = 0;
    int timeoutMs_;
    Clock::time_point readDeadline_;
};

// A TLS handshake that must be over by the deadline.
bool handshake(SSL *ssl, int fd, Clock::time_point deadline)
{
    // The socket is non-blocking, so SSL_accept is retried after each wait in the direction it
    // asks for.
    for (;;) {
        const int rc = SSL_accept(ssl);
        if (rc == 1)
            return true;
        const int why = SSL_get_error(ssl, rc);
        if ((why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE)
            || !waitFor(fd, why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, msUntil(deadline)))
            return false;
    }
}

} // namespace

HttpServer::HttpServer(const HttpLimits &limits) : limits_(limits)
{
    // The milliseconds are split into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
    set_read_timeout(limits.ioTimeoutMs / 1000, (limits.ioTimeoutMs % 1000) * 1000);
    set_write_timeout(limits.ioTimeoutMs / 1000, (limits.ioTimeoutMs % 1000) * 1000);
    // Nothing served here takes a body.
    set_payload_max_length(4096);
    // What the Keep-Alive header tells the client.
    set_keep_alive_max_count(MaxRequestsPerConnection);
    // Whole seconds, at least one: keepAliveMs 5000 gives 5, and 500 gives 1.
    set_keep_alive_timeout(std::max(1, limits.keepAliveMs / 1000));
}

HttpServer::~HttpServer()
{
    // Workers may still use the TLS context until stop() has joined them, so it is deleted only
    // afterwards.
    stop();
    delete tls_;
}

bool HttpServer::useTls(const std::string &certFile, const std::string &keyFile, QString &error)
{
    // tls_ is replaced only on success, so a failed call keeps any context set before.
    auto context = std::make_unique<TlsContext>();
    context->ctx = SSL_CTX_new(TLS_server_method());
    const auto openSslError = [] {
        char text[256] = {};
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        return QString::fromLatin1(text);
    };
    if (!context->ctx) {
        error = openSslError();
        return false;
    }
    SSL_CTX_set_min_proto_version(context->ctx, TLS1_2_VERSION);
    // Partial writes let SSL_write return a short count as send does, and a moving buffer allows a
    // retry after WANT_WRITE from a different pointer.
    SSL_CTX_set_mode(context->ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context->ctx, certFile.c_str()) != 1) {
        error = QStringLiteral("cert_file %1: %2").arg(QString::fromStdString(certFile), openSslError());
        return false;
    }
    if (SSL_CTX_use_PrivateKey_file(context->ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = QStringLiteral("key_file %1: %2").arg(QString::fromStdString(keyFile), openSslError());
        return false;
    }
    // Rejects a key that does not match the certificate's public key.
    if (SSL_CTX_check_private_key(context->ctx) != 1) {
        error = QStringLiteral("key_file %1 does not belong to cert_file %2")
                    .arg(QString::fromStdString(keyFile), QString::fromStdString(certFile));
        return false;
    }
    delete tls_;
    tls_ = context.release();
    return true;
}

bool HttpServer::start(const std::string &host, int port, QString &error)
{
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Error 0 stands for a host that does not resolve or is not local; any listening socket
    // already opened is closed.
    const auto fail = [&](int why) {
        error = QStringLiteral("cannot listen on %1:%2: %3")
                    .arg(QString::fromStdString(host)).arg(port)
                    .arg(why == EADDRINUSE ? QStringLiteral("the port is in use")
                         : why != 0       ? QString::fromLocal8Bit(std::strerror(why))
                                          : QStringLiteral("not an address of this machine"));
        if (listenFd_ >= 0)
            ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return fail(0);
    int why = 0;
    // Tries the resolved addresses in order until one binds and listens; why keeps the last
    // failure's errno.
    for (addrinfo *a = found; a && listenFd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = errno;
            continue;
        }
        // Only a port in TIME_WAIT is taken again: no SO_REUSEPORT, with
        // which a second logger would bind the same port.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 1024) == 0) {
            listenFd_ = fd;
        } else {
            why = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    // EADDRNOTAVAIL is reported through the same message as an unresolvable host.
    if (listenFd_ < 0)
        return fail(why == EADDRNOTAVAIL ? 0 : why);
    std::string ip;
    // Reads the bound port back, so a request for port 0 leaves the kernel's choice in port_.
    addressOf(listenFd_, false, ip, port_);
    // Non-blocking, so wake() never blocks and the gatherer can drain the pipe until it is empty.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(errno);
    stopping_ = false;
    // httplib ends a streamed answer once this is invalid.
    svr_sock_ = listenFd_;
    // The threads start only after the socket and the pipe exist.
    gatherer_ = std::thread([this] { gather(); });
    for (int i = 0; i < limits_.workers; ++i)
        workers_.emplace_back([this] { work(); });
    return true;
}

void HttpServer::stop()
{
    // Does nothing before a successful start(); also makes a second call harmless.
    if (listenFd_ < 0)
        return;
    {
        // Under the lock: a worker between its check and its wait still hears it.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    svr_sock_ = INVALID_SOCKET;
    // The pipe interrupts the gatherer's poll; notify_all releases every idle worker.
    wake();
    ready_.notify_all();
    // The gatherer is joined before the workers, and returned_ is emptied only after them, so a
    // connection a worker returns late is still closed here.
    if (gatherer_.joinable())
        gatherer_.join();
    for (std::thread &t : workers_)
        t.join();
    workers_.clear();
    for (Connection &c : waiting_)
        ::close(c.fd);
    waiting_.clear();
    for (Connection &c : returned_)
        ::close(c.fd);
    returned_.clear();
    ::close(listenFd_);
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
    // Reset so a later stop() returns early.
    listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

void HttpServer::wake()
{
    // A failed write is harmless: it fails only when the pipe is full, and a full pipe already
    // wakes the poll.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
}

void HttpServer::refuse(int fd, const char *status)
{
    // Counted even when the connection is closed without an answer.
    ++refused_;
    // A plain-text status line is sent only without TLS; over TLS the client expects a handshake,
    // so the connection is just closed.
    if (status && !tls_) {
        std::string answer = std::string("HTTP/1.1 ") + status
                             + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Best effort: the socket buffer of a fresh connection takes it.
        [[maybe_unused]] const ssize_t n = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
}

void HttpServer::handOver(Connection &&connection)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // A full queue gets 503; the lock is released before refuse so no socket I/O happens under it.
    if (int(waiting_.size()) >= limits_.maxWaiting) {
        lock.unlock();
        refuse(connection.fd, "503 Service Unavailable");
        return;
    }
    waiting_.push_back(std::move(connection));
    lock.unlock();
    ready_.notify_one();
}

void HttpServer::backToGatherer(Connection &&connection)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        returned_.push_back(std::move(connection));
    }
    wake();
}

// The one thread every connection waits in until its request head is complete.
void HttpServer::gather()
{
    // Owned by this thread alone; other threads reach it only through returned_ and waiting_.
    std::vector<Connection> gathering;
    std::vector<pollfd> fds;
    char buffer[4096];
    // Out of descriptors, the listening socket stays readable: it is left
    // alone for a moment rather than spun on.
    Clock::time_point acceptPausedUntil = Clock::now();
    while (!stopping_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (Connection &c : returned_) {
                // A returned connection gets the keep-alive time for its next head instead of the
                // head time-out.
                c.deadline = Clock::now() + std::chrono::milliseconds(limits_.keepAliveMs);
                gathering.push_back(std::move(c));
            }
            returned_.clear();
        }
        // A kept connection may already hold its next request.
        for (size_t i = 0; i < gathering.size();) {
            // Bytes left over from the last request can already form a complete head, which no
            // poll would report.
            if (!gathering[i].head.empty() && headComplete(gathering[i].head)) {
                handOver(std::move(gathering[i]));
                gathering.erase(gathering.begin() + long(i));
            } else {
                ++i;
            }
        }

        fds.clear();
        // Index 0 is the wake pipe, index 1 the listener, and index i + 2 is gathering[i]; the
        // loop below relies on this order.
        fds.push_back({wakePipe_[0], POLLIN, 0});
        const bool acceptPaused = acceptPausedUntil > Clock::now();
        // With no events asked for, poll ignores the listener during a pause instead of spinning
        // on it.
        fds.push_back({listenFd_, short(acceptPaused ? 0 : POLLIN), 0});
        // At most one second, and at least 1 ms during a pause: a pause ending in 40 ms gives 40.
        // Connection deadlines can shorten it further.
        int timeout = acceptPaused ? std::min(1000, std::max(1, msUntil(acceptPausedUntil))) : 1000;
        for (const Connection &c : gathering) {
            fds.push_back({c.fd, POLLIN, 0});
            timeout = std::min(timeout, msUntil(c.deadline));
        }
        // A poll failure other than EINTR ends the gatherer, and the connections it holds are
        // closed below.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            // Drained until read fails on the empty non-blocking pipe, so many wakes cost one
            // pass.
            while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (stopping_)
            break;

        // Only the connections still gathering are moved into still; those handed over or closed
        // are simply not carried on.
        std::vector<Connection> still;
        still.reserve(gathering.size());
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < gathering.size(); ++i) {
            Connection &c = gathering[i];
            const short revents = fds[i + 2].revents;
            if (revents) {
                if (tls_ && c.fresh) {
                    // Encrypted: the worker reads the head, within the head time-out.
                    handOver(std::move(c));
                    continue;
                }
                // One read per wake-up and connection, at most the buffer's size.
                const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                // Zero means the client closed; EAGAIN and EINTR leave the connection waiting.
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    ::close(c.fd);
                    continue;
                }
                if (n > 0)
                    c.head.append(buffer, size_t(n));
                // The slack of 4 lets the blank line that ends the head sit just past the limit:
                // with headMaxBytes 8192, a complete head of 8196 bytes is still served.
                if (headComplete(c.head) && int(c.head.size()) <= limits_.headMaxBytes + 4) {
                    handOver(std::move(c));
                    continue;
                }
                // Still incomplete and already past the limit: no longer head could be accepted.
                if (int(c.head.size()) > limits_.headMaxBytes) {
                    refuse(c.fd, "431 Request Header Fields Too Large");
                    continue;
                }
            }
            // Checked even after data arrived, so trickled bytes never push the head deadline
            // back.
            if (c.deadline <= now) {
                // Silence on a kept connection is its end, not a fault.
                refuse(c.fd, c.head.empty() ? nullptr : "408 Request Timeout");
                continue;
            }
            still.push_back(std::move(c));
        }
        gathering.swap(still);

        if (fds[1].revents) {
            for (;;) {
                // Accepts until the queue is empty; the listening socket is non-blocking, so
                // EAGAIN ends the loop.
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    // Only a lack of descriptors or memory pauses accepting for 100 ms; any other
                    // error just ends this round.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                        acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
                    break;
                }
                // Beyond maxGathering, a new connection is closed with no answer.
                if (int(gathering.size()) >= limits_.maxGathering) {
                    refuse(fd, nullptr);
                    continue;
                }
                int yes = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                Connection c;
                c.fd = fd;
                // The whole head, and for TLS the handshake too, must be in by this deadline.
                c.deadline = now + std::chrono::milliseconds(limits_.headTimeoutMs);
                gathering.push_back(std::move(c));
            }
        }
    }
    for (Connection &c : gathering)
        ::close(c.fd);
}

void HttpServer::work()
{
    for (;;) {
        Connection c;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // stopping_ is set under this mutex, so a worker cannot check the predicate, miss the
            // notification and then sleep.
            ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            // Checked before the queue, so connections still queued are left for stop() to close.
            if (stopping_)
                return;
            c = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Served outside the lock so the other workers can keep taking connections.
        serve(c);
    }
}

void HttpServer::serve(Connection &c)
{
    SSL *ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_->ctx);
        SSL_set_fd(ssl, c.fd);
        // The handshake shares the deadline set at accept.
        if (!handshake(ssl, c.fd, c.deadline)) {
            SSL_free(ssl);
            refuse(c.fd, nullptr);
            return;
        }
    }
    // Over TLS every request has a connection of its own: the gatherer
    // cannot see into a kept one.
    const Clock::time_point readDeadline
        = ssl ? c.deadline : Clock::now() + std::chrono::milliseconds(limits_.headTimeoutMs);
    ConnectionStream stream(c.fd, ssl, c.head, limits_.ioTimeoutMs, readDeadline);
    bool closed = false;
    // The pre-increment counts this request: a connection that has served 99 requests reaches 100
    // here, is no longer kept, and httplib is told to close it.
    const bool keep = !ssl && !stopping_ && ++c.requests < MaxRequestsPerConnection;
    // The lambda gives httplib's request the SSL handle when httplib is built with OpenSSL
    // support.
    const bool ok = process_request(stream, !keep, closed, [ssl](httplib::Request &req) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        req.ssl = ssl;
#else
        (void)req;
        (void)ssl;
#endif
    });
    // stopping_ is checked again because stop() may have begun while the request ran.
    if (ok && keep && !closed && !stopping_) {
        // Pipelined bytes past this request become the next head, and fresh is cleared so the
        // gatherer reads them as plain text.
        c.head = stream.unread();
        c.fresh = false;
        backToGatherer(std::move(c));
        return;
    }
    if (ssl) {
        // Sends the close notice once without waiting for the peer's own.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::close(c.fd);
}
