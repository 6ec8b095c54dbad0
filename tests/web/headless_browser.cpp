/*
 * Drives a headless Chromium through its DevTools pipe. start() spawns it with the command pipe's
 * read end as descriptor 3 and the answer pipe's write end as descriptor 4, then checks that it
 * answers. Every request goes through call(), which sends one NUL-terminated JSON message with a
 * fresh id and reads NUL-terminated messages until the one with that id arrives, dropping any
 * other. open() replaces the page with a new target and session, and evaluate(), waitFor() and
 * screenshotPng() address that session, so they need a successful open() first.
 */
#include "headless_browser.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the browser inherits this process's environment.
extern char **environ;

namespace {

// A descriptor above the ones the child is given, so dup2 cannot clobber it.
int highFd(int fd)
{
    // The copy is close-on-exec and numbered 10 or higher. dup2 clears that flag only on
    // descriptors 3 and 4, so the child inherits just those. Returns -1 if fcntl fails, and the
    // original descriptor is closed either way.
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return high;
}

} // namespace

HeadlessBrowser::HeadlessBrowser() = default;

HeadlessBrowser::~HeadlessBrowser()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Up to 50 checks 100 ms apart, 5 s in all. The final blocking waitpid reaps the killed
        // process.
        for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            QThread::msleep(100);
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    if (toBrowser_ >= 0)
        ::close(toBrowser_);
    if (fromBrowser_ >= 0)
        ::close(fromBrowser_);
}

bool HeadlessBrowser::start(QString *error)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (exe.isEmpty()) {
        *error = QStringLiteral("chromium is not installed (scripts/install-deps)");
        return false;
    }
    int commands[2], answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) {
        *error = QStringLiteral("no pipe");
        return false;
    }
    for (int *fd : {&commands[0], &commands[1], &answers[0], &answers[1]})
        *fd = highFd(*fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
    const QByteArray exeName = exe.toLocal8Bit();
    const QByteArray profile = "--user-data-dir=" + profile_.path().toLocal8Bit();
    QList<QByteArray> args = {exeName, "--headless", "--remote-debugging-pipe", "--no-sandbox",
                              "--disable-gpu", "--no-first-run", "--hide-scrollbars",
                              "--disable-background-networking", "--disable-extensions",
                              "--mute-audio", profile, "about:blank"};
    std::vector<char *> argv;
    // argv points into args, so args must stay alive until posix_spawn has run.
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Its own chatter about D-Bus and the like is not the test's.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawn(&pid_, exeName.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(answers[1]);
    // The child's ends were closed just above, so if the browser exits, reads on fromBrowser_ see
    // end of file and call() returns without waiting out its timeout.
    toBrowser_ = commands[1];
    fromBrowser_ = answers[0];
    if (rc != 0) {
        pid_ = -1;
        *error = QStringLiteral("chromium did not start: %1").arg(rc);
        return false;
    }
    // Browser.getVersion serves as a handshake with up to 30 s to answer; an empty object, from a
    // timeout or a closed pipe, has no product key.
    const QJsonObject version = call(QStringLiteral("Browser.getVersion"), {}, false, 30000);
    if (!version.contains(QStringLiteral("product"))) {
        *error = QStringLiteral("chromium does not answer on its pipe");
        return false;
    }
    return true;
}

QJsonObject HeadlessBrowser::call(const QString &method, const QJsonObject &params, bool inPage, int ms)
{
    // Ids only grow, so a late answer to an earlier call that timed out can never match this one
    // and is dropped below.
    const int id = nextId_++;
    QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
    if (inPage)
        message.insert(QStringLiteral("sessionId"), session_);
    QByteArray data = QJsonDocument(message).toJson(QJsonDocument::Compact);
    data.append('\0');
    for (qint64 done = 0; done < data.size();) {
        const ssize_t n = ::write(toBrowser_, data.constData() + done, size_t(data.size() - done));
        if (n <= 0)
            return {};
        done += n;
    }
    QElapsedTimer clock;
    clock.start();
    char buffer[65536];
    for (;;) {
        int end;
        // Buffered messages are looked at first. Events and answers to other ids are discarded,
        // and bytes after the last NUL stay in pending_ for the next round or the next call. An
        // answer without a result also comes back as an empty object.
        while ((end = pending_.indexOf('\0')) >= 0) {
            const QJsonObject answer = QJsonDocument::fromJson(pending_.left(end)).object();
            pending_.remove(0, end + 1);
            if (answer.value(QStringLiteral("id")).toInt() == id)
                return answer.value(QStringLiteral("result")).toObject();
        }
        // Each poll gets only what is left of ms, so the whole call stays within it however many
        // unrelated messages arrive.
        const int left = int(ms - clock.elapsed());
        pollfd p{fromBrowser_, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return {};
        const ssize_t n = ::read(fromBrowser_, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        pending_.append(buffer, int(n));
    }
}

bool HeadlessBrowser::open(const QString &url, const View &view)
{
    if (!target_.isEmpty())
        call(QStringLiteral("Target.closeTarget"), {{"targetId", target_}}, false);
    target_ = call(QStringLiteral("Target.createTarget"), {{"url", "about:blank"}}, false)
                  .value(QStringLiteral("targetId")).toString();
    // flatten lets later calls reach the page by sessionId over the same pipe. An empty session
    // means the target was not created or not attached.
    session_ = call(QStringLiteral("Target.attachToTarget"), {{"targetId", target_}, {"flatten", true}}, false)
                   .value(QStringLiteral("sessionId")).toString();
    if (session_.isEmpty())
        return false;
    call(QStringLiteral("Emulation.setUserAgentOverride"),
         {{"userAgent", "Mozilla/5.0 (X11; Linux x86_64) HeadlessTest"}, {"acceptLanguage", view.acceptLanguage}});
    call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
         {{"width", view.width}, {"height", view.height}, {"deviceScaleFactor", 1}, {"mobile", view.width < 600}});
    call(QStringLiteral("Emulation.setEmulatedMedia"),
         {{"features", QJsonArray{QJsonObject{{"name", "prefers-color-scheme"},
                                              {"value", view.dark ? "dark" : "light"}}}}});
    // Kept so screenshotPng() can restore the viewport after a whole-page capture.
    view_ = view;
    call(QStringLiteral("Page.navigate"), {{"url", url}});
    return waitFor(QStringLiteral("document.readyState === 'complete'"), 15000);
}

QJsonValue HeadlessBrowser::evaluate(const QString &expression)
{
    // returnByValue makes the result's value plain JSON. A failed evaluation gives an undefined
    // value, which toBool() turns into false.
    return call(QStringLiteral("Runtime.evaluate"), {{"expression", expression}, {"returnByValue", true}})
        .value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool HeadlessBrowser::waitFor(const QString &expression, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (evaluate(expression).toBool())
            return true;
        QThread::msleep(50);
    }
    return false;
}

QByteArray HeadlessBrowser::screenshotPng(bool wholePage)
{
    const auto size = [this](int height) {
        call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
             {{"width", view_.width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", view_.width < 600}});
    };
    if (wholePage) {
        // The viewport is made as tall as the document so a single capture takes all of it, then
        // it is set back to view_'s height.
        size(evaluate(QStringLiteral("document.documentElement.scrollHeight")).toInt());
        QThread::msleep(300);   // the charts follow the new size
    }
    const QByteArray png = QByteArray::fromBase64(call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}})
                                                      .value(QStringLiteral("data")).toString().toLatin1());
    if (wholePage)
        size(view_.height);
    return png;
}
