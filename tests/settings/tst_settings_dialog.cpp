// The settings dialog driven offscreen against config.ini in a temporary working directory.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "app_setting_dialog.h"
#include "config_file.h"
#include "pty_pair.h"
#include "serial_port_choices.h"
#include "temp_workdir.h"

namespace {

// A complete file with a leading comment line, sections in mixed case and an extra note key. The
// round-trip tests compare the whole text afterwards, so any rewrite that drops the comment, the
// note or the section order shows up as a mismatch.
const QString fullFile = QStringLiteral("; site A\n"
                                        "[Common]\n"
                                        "communication_mode=Serial\n"
                                        "communication_protocol=Modbus\n"
                                        "[type]\n"
                                        "controller_type=MPPT\n"
                                        "[serial]\n"
                                        "serial_port=COM12\n"
                                        "serial_baud=115200\n"
                                        "serial_address=17\n"
                                        "note=kept, too\n"
                                        "[Wifi]\n"
                                        "ip_address=192.168.4.1\n"
                                        "ip_port=8899\n");

// Returns empty bytes when the file cannot be opened, so a missing file and an empty file compare
// as equal here.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks a widget up by object name and stops the whole run with qFatal when it is absent, so
// callers dereference the result without a check.
template<class T>
T *part(const QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Typed shorthands over part; they abort the same way when the name is not found.
QRadioButton *radio(const QDialog &dialog, const char *name)
{
    return part<QRadioButton>(dialog, name);
}

QComboBox *combo(const QDialog &dialog, const char *name)
{
    return part<QComboBox>(dialog, name);
}

QLineEdit *edit(const QDialog &dialog, const char *name)
{
    return part<QLineEdit>(dialog, name);
}

// Which of the buttons is checked, by its stored value: "" for none, "+" joins several.
QString checked(const QDialog &dialog, const QVector<QPair<const char *, QString>> &buttons)
{
    // The order of the list decides the order of the join: with both link buttons on, checkedMode
    // gives "Serial+Wifi". A comparison against one value therefore also catches two buttons
    // checked at once.
    QStringList on;
    for (const auto &b : buttons) {
        if (radio(dialog, b.first)->isChecked())
            on << b.second;
    }
    return on.join(QLatin1Char('+'));
}

// Each button is paired with the value the dialog stores for it, so results compare directly with
// config values such as communication_mode=Wifi.
QString checkedMode(const QDialog &d)
{
    return checked(d, {{"radioButtonSerise", "Serial"}, {"radioButtonWifi", "Wifi"}});
}

QString checkedProtocol(const QDialog &d)
{
    // The stored value for radioButtonTCP is "TCP Modbus" with a space, although the button shows
    // "TCP_Modbus".
    return checked(d, {{"radioButtonDef", "Define"}, {"radioButtonTCP", "TCP Modbus"}, {"radioButtonMod", "Modbus"}});
}

QString checkedType(const QDialog &d)
{
    return checked(d, {{"radioButtonPWM", "PWM"}, {"radioButtonMPPT", "MPPT"}});
}

// The reverse of the pairs used by the checked helpers, so a data row can name a button by its
// stored value.
const char *radioFor(const QString &value)
{
    static const QHash<QString, const char *> names{
        {"Serial", "radioButtonSerise"}, {"Wifi", "radioButtonWifi"},   {"Define", "radioButtonDef"},
        {"TCP Modbus", "radioButtonTCP"}, {"Modbus", "radioButtonMod"}, {"PWM", "radioButtonPWM"},
        {"MPPT", "radioButtonMPPT"}};
    return names.value(value);
}

// Clicks Ok inside the button box, as a user would, so the dialog's own accept path runs; a click
// also works on a dialog that was never shown.
void pressOk(const QDialog &dialog)
{
    part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Activating the window and focusing the box makes the key events go to its line edit. Select-all
// plus Backspace first clears the current item text (e.g. "COM1"), so the typed text replaces it
// rather than being appended.
void typeInto(QComboBox *box, const QString &text)
{
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(box->lineEdit(), text);
}

} // namespace

class tst_SettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void form_data();
    void form();
    void listItems();
    void stableNamesLeadToTheirDevice();

    void noFileOkWritesNothing();
    void readsConfig_data();
    void readsConfig();
    void savesChoices_data();
    void savesChoices();
    void ethernetKeepsSerialSection();
    void rejectLeavesFileUnchanged_data();
    void rejectLeavesFileUnchanged();
    void radioExclusivity();

    void storedDevicePathSurvivesOk();
    void typedPortStoredAsTyped_data();
    void typedPortStoredAsTyped();
    void writeFailureIsReported();
    void recordHistoryRoundTrip();

private:
    // Created in init and deleted in cleanup, so each test starts in a fresh working directory
    // where config.ini does not exist yet.
    TempWorkDir *work = nullptr;
};

// The saved-setting traces are silent by default; these tests read them.
void tst_SettingsDialog::initTestCase()
{
    // Several tests expect trace lines such as "communication_mode = Serial" through
    // QTest::ignoreMessage. An expected message that never arrives fails the test, so the category
    // must be switched on.
    QLoggingCategory::setFilterRules(QStringLiteral("solar.settings.debug=true"));
}

void tst_SettingsDialog::init()
{
    // A failed QVERIFY in init fails the test function that follows.
    work = new TempWorkDir;
    QVERIFY(work->isValid());
}

void tst_SettingsDialog::cleanup()
{
    delete work;
    work = nullptr;
}

void tst_SettingsDialog::form_data()
{
    // Each row gives the object name, the parent's object name, the geometry and the text the
    // widget shows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // The object name doubles as the row tag.
    const auto row = [](const char *name, const char *parent, QRect geometry, const QString &text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry << text;
    };
    // 40 pixels wider than first drawn, so a device path, 115200 and the
    // protocol names show whole in Linux's faces.
    row("groupBox", "app_setting_Dialog", {9, 9, 311, 159}, "Communication mode");
    // A bare QFrame matches none of the casts in form, so its expected text is empty; the same
    // holds for buttonBox.
    row("frame", "groupBox", {10, 22, 301, 77}, "");
    row("radioButtonSerise", "frame", {10, 0, 61, 16}, "Serial.");
    row("labelSerise", "frame", {10, 20, 48, 21}, QString::fromUtf8("Port："));
    row("comboBoxSerise", "frame", {44, 20, 100, 20}, "COM1");
    row("labelBaud", "frame", {150, 20, 73, 21}, QString::fromUtf8("Porter rate："));
    // With no config file the lists sit on their first item, here 4800 and, for the address, 0.
    row("comboBoxBaud", "frame", {228, 20, 68, 20}, "4800");
    row("labeladdress", "frame", {8, 52, 85, 21}, QString::fromUtf8("SlaveAddress："));
    row("comboBoxAddress", "frame", {88, 52, 47, 20}, "0");
    row("frame_2", "groupBox", {10, 108, 301, 43}, "");
    row("radioButtonWifi", "frame_2", {10, 0, 81, 16}, "Ethernet.");
    row("labelIP", "frame_2", {5, 20, 69, 21}, QString::fromUtf8("IP Address："));
    row("lineEditIP", "frame_2", {74, 20, 101, 20}, "");
    row("labelPort", "frame_2", {180, 20, 36, 21}, QString::fromUtf8("Port："));
    row("lineEditPort", "frame_2", {214, 20, 51, 20}, "");
    row("groupBox_2", "app_setting_Dialog", {9, 170, 311, 71}, "Communication protocol");
    row("radioButtonDef", "groupBox_2", {12, 22, 63, 16}, "Custom");
    row("radioButtonTCP", "groupBox_2", {11, 44, 96, 16}, "TCP_Modbus");
    row("radioButtonMod", "groupBox_2", {145, 22, 65, 16}, "Modbus");
    row("groupBox_3", "app_setting_Dialog", {10, 252, 305, 53}, "Controller type");
    row("radioButtonPWM", "groupBox_3", {11, 25, 51, 16}, "PWM");
    row("radioButtonMPPT", "groupBox_3", {141, 25, 56, 16}, "MPPT");
    row("buttonBox", "app_setting_Dialog", {160, 310, 156, 23}, "");
}

void tst_SettingsDialog::form()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // Only constructed, never shown: size, geometry and texts come from the form setup alone.
    const app_setting_Dialog dialog(nullptr);
    QCOMPARE(dialog.objectName(), QStringLiteral("app_setting_Dialog"));
    QCOMPARE(dialog.windowTitle(), QString::fromUtf8("设置"));
    QCOMPARE(dialog.size(), QSize(344, 348));

    const QWidget *widget = dialog.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    QString shown;
    // Group boxes report their title, buttons and labels their text, lists their current text and
    // edits their contents. A widget matching none of these keeps an empty string.
    if (auto *box = qobject_cast<const QGroupBox *>(widget))
        shown = box->title();
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *label = qobject_cast<const QLabel *>(widget))
        shown = label->text();
    else if (auto *list = qobject_cast<const QComboBox *>(widget))
        shown = list->currentText();
    else if (auto *line = qobject_cast<const QLineEdit *>(widget))
        shown = line->text();
    QCOMPARE(shown, text);
    // QLabel also derives from QFrame, so the name prefix keeps labels out of the frame shape
    // check.
    if (auto *frame = qobject_cast<const QFrame *>(widget); frame && name.startsWith("frame")) {
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
    }
    // The button box must offer exactly Ok and Cancel, laid out horizontally.
    if (auto *buttons = qobject_cast<const QDialogButtonBox *>(widget)) {
        QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons->orientation(), Qt::Horizontal);
    }
}

void tst_SettingsDialog::listItems()
{
    const app_setting_Dialog dialog(nullptr);
    const auto items = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    const QStringList ports = items(combo(dialog, "comboBoxSerise"));
    QStringList addresses;
    QStringList com;
    // Addresses run from 0 to 40 inclusive, 41 items; the COM names run from COM1 to COM40, 40
    // items.
    for (int i = 0; i <= 40; ++i)
        addresses << QString::number(i);
    for (int i = 1; i <= 40; ++i)
        com << QStringLiteral("COM%1").arg(i);

    QCOMPARE(items(combo(dialog, "comboBoxAddress")), addresses);
    // The baud list includes 43000 and 56000 between the usual rates, in exactly this order.
    QCOMPARE(items(combo(dialog, "comboBoxBaud")),
             QStringList({"4800", "9600", "14400", "19200", "38400", "43000", "56000", "57600", "115200"}));

    // The COM names first and in order, then each port of this system once,
    // under its stable name when it has one.
    QCOMPARE(ports.mid(0, 40), com);
    // Rebuilds the expected tail in serialPortChoices order. It skips a path equal to a COM name
    // and keeps only the first of two equal paths.
    QStringList system;
    for (const SerialPortChoice &choice : serialPortChoices()) {
        if (!com.contains(choice.path) && !system.contains(choice.path))
            system << choice.path;
    }
    QCOMPARE(ports.mid(40), system);
    // The list must be editable so a device path that is not an item can be typed in.
    QVERIFY(combo(dialog, "comboBoxSerise")->isEditable());
}

void tst_SettingsDialog::noFileOkWritesNothing()
{
    app_setting_Dialog dialog(nullptr);
    // With no file, no radio button in any group starts checked.
    QCOMPARE(checkedMode(dialog), QString());
    QCOMPARE(checkedProtocol(dialog), QString());
    QCOMPARE(checkedType(dialog), QString());

    pressOk(dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepting with nothing chosen must not create config.ini at all.
    QVERIFY(!work->configExists());
}

void tst_SettingsDialog::readsConfig_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("shown");   // mode, protocol, type, port, baud, address, ip, ip port

    // Keys are found in sections named Common and serial, whatever the case of the section name.
    QTest::newRow("serial, Common and serial sections")
        << fullFile << QStringList{"Serial", "Modbus", "MPPT", "COM12", "115200", "17", "192.168.4.1", "8899"};
    // Section names in other cases (COMMON, Type, WIFI, Serial) are read the same; only the values
    // are compared exactly.
    QTest::newRow("sections as written elsewhere")
        << QStringLiteral("[COMMON]\ncommunication_mode=Wifi\ncommunication_protocol=TCP Modbus\n"
                          "[Type]\ncontroller_type=PWM\n[WIFI]\nip_address=host.local\nip_port=502\n"
                          "[Serial]\nserial_port=COM40\nserial_baud=9600\nserial_address=40\n")
        << QStringList{"Wifi", "TCP Modbus", "PWM", "COM40", "9600", "40", "host.local", "502"};
    // Only the protocol is set; every other control keeps its default: COM1, 4800, 0 and empty
    // edits.
    QTest::newRow("Define")
        << QStringLiteral("[common]\ncommunication_protocol=Define\n")
        << QStringList{"", "Define", "", "COM1", "4800", "0", "", ""};
    // Values are compared exactly; an unknown one checks nothing and leaves lists at their first item.
    QTest::newRow("values in the wrong case")
        << QStringLiteral("[common]\ncommunication_mode=serial\ncommunication_protocol=modbus\n"
                          "[type]\ncontroller_type=pwm\n[serial]\nserial_baud=1200\nserial_address=41\n")
        << QStringList{"", "", "", "COM1", "4800", "0", "", ""};
}

void tst_SettingsDialog::readsConfig()
{
    QFETCH(QString, file);
    QFETCH(QStringList, shown);
    QVERIFY(work->writeConfig(file));

    // Constructing the dialog is what reads the file.
    const app_setting_Dialog dialog(nullptr);
    const QStringList actual{checkedMode(dialog),
                             checkedProtocol(dialog),
                             checkedType(dialog),
                             combo(dialog, "comboBoxSerise")->currentText(),
                             combo(dialog, "comboBoxBaud")->currentText(),
                             combo(dialog, "comboBoxAddress")->currentText(),
                             edit(dialog, "lineEditIP")->text(),
                             edit(dialog, "lineEditPort")->text()};
    QCOMPARE(actual, shown);
    // Opening the dialog alone must leave the file text exactly as written, comment and note
    // included.
    QCOMPARE(work->readConfig(), file);
}

void tst_SettingsDialog::savesChoices_data()
{
    QTest::addColumn<QStringList>("choices");   // values whose radio buttons are clicked
    QTest::addColumn<QStringList>("written");   // key=value expected in the file
    QTest::addColumn<QStringList>("absent");    // keys that must not be there

    // Serial was chosen, so the serial section takes the list values set in savesChoices, and no
    // Wifi keys are written.
    QTest::newRow("serial, Custom, PWM")
        << QStringList{"Serial", "Define", "PWM"}
        << QStringList{"common/communication_mode=Serial", "common/communication_protocol=Define",
                       "type/controller_type=PWM", "serial/serial_port=COM5", "serial/serial_baud=57600",
                       "serial/serial_address=17"}
        << QStringList{"Wifi/ip_address", "Wifi/ip_port"};
    // Ethernet was chosen, so the typed address and port are saved as typed, comma and space
    // included, and no serial key is written.
    QTest::newRow("ethernet, TCP_Modbus, MPPT")
        << QStringList{"Wifi", "TCP Modbus", "MPPT"}
        << QStringList{"common/communication_mode=Wifi", "common/communication_protocol=TCP Modbus",
                       "type/controller_type=MPPT", "Wifi/ip_address=10.0.0.9, backup", "Wifi/ip_port=50 2"}
        << QStringList{"serial/serial_port", "serial/serial_baud", "serial/serial_address"};
    // With no link chosen, neither link section nor the type key is written.
    QTest::newRow("protocol only")
        << QStringList{"Modbus"} << QStringList{"common/communication_protocol=Modbus"}
        << QStringList{"common/communication_mode", "type/controller_type", "serial/serial_port", "Wifi/ip_port"};
}

void tst_SettingsDialog::savesChoices()
{
    QFETCH(QStringList, choices);
    QFETCH(QStringList, written);
    QFETCH(QStringList, absent);

    // Shown and exposed so the mouse clicks below reach the radio buttons.
    app_setting_Dialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QString &value : choices)
        QTest::mouseClick(radio(dialog, radioFor(value)), Qt::LeftButton);
    combo(dialog, "comboBoxSerise")->setCurrentText(QStringLiteral("COM5"));
    combo(dialog, "comboBoxBaud")->setCurrentText(QStringLiteral("57600"));
    combo(dialog, "comboBoxAddress")->setCurrentText(QStringLiteral("17"));
    // Typed text is stored unvalidated.
    QTest::keyClicks(edit(dialog, "lineEditIP"), QStringLiteral("10.0.0.9, backup"));
    QTest::keyClicks(edit(dialog, "lineEditPort"), QStringLiteral("50 2"));

    // Maps each choice to the key named in its saved-setting trace.
    static const QHash<QString, const char *> keys{
        {"Serial", "communication_mode"}, {"Wifi", "communication_mode"},
        {"Define", "communication_protocol"}, {"TCP Modbus", "communication_protocol"},
        {"Modbus", "communication_protocol"}, {"PWM", "controller_type"}, {"MPPT", "controller_type"}};
    for (const QString &value : choices) {
        // For example, "Define" expects the trace "communication_protocol = Define". Each clicked
        // choice must produce its line before the test ends.
        const QByteArray line = QByteArray(keys.value(value)) + " = " + value.toUtf8();
        QTest::ignoreMessage(QtDebugMsg, line.constData());
    }
    pressOk(dialog);
    // Ok hides the dialog.
    QVERIFY(!dialog.isVisible());

    const ConfigFile file;
    for (const QString &pair : written) {
        const int eq = pair.indexOf(QLatin1Char('='));
        QCOMPARE(file.value(pair.left(eq)), pair.mid(eq + 1));
    }
    const QString text = work->readConfig();
    // Only the part after '/' is searched in the raw text, e.g. "serial_port", so the key is
    // caught under any section name.
    for (const QString &key : absent)
        QVERIFY2(!text.contains(key.section(QLatin1Char('/'), 1)), qPrintable(text));
}

void tst_SettingsDialog::ethernetKeepsSerialSection()
{
    QVERIFY(work->writeConfig(fullFile));
    app_setting_Dialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::mouseClick(radio(dialog, "radioButtonWifi"), Qt::LeftButton);
    edit(dialog, "lineEditIP")->setText(QStringLiteral("10.1.1.1"));
    edit(dialog, "lineEditPort")->setText(QStringLiteral("502"));
    // The baud change belongs to the serial link, which is not the chosen one, so the file must
    // keep 115200.
    combo(dialog, "comboBoxBaud")->setCurrentText(QStringLiteral("4800"));   // not the chosen link
    pressOk(dialog);

    // Only the mode and the two Wifi values change. Every other line, the comment and the note
    // included, must come back byte for byte in place.
    QString expected = fullFile;
    expected.replace(QStringLiteral("communication_mode=Serial"), QStringLiteral("communication_mode=Wifi"))
        .replace(QStringLiteral("ip_address=192.168.4.1\nip_port=8899"), QStringLiteral("ip_address=10.1.1.1\nip_port=502"));
    QCOMPARE(work->readConfig(), expected);
}

void tst_SettingsDialog::rejectLeavesFileUnchanged_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("Cancel") << false;
    QTest::newRow("window closed") << true;
}

void tst_SettingsDialog::rejectLeavesFileUnchanged()
{
    QFETCH(bool, closeWindow);
    QVERIFY(work->writeConfig(fullFile));
    // Raw bytes, so even a rewrite with identical values would be detected.
    const QByteArray before = fileBytes(work->configPath());

    app_setting_Dialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char *name : {"radioButtonWifi", "radioButtonDef", "radioButtonPWM"})
        QTest::mouseClick(radio(dialog, name), Qt::LeftButton);
    edit(dialog, "lineEditIP")->setText(QStringLiteral("10.9.9.9"));
    combo(dialog, "comboBoxSerise")->setCurrentText(QStringLiteral("COM2"));

    // Closing a dialog through its close event rejects it, the same outcome as Cancel.
    if (closeWindow)
        QVERIFY(dialog.close());
    else
        part<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(fileBytes(work->configPath()) == before);
}

void tst_SettingsDialog::radioExclusivity()
{
    app_setting_Dialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Real mouse clicks, so the dialog's click slots run as they would for a user.
    const auto click = [&](const char *name) { QTest::mouseClick(radio(dialog, name), Qt::LeftButton); };

    // The link buttons live in two frames and are linked by the click slots.
    click("radioButtonSerise");
    QCOMPARE(checkedMode(dialog), QStringLiteral("Serial"));
    click("radioButtonWifi");
    QCOMPARE(checkedMode(dialog), QStringLiteral("Wifi"));
    click("radioButtonSerise");
    QCOMPARE(checkedMode(dialog), QStringLiteral("Serial"));
    click("radioButtonSerise");   // a second click does not leave both unchecked
    QCOMPARE(checkedMode(dialog), QStringLiteral("Serial"));
    click("radioButtonWifi");
    click("radioButtonWifi");
    QCOMPARE(checkedMode(dialog), QStringLiteral("Wifi"));

    // Each protocol click leaves exactly that button on. Returning to Define shows an earlier
    // choice can be taken back.
    for (const QString &value : {"Define", "TCP Modbus", "Modbus", "Define"}) {
        click(radioFor(value));
        QCOMPARE(checkedProtocol(dialog), value);
    }
    // The repeated PWM click shows a second click on a checked button keeps it checked.
    for (const QString &value : {"MPPT", "PWM", "PWM", "MPPT"}) {
        click(radioFor(value));
        QCOMPARE(checkedType(dialog), value);
    }
    // Choices in the protocol and type groups leave the link choice alone.
    QCOMPARE(checkedMode(dialog), QStringLiteral("Wifi"));
}

void tst_SettingsDialog::storedDevicePathSurvivesOk()
{
    const QString file = QStringLiteral("[common]\ncommunication_mode=Serial\n"
                                        "[serial]\nserial_port=/dev/pts/3\nserial_baud=9600\nserial_address=1\n");
    QVERIFY(work->writeConfig(file));

    app_setting_Dialog dialog(nullptr);
    // A stored path that is not a list item is still shown as the current text.
    QCOMPARE(combo(dialog, "comboBoxSerise")->currentText(), QStringLiteral("/dev/pts/3"));
    QTest::ignoreMessage(QtDebugMsg, "communication_mode = Serial");
    pressOk(dialog);
    // Saving writes the same keys and values back in the same order, so the text is unchanged.
    QCOMPARE(work->readConfig(), file);
}

void tst_SettingsDialog::typedPortStoredAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("pty") << QStringLiteral("/dev/pts/12");
    // "COM" is a prefix of every COM item and must be stored as typed, not completed to one of
    // them.
    QTest::newRow("prefix of items is not completed") << QStringLiteral("COM");
    QTest::newRow("an item") << QStringLiteral("COM4");
}

void tst_SettingsDialog::typedPortStoredAsTyped()
{
    QFETCH(QString, typed);
    app_setting_Dialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Choosing Serial makes the save include the serial section, where the port goes.
    QTest::mouseClick(radio(dialog, "radioButtonSerise"), Qt::LeftButton);
    typeInto(combo(dialog, "comboBoxSerise"), typed);

    QTest::ignoreMessage(QtDebugMsg, "communication_mode = Serial");
    pressOk(dialog);
    QCOMPARE(ConfigFile().value(QStringLiteral("Serial/serial_port")), typed);

    // A fresh dialog reads the stored text back into the list, even when it is not an item.
    const app_setting_Dialog reopened(nullptr);
    QCOMPARE(combo(reopened, "comboBoxSerise")->currentText(), typed);
}

void tst_SettingsDialog::writeFailureIsReported()
{
    // A directory where the file should be: nothing can be written there.
    QVERIFY(QDir().mkdir(QStringLiteral("config.ini")));
    app_setting_Dialog dialog(nullptr);
    radio(dialog, "radioButtonSerise")->click();

    QString warning;
    bool dialogHidden = false;
    // The warning box is found by a timer whose callbacks keep running inside the box's event
    // loop. The timer records the box's text and whether the dialog was already hidden, then
    // closes the box.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        warning = box->text();
        // The result is true when the dialog hid before the warning appeared.
        dialogHidden = !dialog.isVisible();
        box->close();
    });
    poll.start(10);
    QTest::ignoreMessage(QtDebugMsg, "communication_mode = Serial");
    // The failed write must also be logged as a warning starting with "config.ini not saved:".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^config.ini not saved:"));
    dialog.show();
    pressOk(dialog);

    QVERIFY2(warning.contains(QStringLiteral("config.ini")), qPrintable(warning));
    QVERIFY(dialogHidden);
    // The directory is still in place, so nothing replaced it.
    QVERIFY(QFileInfo(work->configPath()).isDir());
}

// "Record history" is [record] enabled: off and absent by default, written
// only when changed, read back as checked, unrelated keys kept.
void tst_SettingsDialog::recordHistoryRoundTrip()
{
    {
        app_setting_Dialog dialog(nullptr);
        auto *box = part<QCheckBox>(dialog, "checkBoxRecord");
        // This check is reached only with a box; part has already aborted the run otherwise.
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Record history"));
        QVERIFY(!box->isChecked());
        // Choosing a type gives Ok something to save while the box stays untouched.
        QTest::mouseClick(radio(dialog, "radioButtonMPPT"), Qt::LeftButton);
        pressOk(dialog);
        // With the box never changed, no record section or key may appear in any case.
        QVERIFY(!work->readConfig().contains(QLatin1String("record"), Qt::CaseInsensitive));
    }
    // Adds a [Record] section with an unrelated key, which later saves must keep.
    QVERIFY(work->writeConfig(work->readConfig() + QStringLiteral("[Record]\ndatabase=/tmp/h.sqlite\n")));
    {
        app_setting_Dialog dialog(nullptr);
        part<QCheckBox>(dialog, "checkBoxRecord")->setChecked(true);
        pressOk(dialog);
    }
    // The enabled key is appended inside the existing [Record] section after database, and the
    // section name keeps its case.
    QCOMPARE(work->readConfig(), QStringLiteral("[type]\ncontroller_type=MPPT\n[Record]\n"
                                                "database=/tmp/h.sqlite\nenabled=true\n"));
    {
        app_setting_Dialog dialog(nullptr);
        auto *box = part<QCheckBox>(dialog, "checkBoxRecord");
        QVERIFY(box->isChecked());
        box->setChecked(false);
        pressOk(dialog);
    }
    // Unchecking writes enabled=false rather than removing the key.
    QVERIFY(work->readConfig().endsWith(QLatin1String("enabled=false\n")));
    app_setting_Dialog dialog(nullptr);
    // A stored false reads back as unchecked.
    QVERIFY(!part<QCheckBox>(dialog, "checkBoxRecord")->isChecked());
}

// udev's /dev/serial/by-id, as a directory of the test's own: each name that
// leads to a device is offered with the device it names now, sorted; one
// left behind by an unplugged adapter is not.
void tst_SettingsDialog::stableNamesLeadToTheirDevice()
{
    // The temporary directory plays the role of /dev/serial/by-id, so the test needs no real
    // adapter.
    QTemporaryDir byId;
    PtyPair first, second;
    const QString a = byId.filePath(QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    const QString b = byId.filePath(QStringLiteral("usb-1a86_USB_Serial-if00-port0"));   // no serial number
    QVERIFY(QFile::link(first.slavePath(), a));
    QVERIFY(QFile::link(second.slavePath(), b));
    // A dangling link: its target "gone" does not exist, as after an unplugged adapter.
    QVERIFY(QFile::link(byId.filePath(QStringLiteral("gone")), byId.filePath(QStringLiteral("usb-gone-if00"))));

    const QVector<SerialPortChoice> choices = serialPortChoices(byId.path());
    // The system's own ports may follow, so only the first two entries are pinned.
    QVERIFY(choices.size() >= 2);
    // Sorted by path: "usb-1a86..." comes before "usb-FTDI..." because '1' sorts before 'F'.
    QCOMPARE(choices.at(0).path, b);
    // The device field is the link's current target, the pty slave path.
    QCOMPARE(choices.at(0).device, second.slavePath());
    QCOMPARE(choices.at(1).path, a);
    QCOMPARE(choices.at(1).device, first.slavePath());
    // No entry comes from the dangling link, and every entry names a device.
    for (const SerialPortChoice &c : choices)
        QVERIFY2(!c.path.contains(QLatin1String("gone")) && !c.device.isEmpty(), qPrintable(c.path));
}

QTEST_MAIN(tst_SettingsDialog)
#include "tst_settings_dialog.moc"
