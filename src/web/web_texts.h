#ifndef WEB_TEXTS_H
#define WEB_TEXTS_H

#include <QString>
#include <QTranslator>

#include <string>

// The page's words in English or Chinese, from the program's own catalogues,
// looked up by the server's threads (read only once loaded).
class WebTexts
{
public:
    // The catalogues built into the program; false when one is missing.
    bool load();
    QString text(bool chinese, const char *context, const char *source) const;
    // The page's own words, context "WebPage".
    QString page(bool chinese, const char *source) const { return text(chinese, "WebPage", source); }

    // True when the browser's Accept-Language puts Chinese before English
    // (and before any other language, which gets English).
    static bool prefersChinese(const std::string &acceptLanguage);

private:
    QTranslator english_;
    QTranslator chinese_;
};

#endif
