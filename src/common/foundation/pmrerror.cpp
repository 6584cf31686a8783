/*
 * Builds the framework's warnings and errors and turns them into XML. ToString, the stream
 * operator and WriteError all end in the virtual ToXml, so an error caught as a PmrWarning
 * reference still prints in its error form. PmrError extends the element its base class makes
 * rather than building its own.
 */
#include "common/foundation/pmrerror.h"

#include <ctime>
#include <ostream>

#include "common/foundation/errorcatalog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"

PmrWarning::PmrWarning(std::string caption_, std::string text_) : caption(std::move(caption_)), text(std::move(text_))
{}

PmrWarning::~PmrWarning() = default;

XmlObject PmrWarning::ToXml() const
{
    XmlObject element;
    element.SetName("warning");
    // Translation happens only on output; the member keeps the untranslated key, which catalog
    // lookups also use.
    element.SetAttribute("caption", Translate(caption));
    if (!text.empty())
        element.SetText(text);
    return element;
}

std::string PmrWarning::ToString() const
{
    return ToXml().ToString();
}

PmrError::PmrError(std::string caption_, std::string text_, std::string seed_)
    : PmrWarning(std::move(caption_), std::move(text_)), seed(std::move(seed_))
{}

PmrError::~PmrError() = default;

XmlObject PmrError::ToXml() const
{
    XmlObject element = PmrWarning::ToXml();
    // Replaces the name "warning" set by the base call; caption and text stay as they are.
    element.SetName("error");
    // This is the time of the conversion, not of the throw, so converting the same error later can
    // give another value.
    element.SetAttribute("time", ErrorTimeText());
    if (!errorCode.empty())
        element.SetAttribute("errorCode", errorCode);
    if (!seed.empty())
        element.SetAttribute("Seed", seed);
    if (!repairAction.empty()) {
        XmlObject repair;
        repair.SetName("repairAction");
        repair.SetText(repairAction);
        element.AddChild(repair);
    }
    return element;
}

std::string PmrError::GetKind() const
{
    return "error";
}

void PmrError::ApplyErrorCatalog(const std::string& deviceClass, const std::string& testName)
{
    EnrichError(*this, deviceClass, testName);
}

FrontendError::FrontendError(std::string caption_, std::string text_)
    : PmrError(std::move(caption_), std::move(text_), "")
{}

FrontendError::~FrontendError() = default;

std::ostream& operator<<(std::ostream& os, const PmrWarning& w)
{
    return os << w.ToString();
}

std::string WriteError(const PmrWarning& w)
{
    return w.ToString();
}

// With now = 1 and local time at UTC the result is "Thu Jan 01 00:00:01 1970". Since 0 stands for
// the current time, the epoch itself cannot be formatted.
std::string ErrorTimeText(long long now)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = now != 0 ? static_cast<std::time_t>(now) : std::time(nullptr);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    // The day is zero-padded ("Jan 02"), unlike glibc's ctime.
    return FormatString("%s %s %02d %02d:%02d:%02d %d", kDays[tm.tm_wday], kMonths[tm.tm_mon], tm.tm_mday, tm.tm_hour,
                        tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}
