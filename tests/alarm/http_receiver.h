/*
 * Gives the alarm tests a local HTTP endpoint: a cpp-httplib server on its own thread keeps each
 * POST to /alarms with its Title, Priority, Tags and Content-Type headers, and answers with a
 * status the test chooses.
 */
#ifndef HTTP_RECEIVER_H
#define HTTP_RECEIVER_H

#include <QTcpServer>
#include <QTest>

#include <httplib.h>

#include "free_port.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on its own thread that keeps every POST.
struct Receiver
{
    struct Post
    {
        std::string body;
        std::string title, priority, tags, type;
    };
    explicit Receiver(quint16 port, int status = 200) : port_(port), status_(status)
    {
        server.Post("/alarms", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard<std::mutex> lock(mutex);
            posts.push_back({req.body, req.get_header_value("Title"), req.get_header_value("Priority"),
                             req.get_header_value("Tags"), req.get_header_value("Content-Type")});
            // A test can pass an error status here to see how the sender handles a refused post.
            res.status = status_;
        });
        thread = std::thread([this] { server.listen("127.0.0.1", port_); });
        // Waits up to 5 s for the listening thread; the constructor cannot fail, so tests check
        // listening.
        listening = QTest::qWaitFor([this] { return server.is_running(); }, 5000);
    }
    bool listening = false;   // false: the test's server never came up

    ~Receiver()
    {
        // listen() blocks the thread until stop(), so stop must come before join.
        server.stop();
        thread.join();
    }
    std::vector<Post> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Returns a copy taken under the lock, because the server thread may still be appending.
        return posts;
    }

    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::vector<Post> posts;
    quint16 port_;
    int status_;
};


#endif
