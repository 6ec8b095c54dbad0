// The parameter rows, clears, load switch and reset of the real window
// against the simulated controller, under each protocol and controller type.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "mainwindow.h"
#include "monitor_core_probe.h"
#include "params_rig.h"

// Registering ParamsLink as a metatype lets it be used as a QTest data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(ParamsLink)

namespace {

// Every data function repeats its cases over these four links, so each row runs under both Define
// controller types and both Modbus framings.
const ParamsLink allLinks[] = {ParamsLink::DefinePwm, ParamsLink::DefineMppt,
                               ParamsLink::ModbusRtu, ParamsLink::ModbusTcp};

// Where a row has no request: the action fails at once, without a frame.
enum FailsOn { Never = 0, OnPwm = 1, OnMppt = 2, OnDefine = OnPwm | OnMppt, OnModbus = 4,
               Always = OnDefine | OnModbus };

// Maps a link to its FailsOn bit and tests it against the mask; both Modbus links share OnModbus
// through the default branch. Example: fails = OnPwm (1) with DefineMppt tests 1 & 2, which is 0,
// so that row is expected to succeed.
bool failsOn(int fails, ParamsLink link)
{
    switch (link) {
    case ParamsLink::DefinePwm:
        return fails & OnPwm;
    case ParamsLink::DefineMppt:
        return fails & OnMppt;
    default:
        return fails & OnModbus;
    }
}

// Builds row names such as "<link name>: float voltage", so each data row is unique across the
// four links.
QString caseName(ParamsLink link, const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(paramsLinkName(link)), QLatin1String(what));
}

// A line edit yields its text and a combo box its current text; with neither, a marker naming the
// field is returned, so a wrong field name shows up as a readable comparison failure.
QString fieldText(ParamsRig &rig, const QString &field)
{
    if (QLineEdit *edit = rig.edit(field))
        return edit->text();
    if (QComboBox *list = rig.list(field))
        return list->currentText();
    return QStringLiteral("<no field %1>").arg(field);
}

// Line edits get the text directly; for lists the text must be one of the entries, otherwise the
// QVERIFY2 records a failure naming the field and the missing text.
void setField(ParamsRig &rig, const QString &field, const QString &text)
{
    if (QLineEdit *edit = rig.edit(field)) {
        edit->setText(text);
        return;
    }
    QVERIFY2(rig.select(field, text), qPrintable(field + QLatin1String(" has no ") + text));
}

// Presses a page button the way the form does: through its clicked signal.
void press(ParamsRig &rig, const QString &name)
{
    QPushButton *button = rig.button(name);
    QVERIFY2(button, qPrintable(name));
    // click emits clicked synchronously, and the checks after each press expect the request to
    // have finished by the time this returns.
    button->click();
}

} // namespace

// The test slots are declared here and defined further down, grouped into reads, writes, and then
// clears, reset and the load switch.
class tst_parameter_page : public QObject
{
    Q_OBJECT

private slots:
    void readRow_data();
    void readRow();
    void writeRow_data();
    void writeRow();
    void batteryTypeReadsBackAsWritten_data();
    void batteryTypeReadsBackAsWritten();
    void nightTimeWriteNeedsLightTime();
    void unknownControllerSettingFailsDefineRead();
    void linkDownPressOnlyResetsTheButton();
    void clears_data();
    void clears();
    void reset_data();
    void reset();
    void loadSwitch_data();
    void loadSwitch();
};

// --- reads ----------------------------------------------------------------

void tst_parameter_page::readRow_data()
{
    QTest::addColumn<ParamsLink>("link");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    // A list, so rows that read several registers can preset all of them to the same value.
    QTest::addColumn<QList<int>>("regs");       // registers set to value
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("modbusText");
    QTest::addColumn<QString>("defineText");
    // fails is a FailsOn mask naming the links on which the row has no request.
    QTest::addColumn<int>("fails");

    // Each case gives the read button, the field it fills, the register value, the expected text
    // under Modbus and under Define, and the links where it fails. Voltages are shown as the value
    // divided by 100 (1380 becomes 13.80), lithium capacity as the value divided by 10 (2000
    // becomes 200.0), and 0xFFFD as the signed -3. Rows that fail on Define leave defineText empty
    // because it is never compared.
    struct Case
    {
        const char *name;
        const char *button;
        const char *field;
        QList<int> regs;
        int value;
        const char *modbusText;
        const char *defineText;
        int fails;
    };
    // Absorb, equalize and night times travel in hours under Define and are
    // shown in minutes; Modbus shows the register as it stands.
    const Case cases[] = {
        {"float voltage", "pushButton", "lineEdit", {29}, 1380, "13.80", "13.80", Never},
        {"absorb voltage", "pushButton_4", "lineEdit_2", {30}, 1440, "14.40", "14.40", Never},
        {"equalize voltage", "pushButton_2", "lineEdit_3", {31}, 1460, "14.60", "14.60", Never},
        {"absorb time", "pushButton_3", "lineEdit_4", {32}, 3, "3", "180", Never},
        {"equalize time", "pushButton_9", "lineEdit_5", {33}, 2, "2", "120", Never},
        {"negative compensation", "pushButton_11", "lineEdit_6", {34}, 0xFFFD, "-3", "-3", Never},
        {"lithium capacity", "pushButton_35", "lineEdit_10", {115}, 2000, "200.0", "200.0", OnPwm},
        {"lithium voltage", "pushButton_43", "lineEdit_11", {116}, 1420, "14.20", "14.20", OnPwm},
        {"charge limit", "pushButton_33", "lineEdit_9", {68}, 1440, "14.40", "", OnDefine},
        {"low voltage protect", "pushButton_39", "lineEdit_12", {35}, 1110, "11.10", "11.10", Never},
        {"low voltage recover", "pushButton_41", "lineEdit_13", {36}, 1250, "12.50", "12.50", Never},
        {"over voltage protect", "pushButton_47", "lineEdit_16", {52}, 1500, "15.00", "", OnDefine},
        {"over voltage recover", "pushButton_49", "lineEdit_17", {53}, 1440, "14.40", "", OnDefine},
        {"system voltage", "pushButton_76", "comboBox_2", {9, 51}, 2, "Fixed 24V", "Fixed 24V", Never},
        {"system voltage not listed", "pushButton_76", "comboBox_2", {9, 51}, 5, "Unknow", "Unknow", Never},
        {"battery type", "pushButton_78", "comboBox_3", {50}, 3, "FLD", "FLD", Never},
        {"baud rate", "pushButton_87", "comboBox_4", {117}, 960, "9600", "9600", OnPwm},
        {"load mode", "pushButton_54", "comboBox", {39}, 1, "Light time", "Light time", Never},
        {"load mode not listed", "pushButton_54", "comboBox", {39}, 3, "Unknow", "Unknow", Never},
        {"light on", "pushButton_68", "lineEdit_29", {46}, 1200, "12.00", "12.00", Never},
        {"light off", "pushButton_69", "lineEdit_30", {47}, 1150, "11.50", "", OnDefine},
        {"night time 1", "pushButton_56", "lineEdit_19", {40}, 180, "180", "180", OnPwm},
        {"night time 2", "pushButton_57", "lineEdit_20", {41}, 240, "240", "240", OnPwm},
    };
    // With 23 cases this gives 92 rows.
    for (ParamsLink link : allLinks)
        for (const Case &c : cases)
            QTest::newRow(qPrintable(caseName(link, c.name)))
                << link << c.button << c.field << c.regs << c.value << c.modbusText
                << c.defineText << c.fails;
}

void tst_parameter_page::readRow()
{
    QFETCH(ParamsLink, link);
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QList<int>, regs);
    QFETCH(int, value);
    QFETCH(QString, modbusText);
    QFETCH(QString, defineText);
    QFETCH(int, fails);

    // Each row builds its own rig, so register values and field contents do not carry over from
    // one row to the next.
    ParamsRig rig(link);
    QVERIFY(rig.connect());
    // System voltage presets both registers 9 and 51, so the read shows the value whichever of the
    // two the link uses.
    for (int reg : regs)
        rig.device().setReg(reg, quint16(value));
    // Start from something no read produces, so a field left alone shows.
    if (QLineEdit *edit = rig.edit(field))
        edit->setText(QStringLiteral("untouched"));
    else
        rig.list(field)->setCurrentIndex(rig.list(field)->count() - 1);
    // Before the press the field holds "untouched" or the list's last entry, so a field left
    // unchanged by a failing read still matches before.
    const QString before = fieldText(rig, field);

    press(rig, button);

    MainWindow &w = rig.w();
    // Whether the row passes or fails, the request state must be back to Idle by the time the
    // press returns.
    QCOMPARE(w.core.paramRequestState, MonitorCore::ParamState::Idle);
    // A failing row shows the fail style, sends no frame and leaves the field as it was.
    if (failsOn(fails, link)) {
        QCOMPARE(styleName(w, rig.button(button)->styleSheet()), QStringLiteral("fail"));
        QCOMPARE(rig.frames().size(), 0);
        QCOMPARE(fieldText(rig, field), before);
        return;
    }
    QCOMPARE(styleName(w, rig.button(button)->styleSheet()), QStringLiteral("ok"));
    QCOMPARE(fieldText(rig, field), isModbusLink(link) ? modbusText : defineText);
    QVERIFY(rig.frames().size() >= 1);
    // Decodes the first Modbus request. The function code sits after a 7-byte MBAP header in TCP
    // and after the one address byte in RTU. It must be 0x03 (read holding registers), followed by
    // the big-endian start address and a quantity of 1. For system voltage the address is the last
    // listed register, 51.
    if (isModbusLink(link)) {
        // One register, the row's own.
        const QByteArray frame = rig.frames().first();
        const int pdu = link == ParamsLink::ModbusTcp ? 7 : 1;
        QCOMPARE(quint8(frame.at(pdu)), quint8(0x03));
        QCOMPARE(quint8(frame.at(pdu + 1)) << 8 | quint8(frame.at(pdu + 2)), regs.last());
        QCOMPARE(quint8(frame.at(pdu + 3)) << 8 | quint8(frame.at(pdu + 4)), 1);
    }
}

// --- writes ---------------------------------------------------------------

void tst_parameter_page::writeRow_data()
{
    // Columns for the write rows; stored is what the device's 16-bit register must hold after a
    // successful write.
    QTest::addColumn<ParamsLink>("link");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("stored");   // the device's register afterwards (16 bits)
    QTest::addColumn<int>("fails");

    // modbusOnly rows are left out under both Define links. Worked truncations: 16.05 becomes
    // 1604, 16.3 for lithium capacity becomes 162 at tenths, 150.9 minutes of absorb time becomes
    // 2 hours, and -3 is stored as 0xFFFD. "abc" stores 0, "1e12" stores 0xFFFF on Modbus, and
    // every "Unknow" entry fails on all links.
    struct Case
    {
        const char *name;
        const char *button;
        const char *field;
        const char *input;
        int reg;
        int stored;
        int fails;
        bool modbusOnly;
    };
    // Single precision, truncated: 10.11 * 100 is 1010.9999 in float.
    const Case cases[] = {
        {"float 13.8", "pushButton_8", "lineEdit", "13.8", 29, 1380, Never, false},
        {"float 10.11", "pushButton_8", "lineEdit", "10.11", 29, 1010, Never, false},
        {"float letters", "pushButton_8", "lineEdit", "abc", 29, 0, Never, false},
        {"float far out of range", "pushButton_8", "lineEdit", "1e12", 29, 0xFFFF, Never, true},
        {"absorb 16.05", "pushButton_7", "lineEdit_2", "16.05", 30, 1604, Never, false},
        {"equalize 13.8", "pushButton_6", "lineEdit_3", "13.8", 31, 1380, Never, false},
        {"absorb time 150.9 min", "pushButton_5", "lineEdit_4", "150.9", 32, 2, OnPwm, false},
        {"equalize time 120 min", "pushButton_10", "lineEdit_5", "120", 33, 2, OnPwm, false},
        {"compensation -3", "pushButton_12", "lineEdit_6", "-3", 34, 0xFFFD, OnPwm, false},
        {"lithium capacity 16.3", "pushButton_36", "lineEdit_10", "16.3", 115, 162, OnPwm, false},
        {"lithium voltage 14.2", "pushButton_44", "lineEdit_11", "14.2", 116, 1420, OnPwm, false},
        {"low protect 11.1", "pushButton_40", "lineEdit_12", "11.1", 35, 1110, Never, false},
        {"low recover 12.6", "pushButton_42", "lineEdit_13", "12.6", 36, 1260, Never, false},
        {"system voltage", "pushButton_75", "comboBox_2", "Fixed 24V", 51, 2, OnPwm, false},
        {"system voltage Unknow", "pushButton_75", "comboBox_2", "Unknow", 51, 0, Always, false},
        {"battery type LI", "pushButton_77", "comboBox_3", "LI", 50, 4, OnPwm, false},
        {"battery type FLD", "pushButton_77", "comboBox_3", "FLD", 50, 3, OnPwm, false},
        {"battery type SEAL", "pushButton_77", "comboBox_3", "SEAL", 50, 2, OnPwm, false},
        {"battery type Unknow", "pushButton_77", "comboBox_3", "Unknow", 50, 0, Always, false},
        {"baud 9600", "pushButton_86", "comboBox_4", "9600", 117, 960, OnPwm, false},
        {"baud Unknow", "pushButton_86", "comboBox_4", "Unknow", 117, 0, Always, false},
        {"load mode Light", "pushButton_53", "comboBox", "Light", 39, 2, OnPwm, false},
        {"load mode Unknow", "pushButton_53", "comboBox", "Unknow", 39, 0, Always, false},
        {"night time 1 180.7", "pushButton_55", "lineEdit_19", "180.7", 40, 180, OnPwm, false},
        {"night time 2 2.9", "pushButton_58", "lineEdit_20", "2.9", 41, 2, Never, true},
    };
    // 23 cases run on all four links and the 2 Modbus-only cases on two, giving 96 rows.
    for (ParamsLink link : allLinks)
        for (const Case &c : cases) {
            if (c.modbusOnly && !isModbusLink(link))
                continue;
            QTest::newRow(qPrintable(caseName(link, c.name)))
                << link << c.button << c.field << c.input << c.reg << c.stored << c.fails;
        }
}

void tst_parameter_page::writeRow()
{
    QFETCH(ParamsLink, link);
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, input);
    QFETCH(int, reg);
    QFETCH(int, stored);
    QFETCH(int, fails);

    ParamsRig rig(link);
    QVERIFY(rig.connect());
    if (link == ParamsLink::DefineMppt)
        QVERIFY(rig.readSettingGroups());
    // XOR with the nonzero 0x1234 always gives a value different from stored (1380, 0x0564,
    // becomes 0x1750), so a register the write never reached cannot look correct.
    const quint16 sentinel = 0x1234 ^ quint16(stored);
    rig.device().setReg(reg, sentinel);
    // Night times are written only while the load mode is "Light time".
    QVERIFY(rig.select(QStringLiteral("comboBox"), QStringLiteral("Light time")));
    setField(rig, field, input);
    // Connecting and reading the setting groups have already produced frames; clearing the
    // recorded requests here makes the frame counts below refer to the press alone.
    rig.sim.clearRequests();

    press(rig, button);

    MainWindow &w = rig.w();
    QCOMPARE(w.core.paramRequestState, MonitorCore::ParamState::Idle);
    if (failsOn(fails, link)) {
        QCOMPARE(styleName(w, rig.button(button)->styleSheet()), QStringLiteral("fail"));
        QCOMPARE(rig.frames().size(), 0);
        QCOMPARE(rig.device().reg(reg), sentinel);
        return;
    }
    QCOMPARE(styleName(w, rig.button(button)->styleSheet()), QStringLiteral("ok"));
    QCOMPARE(int(rig.device().reg(reg)), stored);
    // Modbus must write exactly the row's own register, and Define must send exactly one frame.
    if (isModbusLink(link))
        QCOMPARE(rig.writtenRegisters(), QList<int>{reg});
    else
        QCOMPARE(rig.frames().size(), 1);
}

// The list offers the battery types by name; whatever the protocol, the type
// read back is the one written.
void tst_parameter_page::batteryTypeReadsBackAsWritten_data()
{
    // PWM is left out because its battery type write fails.
    QTest::addColumn<ParamsLink>("link");
    QTest::addColumn<QString>("type");
    for (ParamsLink link : {ParamsLink::DefineMppt, ParamsLink::ModbusRtu, ParamsLink::ModbusTcp})
        for (const char *type : {"FLD", "SEAL", "GEL"})
            QTest::newRow(qPrintable(caseName(link, type))) << link << QString::fromLatin1(type);
}

void tst_parameter_page::batteryTypeReadsBackAsWritten()
{
    QFETCH(ParamsLink, link);
    QFETCH(QString, type);

    ParamsRig rig(link);
    QVERIFY(rig.connect());
    QVERIFY(rig.readSettingGroups());
    // Presetting LI (4) differs from all three tested types, so the value read back can only match
    // if the write changed it.
    rig.device().setReg(50, 4);   // LI
    QVERIFY(rig.select(QStringLiteral("comboBox_3"), type));
    press(rig, QStringLiteral("pushButton_77"));
    QCOMPARE(styleName(rig.w(), rig.button(QStringLiteral("pushButton_77"))->styleSheet()),
             QStringLiteral("ok"));

    // Setting the list to "Unknow" before the read means the final text can only come from the
    // read, not from the earlier selection.
    QVERIFY(rig.select(QStringLiteral("comboBox_3"), QStringLiteral("Unknow")));
    press(rig, QStringLiteral("pushButton_78"));
    QCOMPARE(styleName(rig.w(), rig.button(QStringLiteral("pushButton_78"))->styleSheet()),
             QStringLiteral("ok"));
    QCOMPARE(rig.list(QStringLiteral("comboBox_3"))->currentText(), type);
}

void tst_parameter_page::nightTimeWriteNeedsLightTime()
{
    // Each mode other than "Light time" gets a fresh rig, and each must block the night time write
    // in the same way.
    for (const char *mode : {"Normal", "Light", "Unknow"}) {
        ParamsRig rig(ParamsLink::ModbusTcp);
        QVERIFY(rig.connect());
        QVERIFY(rig.select(QStringLiteral("comboBox"), QString::fromLatin1(mode)));
        rig.edit(QStringLiteral("lineEdit_19"))->setText(QStringLiteral("300"));
        // The ok style is set beforehand so that the idle check proves the press reset the button
        // instead of leaving it as it was.
        rig.button(QStringLiteral("pushButton_55"))->setStyleSheet(rig.w().styleOk);
        // Register 40 is preset to 60, so an unchanged 60 shows that nothing was written.
        rig.device().setReg(40, 60);

        press(rig, QStringLiteral("pushButton_55"));

        QCOMPARE(styleName(rig.w(), rig.button(QStringLiteral("pushButton_55"))->styleSheet()),
                 QStringLiteral("idle"));
        QCOMPARE(rig.w().core.paramRequestState, MonitorCore::ParamState::Idle);
        QCOMPARE(rig.frames().size(), 0);
        QCOMPARE(rig.device().reg(40), quint16(60));
    }
}

// With a controller type the page does not know, a Define read that depends
// on it must still end, as a failure, instead of waiting forever.
void tst_parameter_page::unknownControllerSettingFailsDefineRead()
{
    ParamsRig rig(ParamsLink::DefineMppt);
    QVERIFY(rig.connect());
    MainWindow &w = rig.w();
    // The probe puts a controller setting into the core that none of the page's Define branches
    // handles.
    MonitorCoreProbe::setControllerSetting(w.core, QStringLiteral("Hybrid"));
    // A read that never ends would hang here: pull the link after a while.
    QTimer::singleShot(2000, &rig.sim, [&rig] { rig.sim.closeTransports(); });
    // These read rows all choose their Define request by controller type: float voltage, system
    // voltage, baud rate and the two night times.
    const QStringList dependent = {QStringLiteral("pushButton"), QStringLiteral("pushButton_76"),
                                   QStringLiteral("pushButton_87"), QStringLiteral("pushButton_56"),
                                   QStringLiteral("pushButton_57")};
    for (const QString &name : dependent) {
        QElapsedTimer clock;
        clock.start();
        press(rig, name);
        QVERIFY2(clock.elapsed() < 100, qPrintable(name));
        QCOMPARE(styleName(w, rig.button(name)->styleSheet()), QStringLiteral("fail"));
        QCOMPARE(w.core.paramRequestState, MonitorCore::ParamState::Idle);
    }
    // Failing at once also means none of the five presses put a frame on the link.
    QCOMPARE(rig.frames().size(), 0);

    // Rows with one request for both types, and the lithium rows that ask
    // the engine, still read.
    rig.device().setReg(30, 1440);
    // Absorb voltage uses one request for both types, so it still reads 1440 as 14.40; lithium
    // voltage reads through the engine and still succeeds.
    press(rig, QStringLiteral("pushButton_4"));
    QCOMPARE(styleName(w, rig.button(QStringLiteral("pushButton_4"))->styleSheet()),
             QStringLiteral("ok"));
    QCOMPARE(rig.edit(QStringLiteral("lineEdit_2"))->text(), QStringLiteral("14.40"));
    press(rig, QStringLiteral("pushButton_43"));
    QCOMPARE(styleName(w, rig.button(QStringLiteral("pushButton_43"))->styleSheet()),
             QStringLiteral("ok"));
}

// No connection is made here, so the link is down for every press.
void tst_parameter_page::linkDownPressOnlyResetsTheButton()
{
    WindowFixture f;
    MainWindow &w = f.w();
    auto *read = w.findChild<QPushButton *>(QStringLiteral("pushButton"));
    auto *write = w.findChild<QPushButton *>(QStringLiteral("pushButton_8"));
    auto *reset = w.findChild<QPushButton *>(QStringLiteral("pushButton_109"));
    auto *loadOn = w.findChild<QPushButton *>(QStringLiteral("pushButton_106"));
    auto *field = w.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    // Opposite styles are preset so the checks can tell which presses reset their button: read and
    // write go to idle, while reset and load-on keep theirs.
    read->setStyleSheet(w.styleOk);
    write->setStyleSheet(w.styleFail);
    reset->setStyleSheet(w.styleOk);
    loadOn->setStyleSheet(w.styleFail);
    field->setText(QStringLiteral("13.8"));

    read->click();
    write->click();
    reset->click();
    loadOn->click();
    // pushButton_96 is pressed only for its effect on shared state, which must still be Idle
    // afterwards.
    w.findChild<QPushButton *>(QStringLiteral("pushButton_96"))->click();

    QCOMPARE(styleName(w, read->styleSheet()), QStringLiteral("idle"));
    QCOMPARE(styleName(w, write->styleSheet()), QStringLiteral("idle"));
    QCOMPARE(styleName(w, reset->styleSheet()), QStringLiteral("ok"));
    QCOMPARE(styleName(w, loadOn->styleSheet()), QStringLiteral("fail"));
    QCOMPARE(field->text(), QStringLiteral("13.8"));
    QCOMPARE(w.core.paramRequestState, MonitorCore::ParamState::Idle);
}

// --- clears, reset, load switch ---------------------------------------------

void tst_parameter_page::clears_data()
{
    QTest::addColumn<ParamsLink>("link");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("reg");
    QTest::addColumn<bool>("works");

    struct Case
    {
        const char *button;
        int reg;
        bool defineMppt;   // Define offers only the two charge totals, on MPPT
    };
    // Each clear button is paired with the register it zeroes: 16 and 20 can be cleared under
    // Define MPPT, 24 and 28 only under Modbus.
    const Case cases[] = {{"pushButton_16", 16, true}, {"pushButton_22", 24, false},
                          {"pushButton_18", 20, true}, {"pushButton_25", 28, false}};
    for (ParamsLink link : allLinks)
        for (const Case &c : cases) {
            const bool works = isModbusLink(link) || (link == ParamsLink::DefineMppt && c.defineMppt);
            QTest::newRow(qPrintable(caseName(link, c.button))) << link << c.button << c.reg << works;
        }
}

void tst_parameter_page::clears()
{
    QFETCH(ParamsLink, link);
    QFETCH(QString, button);
    QFETCH(int, reg);
    QFETCH(bool, works);

    ParamsRig rig(link);
    QVERIFY(rig.connect());
    // 4321 is nonzero, so a cleared register (0) and an untouched one can be told apart.
    rig.device().setReg(reg, 4321);

    press(rig, button);

    QCOMPARE(styleName(rig.w(), rig.button(button)->styleSheet()),
             works ? QStringLiteral("ok") : QStringLiteral("fail"));
    // A working clear zeroes the register with one frame; otherwise the register keeps 4321 and no
    // frame is sent.
    QCOMPARE(rig.device().reg(reg), quint16(works ? 0 : 4321));
    QCOMPARE(rig.frames().size(), works ? 1 : 0);
}

void tst_parameter_page::reset_data()
{
    QTest::addColumn<ParamsLink>("link");
    for (ParamsLink link : allLinks)
        QTest::newRow(paramsLinkName(link)) << link;
}

void tst_parameter_page::reset()
{
    QFETCH(ParamsLink, link);
    ParamsRig rig(link);
    QVERIFY(rig.connect());
    // Only Define MPPT can reset; PWM and both Modbus links fail without sending a frame.
    const bool works = link == ParamsLink::DefineMppt;

    press(rig, QStringLiteral("pushButton_109"));

    QCOMPARE(styleName(rig.w(), rig.button(QStringLiteral("pushButton_109"))->styleSheet()),
             works ? QStringLiteral("ok") : QStringLiteral("fail"));
    QCOMPARE(rig.device().resetCount(), works ? 1 : 0);
    QCOMPARE(rig.frames().size(), works ? 1 : 0);
}

void tst_parameter_page::loadSwitch_data()
{
    QTest::addColumn<ParamsLink>("link");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("deviceFails");
    // Both load buttons on every link, plus one RTU row where the simulator answers with a Modbus
    // exception: 9 rows.
    for (ParamsLink link : allLinks)
        for (const char *button : {"pushButton_106", "pushButton_107"}) {
            QTest::newRow(qPrintable(caseName(link, button))) << link << button << false;
        }
    QTest::newRow("Modbus RTU: exception answer") << ParamsLink::ModbusRtu << "pushButton_106" << true;
}

void tst_parameter_page::loadSwitch()
{
    QFETCH(ParamsLink, link);
    QFETCH(QString, button);
    QFETCH(bool, deviceFails);

    ParamsRig rig(link);
    QVERIFY(rig.connect());
    MainWindow &w = rig.w();
    // The two buttons start in different styles, so finding both plain afterwards proves the press
    // reset each one.
    rig.button(QStringLiteral("pushButton_106"))->setStyleSheet(w.styleOk);
    rig.button(QStringLiteral("pushButton_107"))->setStyleSheet(w.styleFail);
    if (deviceFails) {
        SimFaults faults;
        faults.exceptionCode = 4;
        rig.sim.setFaults(faults);
    }

    press(rig, button);

    QCOMPARE(w.core.paramRequestState, MonitorCore::ParamState::Idle);
    // Both buttons end plain whichever was pressed, even in the exception row.
    QCOMPARE(styleName(w, rig.button(QStringLiteral("pushButton_106"))->styleSheet()),
             QStringLiteral("plain"));
    QCOMPARE(styleName(w, rig.button(QStringLiteral("pushButton_107"))->styleSheet()),
             QStringLiteral("plain"));
    QVERIFY(!rig.frames().isEmpty());
    const QByteArray frame = rig.frames().first();
    // Both buttons send the same request. Under Modbus the frame must contain address 0x0036 (54),
    // quantity 1, byte count 2 and value 0x0FF7. Under Define, byte 2 must be 0x03 and byte 7 must
    // be 1.
    if (isModbusLink(link)) {
        // Write of register 54 with 0x0FF7.
        const QByteArray tail = QByteArray::fromHex("0036000102" "0ff7");
        QVERIFY2(frame.contains(tail), frame.toHex(' ').constData());
    } else {
        QCOMPARE(quint8(frame.at(2)), quint8(0x03));
        // Bits 0..2 set: bytes 3..5 zero; bit 3 clear: the load goes on.
        QCOMPARE(frame.mid(3, 3), QByteArray(3, '\0'));
        QCOMPARE(quint8(frame.at(7)), quint8(1));
    }
}

// QTEST_MAIN supplies main and creates the application object that the real window needs.
QTEST_MAIN(tst_parameter_page)
#include "tst_parameter_page.moc"
