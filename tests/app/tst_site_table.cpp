// The Site tab's rows: a reading changes its own row and no other, the lamps
// lit are named by the form's captions, an offline row is greyed, and the
// sort keys are numbers, unknown values below every known one.
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include "site_table.h"

namespace {

LiveSample reading(int address, qint64 pvDeciwatts, quint32 statusWord = 0)
{
    LiveSample s;
    s.address = address;
    s.counts[PvPower] = pvDeciwatts;
    s.counts[BatteryVoltage] = 1250;
    s.statusWord = statusWord;
    s.chargeStageText = QStringLiteral("MPPT");
    return s;
}

} // namespace

class tst_site_table : public QObject
{
    Q_OBJECT

private slots:
    void aReadingChangesItsOwnRowOnly();
    void lampsOfflineAndSortKeys();
};

void tst_site_table::aReadingChangesItsOwnRowOnly()
{
    SiteTableModel model;
    for (int a : {1, 2, 3})
        model.addDevice(a);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setSample(reading(2, 1234));
    QCOMPARE(changed.size(), 1);
    const QModelIndex from = changed.at(0).at(0).toModelIndex();
    const QModelIndex to = changed.at(0).at(1).toModelIndex();
    QCOMPARE(from.row(), 1);
    QCOMPARE(to.row(), 1);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.index(1, SiteTableModel::PvPower).data().toString(), QStringLiteral("123.4"));
    QCOMPARE(model.index(0, SiteTableModel::PvPower).data().toString(), QStringLiteral("--"));
    // A reading of a device not in the table changes nothing.
    model.setSample(reading(9, 1));
    QCOMPARE(changed.size(), 1);
    // The rate and the energy change one cell each.
    model.setAnswerRate(3, 97.5);
    QCOMPARE(changed.at(1).at(0).toModelIndex(), changed.at(1).at(1).toModelIndex());
    QCOMPARE(model.index(2, SiteTableModel::AnswerRate).data().toString(), QStringLiteral("97.5 %"));
}

void tst_site_table::lampsOfflineAndSortKeys()
{
    QCOMPARE(SiteTableModel::litLamps(0x002 | 0x008), QStringList{QStringLiteral("Over load")});
    QCOMPARE(SiteTableModel::litLamps(0x001 | 0x004),
             (QStringList{QStringLiteral("Low voltage"), QStringLiteral("Short circut")}));

    SiteTableModel model;
    for (int a : {1, 2, 3})
        model.addDevice(a);
    model.setSample(reading(1, 900));
    model.setSample(reading(2, 10000, 0x002));
    QCOMPARE(model.index(1, SiteTableModel::Lamps).data().toString(), QStringLiteral("Over load"));
    QCOMPARE(model.index(0, SiteTableModel::Lamps).data().toString(), QStringLiteral("none"));
    model.setOnline(3, false);
    QCOMPARE(model.index(2, SiteTableModel::State).data().toString(), QStringLiteral("offline"));
    QCOMPARE(model.index(2, SiteTableModel::Address).data(Qt::ForegroundRole).value<QColor>(),
             QColor(150, 150, 150));

    // 1000.0 W above 90.0 W (a text sort would put "90.0" first), the
    // device without a reading last.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&model);
    sorted.setSortRole(Qt::UserRole);
    sorted.sort(SiteTableModel::PvPower, Qt::DescendingOrder);
    QCOMPARE(sorted.index(0, SiteTableModel::Address).data().toInt(), 2);
    QCOMPARE(sorted.index(1, SiteTableModel::Address).data().toInt(), 1);
    QCOMPARE(sorted.index(2, SiteTableModel::Address).data().toInt(), 3);
}

QTEST_MAIN(tst_site_table)
#include "tst_site_table.moc"
