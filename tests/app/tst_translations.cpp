// Both catalogues load from the program's resources, every text the operator
// sees in the window, its tabs, the settings dialog, the menu bar, the export
// dialog and the status bar comes out of the chosen catalogue, and translated code texts
// still map back to their codes.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "app_language.h"
#include "app_setting_dialog.h"
#include "code_tables.h"
#include "history_export.h"
#include "history_recording.h"
#include "operator_feedback.h"
#include "window_fixture.h"

namespace {

// One text found on screen or in a source, with the place it came from; "where" only labels
// failures in the messages.
struct Shown
{
    // For widget texts the object name of the widget or action that shows it, for literals the
    // folder and file name, e.g. "src/store/x.cpp".
    QString where;
    QString text;
};

// Every text a widget tree shows or shows on hover.
QList<Shown> textsOf(QWidget *root)
{
    QList<Shown> out;
    // Texts that are empty or only whitespace are dropped, so widgets without a tooltip or caption
    // add nothing.
    auto add = [&](QObject *o, const QString &text) {
        if (!text.trimmed().isEmpty())
            out.append({o->objectName(), text});
    };
    add(root, root->windowTitle());
    // findChildren searches recursively, so nested pages, tabs and group boxes are all covered.
    for (QWidget *w : root->findChildren<QWidget *>()) {
        add(w, w->toolTip());
        // Besides the tooltip, each widget gives one kind of text, taken from the first of these
        // casts that succeeds.
        if (auto *label = qobject_cast<QLabel *>(w))
            add(w, label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, button->text());
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            add(w, box->title());
        else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // Each tab gives its caption and its tooltip, both filed under the tab widget's name.
            for (int i = 0; i < tabs->count(); ++i) {
                add(w, tabs->tabText(i));
                add(w, tabs->tabToolTip(i));
            }
        } else if (auto *list = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < list->count(); ++i)
                add(w, list->itemText(i));
        }
    }
    // Actions (menu entries) give only their text; their tooltips are not collected.
    for (QAction *action : root->findChildren<QAction *>())
        add(action, action->text());
    return out;
}

bool hasHan(const QString &text)
{
    // One character from the CJK Unified Ideographs block is enough to count the text as Chinese.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")));
}

// Source -> translation of a catalogue, from its .ts file.
QHash<QString, QString> catalogue(const QString &language)
{
    QHash<QString, QString> out;
    // The .ts file is read from the source tree, not the resources; "zh_CN" reads
    // translations/solar_zh_CN.ts.
    QFile file(QStringLiteral(SOLAR_SOURCE_DIR "/translations/solar_%1.ts").arg(language));
    // A missing file gives an empty hash, which the size check in cataloguesLoadFromTheResources
    // then fails.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    // Holds the latest <source>; the following <translation> is paired with it, which relies on
    // each message listing its source first.
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation"))   // plural forms run together
            out.insert(source, xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    return out;
}

// Source texts of a catalogue that carry a finished, non-empty translation
// (plural forms included).
QSet<QString> finishedSources(const QString &language)
{
    QSet<QString> out;
    QFile file(QStringLiteral(SOLAR_SOURCE_DIR "/translations/solar_%1.ts").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Any "type" attribute at all, whatever its value, marks the translation as not
            // finished.
            const bool unfinished = !xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // A source repeated in several contexts counts once any one of its translations is
            // finished and non-empty.
            if (!unfinished && !text.trimmed().isEmpty())
                out.insert(source);
        }
    }
    return out;
}

// The source folders the catalogue update scans, as its target lists them.
QStringList scannedFolders()
{
    // The CMake file is scanned as plain text, not evaluated; an unreadable file gives an empty
    // list.
    QFile file(QStringLiteral(SOLAR_SOURCE_DIR "/translations/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList out;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("\\$\\{PROJECT_SOURCE_DIR\\}/(src/\\w+)")).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// Every literal a source hands to tr() or marks for translation, with its file.
QList<Shown> trLiterals(const QString &folder)
{
    // One double-quoted C string literal, including escaped characters such as \" inside it.
    static const QString literal = QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"");
    // Matches tr, QT_TR_NOOP, or QT_TRANSLATE_NOOP and translate after their context argument,
    // then an optional parenthesis and one or more adjacent literals, captured together as group
    // 1.
    static const QRegularExpression call(
        QStringLiteral("(?:\\btr|QT_TR_NOOP|QT_TRANSLATE_NOOP\\s*\\(\\s*\"[^\"]*\"\\s*,"
                       "|translate\\s*\\(\\s*\"[^\"]*\"\\s*,)\\s*\\(?\\s*((?:%1\\s*)+)").arg(literal));
    static const QRegularExpression piece(literal);
    QList<Shown> out;
    const QDir dir(QStringLiteral(SOLAR_SOURCE_DIR "/") + folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        QRegularExpressionMatchIterator calls = call.globalMatch(code);
        while (calls.hasNext()) {
            QString text;
            // Adjacent literals are joined without their quotes, as the compiler joins them: "Line
            // " "two" becomes "Line two".
            QRegularExpressionMatchIterator pieces = piece.globalMatch(calls.next().captured(1));
            while (pieces.hasNext()) {
                const QString p = pieces.next().captured(0);
                text += p.mid(1, p.size() - 2);
            }
            // Unescaping makes the text equal the decoded form in which the .ts file stores its
            // sources; escapes other than these three stay as written.
            text.replace(QLatin1String("\\n"), QLatin1String("\n")).replace(QLatin1String("\\\""), QLatin1String("\""));
            text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            out.append({folder + QLatin1Char('/') + name, text});
        }
    }
    return out;
}

// Shown by the program itself, not words: addresses, lamps' captions, device paths.
bool isNotWords(const QString &text)
{
    // Matches the whole text: serial numbers, TX:/RX: captions, port and device names, Ctrl+digit
    // shortcuts, or any text with no Latin letter and no Han character, such as numbers and
    // punctuation.
    static const QRegularExpression data(QStringLiteral("^(SN:\\d+|TX:|RX:|COM\\d+|tty\\w+|/dev/\\S+|Ctrl\\+\\d|[^A-Za-z\\x{4e00}-\\x{9fff}]*)$"));
    return data.match(text).hasMatch();
}

} // namespace

// Tests that the catalogues load, that the language is chosen from the config file and the system
// locale, and that shown and source texts are all translated.
class tst_translations : public QObject
{
    Q_OBJECT

private slots:
    // installLanguage changes the language for the whole application, so English is restored after
    // the last test.
    void cleanupTestCase() { installLanguage(QStringLiteral("en")); }

    // The two languages shipped, reused as data by two more tests.
    void cataloguesLoadFromTheResources_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    }

    void cataloguesLoadFromTheResources()
    {
        QFETCH(QString, language);
        installLanguage(language);   // registers the resources
        QTranslator translator;
        // A separate translator loads the compiled catalogue straight from the resources, to prove
        // the file is there and not empty.
        QVERIFY(translator.load(QStringLiteral(":/translations/solar_%1.qm").arg(language)));
        QVERIFY(!translator.isEmpty());
        QCOMPARE(catalogueOf(language), QStringLiteral(":/translations/solar_%1.qm").arg(language));
        const QHash<QString, QString> texts = catalogue(language);
        // The floor of 300 entries catches a truncated or wrong .ts file; then any empty
        // translation fails, naming its source text.
        QVERIFY(texts.size() > 300);
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            QVERIFY2(!it.value().isEmpty(), qPrintable(QStringLiteral("untranslated: ") + it.key()));
    }

    void languageIsChosen_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("chosen");
        // A configured language that is missing or unknown ("klingon") falls back to the system
        // locale, where zh_TW still picks zh_CN and other locales pick en; a known configured
        // value overrides the locale.
        QTest::newRow("Chinese system") << QString() << "zh_CN" << "zh_CN";
        QTest::newRow("Taiwanese system") << QString() << "zh_TW" << "zh_CN";
        QTest::newRow("German system") << QString() << "de_DE" << "en";
        QTest::newRow("C locale") << QString() << "C" << "en";
        QTest::newRow("file says en") << "en" << "zh_CN" << "en";
        QTest::newRow("file says zh_CN") << "zh_CN" << "en_US" << "zh_CN";
        QTest::newRow("file says nonsense") << "klingon" << "zh_CN" << "zh_CN";
    }

    void languageIsChosen()
    {
        QFETCH(QString, configured);
        QFETCH(QString, system);
        QFETCH(QString, chosen);
        QCOMPARE(languageFor(configured, QLocale(system)), chosen);
    }

    // Without an argument, installLanguage reads the config file in the working folder; both
    // "[Common]" and "[common]" sections are accepted.
    void configFileNamesTheLanguage()
    {
        TempWorkDir dir;
        QVERIFY(dir.writeConfig(QStringLiteral("[Common]\nlanguage=zh_CN\n")));
        QCOMPARE(installLanguage(), QStringLiteral("zh_CN"));
        QVERIFY(dir.writeConfig(QStringLiteral("[common]\nlanguage=en\n")));
        QCOMPARE(installLanguage(), QStringLiteral("en"));
    }

    void everyVisibleTextIsTranslated_data() { cataloguesLoadFromTheResources_data(); }

    void everyVisibleTextIsTranslated()
    {
        QFETCH(QString, language);
        QCOMPARE(installLanguage(language), language);
        const QHash<QString, QString> texts = catalogue(language);
        // For zh_CN, a shown text without Han characters is accepted only if it is itself some
        // catalogue translation, e.g. a product name kept as it is.
        QSet<QString> translations;
        for (const QString &t : texts)
            translations.insert(t);

        WindowFixture f;
        MainWindow &w = f.w();
        // Recording on adds "Export CSV"; the status bar as it reads after a
        // failed Connect as well.
        QVERIFY(f.dir.writeConfig(QStringLiteral("[record]\nenabled=true\ndatabase=history.sqlite\n")));
        // The record setting is read again after the window is built, which adds the history
        // entries to the window.
        w.history->applyConfig();
        pressConnect(w);
        QList<Shown> shown = textsOf(&w);
        HistoryExport *exporter = w.history->exporter();
        QVERIFY(w.menuBar()->actions().contains(exporter->action()));
        // The export dialog is modal; inspectModalDialog runs the exporter and collects the
        // dialog's texts while the dialog is open.
        QVERIFY(inspectModalDialog([&] { exporter->run(); },
                                   [&](QDialog *dialog) { shown += textsOf(dialog); }));
        {
            // The settings dialog is built on its own, without a parent, and destroyed at the end
            // of the block.
            app_setting_Dialog dialog(nullptr);
            shown += textsOf(&dialog);
        }
        shown.append({QStringLiteral("About"), OperatorFeedback::aboutText()});

        QStringList wrong;
        for (const Shown &s : shown) {
            if (isNotWords(s.text))
                continue;
            const bool english = language == QLatin1String("en");
            // A source text whose catalogue says otherwise was not translated.
            const auto known = texts.constFind(s.text);
            // A shown text that is itself a source key with a different translation means the
            // catalogue was not applied; in English, sources translated to themselves never trip
            // this.
            const bool untranslated = known != texts.cend() && known.value() != s.text;
            const bool wrongScript = english ? hasHan(s.text) : !hasHan(s.text) && !translations.contains(s.text);
            if (untranslated || wrongScript)
                wrong << s.where + QStringLiteral(": ") + s.text;
        }
        // All failures are reported together, one "where: text" per line.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // Guards against an empty pass when no texts were collected at all.
        QVERIFY(!shown.isEmpty());
    }

    // What the publisher and the store say reaches the window too: every
    // literal of every scanned folder is in both catalogues, translated.
    void everySourceTextIsInBothCatalogues()
    {
        const QStringList folders = scannedFolders();
        QVERIFY(folders.contains(QStringLiteral("src/publish")));
        QVERIFY(folders.contains(QStringLiteral("src/store")));
        // Both sets hold only finished, non-empty translations, so an unfinished entry counts as
        // missing.
        const QSet<QString> english = finishedSources(QStringLiteral("en"));
        const QSet<QString> chinese = finishedSources(QStringLiteral("zh_CN"));
        QStringList missing;
        int seen = 0;
        for (const QString &folder : folders) {
            for (const Shown &s : trLiterals(folder)) {
                ++seen;
                if (!english.contains(s.text))
                    missing << QStringLiteral("en ") + s.where + QStringLiteral(": ") + s.text;
                if (!chinese.contains(s.text))
                    missing << QStringLiteral("zh_CN ") + s.where + QStringLiteral(": ") + s.text;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
        // A floor on the number of literals, so a scan that matches nothing fails instead of
        // passing empty.
        QVERIFY(seen > 200);
    }

    // Shown code texts are compared back by text: each must read the same in
    // the window's and the engine's translation, and every list item but the
    // first ("Unknow") must still find its code.
    void codeTextsStillMapToCodes_data() { cataloguesLoadFromTheResources_data(); }

    void codeTextsStillMapToCodes()
    {
        QFETCH(QString, language);
        installLanguage(language);
        WindowFixture f;
        // Each combo box, by object name, paired with the code table its items come from.
        const struct {
            const char *list;
            const CodeTable *table;
        } lists[] = {
            {"comboBox_2", &CodeTables::systemVoltage},
            {"comboBox_3", &CodeTables::batteryTypeDefine},
            {"comboBox_4", &CodeTables::baudRate},
            {"comboBox", &CodeTables::loadModeModbus},
        };
        for (const auto &l : lists) {
            auto *box = formWidget<QComboBox>(f.w(), l.list);
            // codeOf returns -1 for the first item of each list.
            QCOMPARE(l.table->codeOf(box->itemText(0), "MainWindow"), -1);
            for (int i = 1; i < box->count(); ++i) {
                const int code = l.table->codeOf(box->itemText(i), "MainWindow");
                QVERIFY2(code >= 0, qPrintable(box->itemText(i)));
                // What the decoder shows for that code selects this very item.
                QCOMPARE(QCoreApplication::translate("com_protocol_solar", l.table->textOf(code)),
                         box->itemText(i));
            }
        }
    }
};

// QTEST_MAIN builds the application object before the slots run, which the widget tests need.
QTEST_MAIN(tst_translations)
#include "tst_translations.moc"
