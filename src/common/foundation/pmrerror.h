#pragma once
#include <iosfwd>
#include <string>

class XmlObject;

// The framework's exceptions. They deliberately form a tree of their own, apart from
// std::exception: callers catch them by these classes. Thrown by value, caught by
// reference. Members are public because callers read and adjust them directly.
class PmrWarning {
public:
    explicit PmrWarning(std::string caption, std::string text = "");
    PmrWarning(const PmrWarning&) = default;
    PmrWarning& operator=(const PmrWarning&) = default;

    // <warning caption="..."> with the text as content; the caption is translated here.
    virtual XmlObject ToXml() const;
    virtual ~PmrWarning();

    std::string ToString() const;  // ToXml() written as XML text

    std::string caption;  // English message, also the translation and catalog key
    std::string text;     // details, may be empty
};

class PmrError : public PmrWarning {
public:
    explicit PmrError(std::string caption, std::string text = "", std::string seed = "");
    PmrError(const PmrError&) = default;
    PmrError& operator=(const PmrError&) = default;

    // <error caption time errorCode Seed>text<repairAction/></error>
    XmlObject ToXml() const override;
    ~PmrError() override;
    virtual std::string GetKind() const;  // "error"

    void SetErrorCode(const std::string& code) { errorCode = code; }
    void SetRepairAction(const std::string& action) { repairAction = action; }

    // Fills caption, code and repair action from the error catalog (see EnrichError).
    void ApplyErrorCatalog(const std::string& deviceClass, const std::string& testName);

    std::string errorCode = "000000";
    std::string repairAction;
    std::string seed;  // the random seed of the failed run, where there is one
};

// Invalid requests from the front end (e.g. a parameter out of range); never has a seed.
class FrontendError : public PmrError {
public:
    explicit FrontendError(std::string caption, std::string text = "");
    FrontendError(const FrontendError&) = default;
    FrontendError& operator=(const FrontendError&) = default;
    ~FrontendError() override;
};

// Writes w.ToString() (the error form for a PmrError).
std::ostream& operator<<(std::ostream& os, const PmrWarning& w);
// Same as the operator, for callers that want a text in one call.
std::string WriteError(const PmrWarning& w);

// The local time now in the "Wed Jan 02 02:03:55 1980" form of the "time" attribute.
std::string ErrorTimeText(long long now = 0);
