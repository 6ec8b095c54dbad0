/*
 * Renders the site page and the device page as complete HTML strings from one SiteView snapshot. A
 * Page helper appends escaped text, translated words and JSON to a single output string. Each page
 * writes head(), then its body, then tail(), which embeds a JSON block for the page script:
 * translated state words, lamp captions, decimals, captions and code-table texts, followed by the
 * script tags. Every element the script updates carries a data-key, data-state, data-lamps,
 * data-energy or data-lamp attribute. Its first content is the value in the snapshot, or a dash
 * when none is known.
 */
#include "web_pages.h"

#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <functional>

#include "code_tables.h"

namespace {

// The live values under the window's captions, in its order.
const char *const valueCaptions[LiveValueCount] = {
    QT_TRANSLATE_NOOP("WebPage", "PV voltage"),
    QT_TRANSLATE_NOOP("WebPage", "PV current"),
    QT_TRANSLATE_NOOP("WebPage", "PV power"),
    QT_TRANSLATE_NOOP("WebPage", "Battery voltage"),
    QT_TRANSLATE_NOOP("WebPage", "Battery current"),
    QT_TRANSLATE_NOOP("WebPage", "Battery temperature"),
    QT_TRANSLATE_NOOP("WebPage", "Battery capacity"),
    QT_TRANSLATE_NOOP("WebPage", "Load voltage"),
    QT_TRANSLATE_NOOP("WebPage", "Load current"),
    QT_TRANSLATE_NOOP("WebPage", "Load power"),
    QT_TRANSLATE_NOOP("WebPage", "Internal temperature"),
    QT_TRANSLATE_NOOP("WebPage", "Generated charge total"),
    QT_TRANSLATE_NOOP("WebPage", "Consumed charge total"),
    QT_TRANSLATE_NOOP("WebPage", "Generated energy total"),
    QT_TRANSLATE_NOOP("WebPage", "Consumed energy total"),
};

// Holds the output and the language choice for one render; texts is borrowed by reference and must
// outlive the Page.
struct Page
{
    const WebTexts &texts;
    bool zh;
    std::string out;

    // Looks source up through texts.page in the chosen language.
    QString t(const char *source) const { return texts.page(zh, source); }

    void raw(const char *text) { out += text; }
    void raw(const std::string &text) { out += text; }
    // Text in an element or an attribute, escaped.
    void text(const QString &value)
    {
        // Escapes the five characters that are special in HTML, so the result holds both as
        // element text and inside a single- or double-quoted attribute; every other character goes
        // out as its UTF-8 bytes.
        for (const QChar c : value) {
            switch (c.unicode()) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += QString(c).toUtf8().toStdString();
            }
        }
    }
    void word(const char *source) { text(t(source)); }
    // A stage or PV state as the controller's code table names it.
    QString code(const QString &source) const
    {
        // Looks the text up in the com_protocol_solar context, the same one the code tables are
        // translated in.
        return texts.text(zh, "com_protocol_solar", source.toUtf8().constData());
    }

    // data-page and data-address on body tell the script which page it is on; the site page passes
    // address 0.
    void head(const QString &title, const char *kind, int address)
    {
        raw("<!doctype html>\n<html lang=\"");
        raw(zh ? "zh-CN" : "en");
        raw("\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
            "<meta name=\"color-scheme\" content=\"light dark\"><title>");
        text(title);
        raw("</title><link rel=\"stylesheet\" href=\"/static/page.css\"></head>\n<body data-page=\"");
        raw(kind);
        raw("\" data-address=\"");
        // The address is a number, so it can be written without escaping.
        raw(std::to_string(address));
        raw("\">\n");
    }

    // The words the script needs for what it changes: states, lamps, units.
    void words()
    {
        // Every text value goes through json(), so no translated word can close the script
        // element.
        raw("<script id=\"words\" type=\"application/json\">{\"answering\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "answering")));
        raw(",\"offline\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "offline")));
        raw(",\"none\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "none")));
        raw(",\"generated\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "generated")));
        raw(",\"consumed\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "consumed")));
        raw(",\"lamps\":{");
        // The lamp keys are written without escaping, so the table's keys must not contain
        // characters that JSON would need escaped.
        for (int i = 0; i < StatusBits::Count; ++i) {
            const StatusBit &bit = StatusBits::table[i];
            if (i)
                raw(",");
            raw(std::string("\"") + bit.key + "\":");
            json(texts.text(zh, "MainWindow", bit.caption));
        }
        raw("},\"decimals\":{");
        for (int v = 0; v < LiveValueCount; ++v) {
            if (v)
                raw(",");
            // Maps each live value key to its decimals: a field with 2 decimals becomes "key":2.
            raw(std::string("\"") + liveFields[v].key + "\":" + std::to_string(liveFields[v].decimals));
        }
        raw("},\"captions\":{");
        for (int v = 0; v < LiveValueCount; ++v) {
            if (v)
                raw(",");
            raw(std::string("\"") + liveFields[v].key + "\":");
            // Each caption carries its unit: caption C with unit U becomes "C (U)".
            json(t(valueCaptions[v]) + QStringLiteral(" (") + QString::fromUtf8(liveFields[v].unit)
                 + QLatin1Char(')'));
        }
        raw("},\"codes\":{");
        // Keys are the untranslated code texts and values their translation, so the script can
        // translate stage and PV state texts that arrive in events. first keeps the commas right
        // across the three tables.
        bool first = true;
        for (const CodeTable *table : {&CodeTables::chargeStageDefine, &CodeTables::chargeStageModbus,
                                       &CodeTables::pvState}) {
            for (int i = 0; i < table->count; ++i) {
                if (!first)
                    raw(",");
                first = false;
                json(QString::fromUtf8(table->entries[i].text));
                raw(":");
                json(code(QString::fromUtf8(table->entries[i].text)));
            }
        }
        raw("},\"days\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "Energy by day (kWh)")));
        raw(",\"months\":");
        json(t(QT_TRANSLATE_NOOP("WebPage", "Energy by month (kWh)")));
        raw("}</script>\n");
    }
    // A string inside the JSON block: no "</" can end the script early.
    void json(const QString &value)
    {
        // appendJsonString handles quotes and escapes; this pass then turns every "</" into "<\/",
        // which JSON reads as the same string. Example: a text a</script> is written as
        // a<\/script>.
        std::string s;
        appendJsonString(s, value);
        size_t at = 0;
        while ((at = s.find("</", at)) != std::string::npos)
            s.replace(at, 2, "<\\/");
        out += s;
    }

    void tail()
    {
        words();
        raw("<script src=\"/static/chart.js\"></script><script src=\"/static/page.js\"></script>\n</body></html>\n");
    }

    // A value as the logger's line writes it.
    void value(const DeviceView &d, LiveValue v)
    {
        // The span carries the field's key so the script can replace its text with later readings.
        raw(std::string("<span data-key=\"") + liveFields[v].key + "\">");
        if (d.haveSample) {
            QByteArray number;
            // The number is formatted from the sample's counts with the field's decimals; without
            // a sample the span holds a dash.
            appendFixedPoint(number, d.sample.counts[v], liveFields[v].decimals);
            raw(number.toStdString());
        } else {
            raw("–");
        }
        raw("</span>");
    }
    void stateOf(const DeviceView &d)
    {
        // The same boolean picks the CSS class and the state word, so the class name always
        // matches the shown word.
        raw(std::string("<span class=\"state ") + (d.answering ? "answering" : "offline") + "\" data-state>");
        word(d.answering ? "answering" : "offline");
        raw("</span>");
    }
    void lampsOf(const DeviceView &d)
    {
        raw("<span data-lamps>");
        QStringList lit;
        // Lamps are the status-word bits set in the latest sample, captioned in table order; with
        // no sample or no bit set, the span reads the translated none.
        if (d.haveSample)
            for (const StatusBit &bit : StatusBits::table)
                if (d.sample.statusWord & bit.mask)
                    lit << texts.text(zh, "MainWindow", bit.caption);
        text(lit.isEmpty() ? t(QT_TRANSLATE_NOOP("WebPage", "none")) : lit.join(QStringLiteral(", ")));
        raw("</span>");
    }
    void energyOf(const DeviceView &d)
    {
        raw("<span data-energy>");
        if (d.haveEnergy) {
            char kwh[64];
            // Wh are shown as kWh with three decimals: 2500 Wh becomes 2.500 kWh.
            std::snprintf(kwh, sizeof kwh, "%.3f", d.generatedTodayWh / 1000.0);
            raw(kwh);
            raw(" kWh ");
            word(QT_TRANSLATE_NOOP("WebPage", "generated"));
            std::snprintf(kwh, sizeof kwh, "%.3f", d.consumedTodayWh / 1000.0);
            raw(", ");
            raw(kwh);
            raw(" kWh ");
            word(QT_TRANSLATE_NOOP("WebPage", "consumed"));
        } else {
            raw("–");
        }
        raw("</span>");
    }
    // Writes one dt/dd pair: the translated caption, then whatever content appends directly to
    // out.
    void row(const char *caption, const std::function<void()> &content)
    {
        raw("<dt>");
        word(caption);
        raw("</dt><dd>");
        content();
        raw("</dd>");
    }
};

// Example, in English: address 3 whose identity has model text M gives "Address 3 · M"; with no
// identity or an empty model it gives "Address 3".
QString deviceTitle(const Page &p, const DeviceView &d)
{
    QString title = p.t(QT_TRANSLATE_NOOP("WebPage", "Address %1")).arg(d.address);
    if (d.haveIdentity && !d.identity.model.isEmpty())
        title += QStringLiteral(" · ") + d.identity.model;
    return title;
}

} // namespace

std::string sitePage(const SiteView &site, const WebTexts &texts, bool chinese)
{
    Page p{texts, chinese, {}};
    // Reserves about 4 KiB plus 2 KiB per card so the string rarely grows; the sizes are only a
    // hint.
    p.out.reserve(4096 + site.devices.size() * 2048);
    p.head(p.t(QT_TRANSLATE_NOOP("WebPage", "Solar site")), "site", 0);
    p.raw("<header><h1>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Solar site"));
    p.raw("</h1><span id=\"live\" class=\"live\"></span></header>\n<main class=\"cards\">\n");
    // An empty site still renders the header and the tail, with a one-line note where the cards
    // would be.
    if (site.devices.empty()) {
        p.raw("<p>");
        p.word(QT_TRANSLATE_NOOP("WebPage", "No device yet."));
        p.raw("</p>");
    }
    for (const DeviceView &d : site.devices) {
        // Each card links to its device page and carries data-address, so the script updates the
        // right card.
        p.raw("<a class=\"card\" href=\"/device/" + std::to_string(d.address) + "\" data-address=\""
              + std::to_string(d.address) + "\"><h2>");
        p.text(deviceTitle(p, d));
        p.raw("</h2>");
        p.stateOf(d);
        p.raw("<dl>");
        p.row(QT_TRANSLATE_NOOP("WebPage", "PV power"), [&] { p.value(d, PvPower); p.raw(" W"); });
        p.row(QT_TRANSLATE_NOOP("WebPage", "Battery"), [&] {
            p.value(d, BatteryVoltage);
            p.raw(" V · ");
            p.value(d, BatteryCapacity);
            p.raw(" %");
        });
        p.row(QT_TRANSLATE_NOOP("WebPage", "Load power"), [&] { p.value(d, LoadPower); p.raw(" W"); });
        p.row(QT_TRANSLATE_NOOP("WebPage", "Charging stage"), [&] {
            p.raw("<span data-key=\"chargeStageText\">");
            // The stage text is shown translated through the code table; the script translates
            // later texts with the codes map from the words block.
            p.text(d.haveSample ? p.code(d.sample.chargeStageText) : QStringLiteral("–"));
            p.raw("</span>");
        });
        p.row(QT_TRANSLATE_NOOP("WebPage", "Lamps"), [&] { p.lampsOf(d); });
        p.row(QT_TRANSLATE_NOOP("WebPage", "Energy today"), [&] { p.energyOf(d); });
        p.raw("</dl></a>\n");
    }
    p.raw("</main>\n");
    p.tail();
    return p.out;
}

std::string devicePage(const SiteView &site, const DeviceView &d, const WebTexts &texts, bool chinese)
{
    Page p{texts, chinese, {}};
    p.out.reserve(16384);
    p.head(deviceTitle(p, d), "device", d.address);
    p.raw("<header><a href=\"/\" class=\"back\">");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Site"));
    p.raw("</a><h1>");
    p.text(deviceTitle(p, d));
    p.raw("</h1>");
    p.stateOf(d);
    p.raw("<span id=\"live\" class=\"live\"></span></header>\n<main class=\"device\">\n");

    p.raw("<section><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Basic information"));
    p.raw("</h2><dl class=\"values\">");
    // Lists every live value in LiveValue order, each with its caption, value span and unit.
    for (int v = 0; v < LiveValueCount; ++v) {
        p.raw("<dt>");
        p.word(valueCaptions[v]);
        p.raw("</dt><dd>");
        p.value(d, LiveValue(v));
        p.raw(" ");
        p.text(QString::fromUtf8(liveFields[v].unit));
        p.raw("</dd>");
    }
    p.row(QT_TRANSLATE_NOOP("WebPage", "Charging stage"), [&] {
        p.raw("<span data-key=\"chargeStageText\">");
        p.text(d.haveSample ? p.code(d.sample.chargeStageText) : QStringLiteral("–"));
        p.raw("</span>");
    });
    p.row(QT_TRANSLATE_NOOP("WebPage", "PV state"), [&] {
        p.raw("<span data-key=\"pvStateText\">");
        p.text(d.haveSample ? p.code(d.sample.pvStateText) : QStringLiteral("–"));
        p.raw("</span>");
    });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Energy today"), [&] { p.energyOf(d); });
    p.raw("</dl></section>\n");

    p.raw("<section><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Lamps"));
    p.raw("</h2><ul class=\"lamps\">");
    for (const StatusBit &bit : StatusBits::table) {
        // A lamp is lit only when a sample exists and its mask bit is set in the status word;
        // otherwise the class is empty.
        const bool lit = d.haveSample && (d.sample.statusWord & bit.mask);
        p.raw(std::string("<li data-lamp=\"") + bit.key + "\" class=\"" + (lit ? "lit" : "") + "\">");
        p.text(texts.text(chinese, "MainWindow", bit.caption));
        p.raw("</li>");
    }
    p.raw("</ul></section>\n");

    p.raw("<section class=\"wide\"><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Curves"));
    // The span buttons carry a day count in data-span; the 24-hour one starts selected through the
    // on class.
    p.raw("</h2><div class=\"choice\"><button type=\"button\" data-span=\"1\" class=\"on\">");
    p.word(QT_TRANSLATE_NOOP("WebPage", "24 hours"));
    p.raw("</button><button type=\"button\" data-span=\"7\">");
    p.word(QT_TRANSLATE_NOOP("WebPage", "7 days"));
    p.raw("</button></div>");
    // Without a history store the curves section still renders, with a note above the empty
    // canvas.
    if (!site.recording) {
        p.raw("<p>");
        p.word(QT_TRANSLATE_NOOP("WebPage", "The logger does not record a history."));
        p.raw("</p>");
    }
    p.raw("<div class=\"chart tall\"><canvas id=\"curves\"></canvas></div></section>\n");
    p.raw("<section class=\"wide\"><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Energy"));
    p.raw("</h2><div class=\"chart\"><canvas id=\"days\"></canvas></div>"
          "<div class=\"chart\"><canvas id=\"months\"></canvas></div></section>\n");

    p.raw("<section><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Identity"));
    p.raw("</h2><dl>");
    // The row shows the given field only once an identity has arrived; value is a reference that
    // is used within this same call.
    const auto identityRow = [&](const char *caption, const QString &value) {
        p.row(caption, [&] { p.text(d.haveIdentity ? value : QStringLiteral("–")); });
    };
    identityRow(QT_TRANSLATE_NOOP("WebPage", "Model"), d.identity.model);
    identityRow(QT_TRANSLATE_NOOP("WebPage", "Serial number"), d.identity.serialNumber);
    identityRow(QT_TRANSLATE_NOOP("WebPage", "Version"), d.identity.version);
    identityRow(QT_TRANSLATE_NOOP("WebPage", "Maker"), d.identity.factoryInfo);
    p.raw("</dl></section>\n");

    p.raw("<section><h2>");
    p.word(QT_TRANSLATE_NOOP("WebPage", "Link"));
    p.raw("</h2><dl>");
    p.row(QT_TRANSLATE_NOOP("WebPage", "Answered"), [&] { p.raw(std::to_string(d.answered)); });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Failed"), [&] { p.raw(std::to_string(d.failed)); });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Sent again"), [&] { p.raw(std::to_string(d.resent)); });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Timed out"), [&] { p.raw(std::to_string(d.timedOut)); });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Answered in the last 5 minutes"), [&] {
        // With no finished request in the window the row shows a dash instead of dividing by zero.
        // Example: 45 answered of 50 finished gives 90.0 %.
        if (d.recentFinished == 0) {
            p.raw("–");
            return;
        }
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.1f %%", 100.0 * double(d.recentAnswered) / double(d.recentFinished));
        p.raw(rate);
    });
    p.row(QT_TRANSLATE_NOOP("WebPage", "Mean answer time"), [&] {
        char ms[32];
        // meanAnswerMs is 0 when nothing has been answered, so the row then reads 0.0 ms.
        std::snprintf(ms, sizeof ms, "%.1f ms", d.meanAnswerMs);
        p.raw(ms);
    });
    p.raw("</dl></section>\n</main>\n");
    p.tail();
    return p.out;
}
