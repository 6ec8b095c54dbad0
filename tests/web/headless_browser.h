#ifndef HEADLESS_BROWSER_H
#define HEADLESS_BROWSER_H

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// Debian's chromium, headless, driven over the DevTools protocol on a pipe
// (--remote-debugging-pipe): one page at a time, its language, size and
// colour scheme set before it loads.
class HeadlessBrowser
{
public:
    HeadlessBrowser();
    ~HeadlessBrowser();

    bool start(QString *error);

    struct View
    {
        int width = 1280;
        int height = 800;
        QString acceptLanguage = QStringLiteral("en-US,en");
        bool dark = false;
    };
    // Opens url in a fresh page; false when it did not load in time.
    bool open(const QString &url, const View &view);
    // The value of a JavaScript expression in the page.
    QJsonValue evaluate(const QString &expression);
    // Waits until the expression is true in the page.
    bool waitFor(const QString &expression, int ms);
    // The view as the screen shows it, or the whole page at the view's width.
    QByteArray screenshotPng(bool wholePage = false);

private:
    QJsonObject call(const QString &method, const QJsonObject &params, bool inPage = true, int ms = 15000);

    pid_t pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    QByteArray pending_;
    int nextId_ = 1;
    QString session_;
    QString target_;
    View view_;
    QTemporaryDir profile_;
};

#endif
