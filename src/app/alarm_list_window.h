#ifndef ALARM_LIST_WINDOW_H
#define ALARM_LIST_WINDOW_H

#include <QObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>

#include "alarm_engine.h"
#include "history_store.h"
#include "monitor_core.h"

class MainWindow;
class QAction;
class QLabel;
class QTableWidget;
class Recorder;

// The raised and past alarms, the newest first, as a table. Non-modal.
class AlarmListWindow : public QWidget
{
    Q_OBJECT

public:
    enum Column { AlarmColumn, AddressColumn, ValueColumn, RaisedColumn, ClearedColumn, ColumnCount };

    explicit AlarmListWindow(QWidget *parent = nullptr);
    void setRows(const QVector<HistoryStore::AlarmRecord> &rows, const QVector<AlarmRule> &rules);
    // The value of a record as the operator reads it: "11.40 V", the lamps lit, the silence.
    static QString valueText(const HistoryStore::AlarmRecord &record, const QVector<AlarmRule> &rules);

    QTableWidget *table = nullptr;
};

// The window's alarms, only with [alarms] window=true in config.ini: the
// rules run on what the core reads, an "Alarms" entry beside Link
// statistics (Ctrl+Shift+A), the raised count in the status bar, and a
// desktop notification (org.freedesktop.Notifications) for each raise and
// clear while none of the program's windows is in front. Without it nothing
// of this is there. The settings are read at start, when the Setting dialog
// closes and at every Connect.
class Site;

class AlarmListEntry : public QObject
{
    Q_OBJECT

public:
    static constexpr int ListedRecords = 500;

    explicit AlarmListEntry(MainWindow *window);
    ~AlarmListEntry() override;

    bool enabled() const { return bool(engine_); }
    void applyConfig();
    void open();
    AlarmEngine *engine() const { return engine_.get(); }
    const QVector<HistoryStore::AlarmRecord> &rows() const { return rows_; }
    AlarmListWindow *listWindow() const { return list_; }
    // "Alarms: 2"
    static QString countText(int raised);
    // On a bus the rules watch every device of the site, not the device
    // shown; nullptr: the window's own core again.
    void followSite(Site *site);

    QAction *action = nullptr;
    QLabel *cornerLink = nullptr;
    QLabel *count = nullptr;

signals:
    // Sent to the desktop's notification service.
    void desktopNotified(const QString &summary, const QString &body);

private:
    void enable(const QVector<AlarmRule> &rules);
    void watchSite();
    void disable();
    void onLinkChanged(const MonitorCore::LinkEvent &event);
    void onAlarm(const AlarmEvent &event);
    void refresh();
    void notifyDesktop(const AlarmEvent &event);

    MainWindow *window_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<AlarmEngine> engine_;
    QVector<AlarmRule> rules_;
    QVector<HistoryStore::AlarmRecord> rows_;
    QPointer<AlarmListWindow> list_;
    int address_ = -1;
    QPointer<Site> site_;
    QList<QMetaObject::Connection> siteLinks_;
};

#endif
