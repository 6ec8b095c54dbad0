#ifndef WINDOW_SITE_H
#define WINDOW_SITE_H

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

#include "bus_line.h"
#include "monitor_core.h"

class MainWindow;
class Site;
class QShortcut;
class SiteTab;

// The window on a bus. With [bus] addresses (or scan) in config.ini, Connect
// builds a site from the settings, as the logger does: every device of the
// line is polled, recorded and published, each by its own core. The window
// shows one of them, the chosen one: its core's signals reach the window's
// through the window's own core, which itself opens no link then; its
// parameter actions go through the line's queue. The device list names
// every device with its state; the "Site" tab, there while the site has more
// than one device, has a row for each.
class WindowSite : public QObject
{
    Q_OBJECT

public:
    explicit WindowSite(MainWindow *window);
    ~WindowSite() override;

    // Whether config.ini names a bus; Connect then starts a site.
    static bool wanted(const QString &configPath);

    // From Connect until Disconnect, whatever the link does meanwhile.
    bool running() const { return bool(site_); }
    Site *site() const { return site_.get(); }
    bool linkIsUp() const;
    // Connect: false, told in the status bar, when the settings cannot be
    // started with.
    bool start();
    // Disconnect: every device's pieces go, the history is committed.
    void stop();

    // The device shown everywhere in the window, -1 before one is there.
    int chosen() const { return chosen_; }
    void choose(int address);

    // The parameter page's actions on the chosen device: one at a time.
    bool beginAction();
    void endAction() { acting_ = false; }
    bool actionIdle() const { return running() && linkIsUp() && !acting_; }
    // Sends through the line's queue and waits, events running, for the
    // reply: Answered, Failed, or Idle when the link went down.
    MonitorCore::ParamState ask(const BusLine::Command &send);

    SiteTab *tab() const { return tab_; }

signals:
    void chosenChanged(int address);

private:
    void onDeviceAppeared(int address);
    void onDeviceRemoved(int address);
    void onOnlineChanged(int address, bool online);
    void onSample(const LiveSample &sample);
    void onLinkChanged(const MonitorCore::LinkEvent &event);
    void relayFrom(MonitorCore *core);
    void showChosenNow();
    void showDeviceList();
    void showTab();
    void showAnswerRates();

    MainWindow *window_;
    std::unique_ptr<Site> site_;
    QMetaObject::Connection energy_;
    QList<QMetaObject::Connection> relay_;
    int chosen_ = -1;
    int lastChosen_ = -1;   // chosen again when it is there after a Connect
    bool acting_ = false;
    QSet<int> read_;              // devices whose values came in
    QSet<int> identified_;        // devices whose identity came in
    QMap<int, QString> models_;
    SiteTab *tab_ = nullptr;
    QShortcut *key_ = nullptr;   // goes to the Site tab
    QTimer rates_;
};

#endif
