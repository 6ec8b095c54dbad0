#ifndef WEB_PAGES_H
#define WEB_PAGES_H

#include <string>

#include "site_view.h"
#include "web_texts.h"

// The pages, rendered on the server with the values they show at once; the
// page's script keeps them live from the event stream and draws the charts.
std::string sitePage(const SiteView &site, const WebTexts &texts, bool chinese);
std::string devicePage(const SiteView &site, const DeviceView &device, const WebTexts &texts, bool chinese);

#endif
