/*
 * Loads the English and Chinese catalogues from the program's resources and looks up page strings
 * in them, falling back to the source text. It also reads an Accept-Language header and picks
 * Chinese only when a Chinese tag carries the highest weight.
 */
#include "web_texts.h"

#include <QStringList>

#include <algorithm>
#include <vector>

bool WebTexts::load()
{
    // Registers the built-in resource so the ":/translations" paths resolve; both loads below run
    // even when the first fails.
    Q_INIT_RESOURCE(translations);
    const bool en = english_.load(QStringLiteral(":/translations/solar_en.qm"));
    const bool zh = chinese_.load(QStringLiteral(":/translations/solar_zh_CN.qm"));
    return en && zh;
}

QString WebTexts::text(bool chinese, const char *context, const char *source) const
{
    const QString found = (chinese ? chinese_ : english_).translate(context, source);
    // An empty result means the catalogue has no entry, so the untranslated source is shown.
    return found.isEmpty() ? QString::fromUtf8(source) : found;
}

bool WebTexts::prefersChinese(const std::string &acceptLanguage)
{
    struct Choice
    {
        QString language;
        double q;
    };
    std::vector<Choice> choices;
    for (const QString &item : QString::fromStdString(acceptLanguage).split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(';'));
        const QString language = parts.value(0).trimmed().toLower();
        if (language.isEmpty())
            continue;
        // No q parameter means weight 1; an unreadable q becomes 0 and drops the item.
        double q = 1;
        for (int i = 1; i < parts.size(); ++i) {
            const QString p = parts.at(i).trimmed();
            if (p.startsWith(QLatin1String("q="))) {
                bool ok = false;
                q = p.mid(2).toDouble(&ok);
                if (!ok)
                    q = 0;
            }
        }
        if (q > 0)
            choices.push_back({language, q});
    }
    // The first of the highest weight decides.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice &a, const Choice &b) { return a.q > b.q; });
    // Tags are lower-cased, so "en;q=0.8, zh-CN" gives zh-cn at 1 and answers true, while
    // "zh-CN;q=0.5, en" answers false.
    return !choices.empty()
           && (choices.front().language == QLatin1String("zh")
               || choices.front().language.startsWith(QLatin1String("zh-")));
}
