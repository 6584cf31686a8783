// Path queries over XmlObject: slash-separated steps, each a child name (ignoring
// case), "." or "..", optionally with a [predicate] of conditions.
#include "common/foundation/xmlquery.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/foundation/xmlxpath.h"

namespace {

using ConstList = XmlObject::ConstXmlObjectList;

// The first '/' not inside square brackets ('[' enters, ']' leaves; no nesting).
std::size_t FindStepSeparator(const std::string& path)
{
    bool inBrackets = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '[')
            inBrackets = true;
        else if (path[i] == ']')
            inBrackets = false;
        else if (path[i] == '/' && !inBrackets)
            return i;
    }
    return std::string::npos;
}

// The last '/' not inside square brackets, so that a value such as 'a/b' in the last
// step's predicate does not split the path.
std::size_t FindLastStepSeparator(const std::string& path)
{
    std::size_t last = std::string::npos;
    bool inBrackets = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '[')
            inBrackets = true;
        else if (path[i] == ']')
            inBrackets = false;
        else if (path[i] == '/' && !inBrackets)
            last = i;
    }
    return last;
}

bool ContainsNoCase(const std::string& text, const std::string& sought)
{
    return AsciiLower(text).find(AsciiLower(sought)) != std::string::npos;
}

// One condition of a predicate: its family ('@' attribute, '$' property, else child),
// its form ('#' contains, '!' differs, '*' exists, '\0' equals), name and value.
struct Condition {
    char family = '\0';
    char form = '\0';
    std::string name;
    std::string value;

    bool Holds(const XmlObject& e) const
    {
        if (family == '@')
            return AttributeHolds(e);
        if (family == '$')
            return PropertyHolds(e);
        return ChildHolds(e);
    }

private:
    // Attribute and property values: a missing attribute counts as the empty text.
    bool ValueHolds(const std::string& actual) const
    {
        switch (form) {
        case '#':
            return ContainsNoCase(actual, value);
        case '!':
            return !EqualNoCase(actual, value);
        case '*':
            return true;
        default:
            return EqualNoCase(actual, value);
        }
    }
    bool AttributeHolds(const XmlObject& e) const
    {
        if (form == '*')
            return e.FindAttribute(name) != nullptr;
        return ValueHolds(e.GetAttribute(name, ""));
    }
    // A "property" child named `name` whose value holds. Evaluated directly rather
    // than through a built predicate text, so quotes in name or value stay data.
    bool PropertyHolds(const XmlObject& e) const
    {
        for (const XmlObject* p : e.ChildrenNamed("property"))
            if (EqualNoCase(p->GetAttribute("name", ""), name) && ValueHolds(p->GetAttribute("value", "")))
                return true;
        return false;
    }
    bool ChildHolds(const XmlObject& e) const
    {
        const ConstList children = e.ChildrenNamed(name);
        if (form == '!' && children.empty())
            return true;
        for (const XmlObject* c : children) {
            const std::string& text = c->GetText();
            switch (form) {
            case '#':
                if (text.find(value) != std::string::npos)
                    return true;
                break;
            case '!':
                if (text.find(value) == std::string::npos)
                    return true;
                break;
            case '*':
                return true;
            default:
                if (EqualNoCase(text, value))
                    return true;
                break;
            }
        }
        return false;
    }
};

bool IsFormChar(char c)
{
    return c == '#' || c == '!' || c == '*';
}

Condition MakeCondition(std::string_view conditionName, std::string_view value)
{
    Condition c;
    std::size_t rest = 0;
    if (!conditionName.empty() && (conditionName[0] == '@' || conditionName[0] == '$')) {
        c.family = conditionName[0];
        rest = 1;
    }
    if (rest < conditionName.size() && IsFormChar(conditionName[rest]))
        c.form = conditionName[rest++];
    c.name = conditionName.substr(rest);
    c.value = value;
    return c;
}

// A predicate: empty (always holds), plain text (equals the element's text, letter
// case counting) or a list of conditions, read as the attributes of a start tag.
// The conditions are read once, on the first element tested, so a predicate that
// never meets a candidate is never read.
class Predicate {
public:
    explicit Predicate(std::string text) : text_(std::move(text)) {}

    bool Holds(const XmlObject& e)
    {
        if (text_.empty())
            return true;
        if (text_.find('=') == std::string::npos)
            return e.GetText() == text_;
        if (!conditions_)
            conditions_ = Read(text_);
        for (const Condition& c : *conditions_)
            if (!c.Holds(e))
                return false;
        return true;
    }

private:
    static std::vector<Condition> Read(const std::string& text)
    {
        XmlObject filter;
        const std::string tag = "<filter " + text + "/>";
        filter.Parse(tag.c_str(), nullptr, true, false);
        std::vector<Condition> conditions;
        for (auto a = filter.AttributesBegin(); a != filter.AttributesEnd(); ++a)
            conditions.push_back(MakeCondition(a->GetName(), a->GetValue()));
        return conditions;
    }

    std::string text_;
    std::optional<std::vector<Condition>> conditions_;
};

// One step's name and predicate: the predicate is the text between the first '[' and
// the first ']' when '[' comes first; anything after that ']' is ignored.
struct Step {
    std::string name;
    std::optional<std::string> predicate;
};

Step SplitStep(const std::string& step)
{
    const std::size_t open = step.find('[');
    const std::size_t close = step.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {step, std::nullopt};
    return {step.substr(0, open), step.substr(open + 1, close - open - 1)};
}

void AppendCandidates(const XmlObject& e, const Step& step, std::optional<Predicate>& predicate, ConstList& out)
{
    if (step.predicate) {
        // name[predicate]: the children (or "."/"..") the bare name reaches that hold it.
        for (const XmlObject* c : e.Select(step.name, ""))
            if (predicate->Holds(*c))
                out.push_back(c);
    } else if (step.name == ".") {
        out.push_back(&e);
    } else if (step.name == "..") {
        if (e.GetParent())
            out.push_back(e.GetParent());
    } else {
        const ConstList named = e.ChildrenNamed(step.name);
        out.insert(out.end(), named.begin(), named.end());
    }
}

// Step by step, keeping the candidates in order; this gives the same order as
// applying the rest of the path to each candidate in turn.
ConstList SelectFrom(const XmlObject& root, const std::string& path, const std::string& filter)
{
    ConstList current{&root};
    std::size_t start = 0;
    for (;;) {
        const std::string rest = path.substr(start);
        const std::size_t sep = FindStepSeparator(rest);
        const Step step = SplitStep(rest.substr(0, sep));
        std::optional<Predicate> stepPredicate;
        if (step.predicate)
            stepPredicate.emplace(*step.predicate);
        ConstList next;
        for (const XmlObject* e : current)
            AppendCandidates(*e, step, stepPredicate, next);
        current.swap(next);
        if (sep == std::string::npos)
            break;
        start += sep + 1;
    }
    Predicate last(filter);
    ConstList result;
    for (const XmlObject* e : current)
        if (last.Holds(*e))
            result.push_back(e);
    return result;
}

}  // namespace

XmlObject::ConstXmlObjectList XmlObject::Select(const std::string& path, const std::string& filter) const
{
    return SelectFrom(*this, path, filter);
}

// The links lead into this (modifiable) tree, so handing them out modifiable is sound.
XmlObject::XmlObjectList XmlObject::Select(const std::string& path, const std::string& filter)
{
    XmlObjectList result;
    for (const XmlObject* e : SelectFrom(*this, path, filter))
        result.push_back(const_cast<XmlObject*>(e));
    return result;
}

const XmlObject* XmlObject::SelectFirst(const std::string& path, const std::string& filter) const
{
    const ConstXmlObjectList found = Select(path, filter);
    return found.empty() ? nullptr : found.front();
}

XmlObject* XmlObject::SelectFirst(const std::string& path, const std::string& filter)
{
    const XmlObject* found = static_cast<const XmlObject*>(this)->SelectFirst(path, filter);
    return const_cast<XmlObject*>(found);
}

bool XmlObject::Matches(const std::string& predicate) const
{
    return Predicate(predicate).Holds(*this);
}

std::string XmlObject::GetValue(const std::string& path, const std::string& defaultValue, bool useLibxml2) const
{
    if (useLibxml2)
        return slt::XPathAttributeValue(ToString(), path, defaultValue);
    const std::size_t sep = FindLastStepSeparator(path);
    const XmlObject* element = this;
    if (sep != std::string::npos) {
        element = SelectFirst(path.substr(0, sep), "");
        if (!element)
            return defaultValue;
    }
    const std::string last = sep == std::string::npos ? path : path.substr(sep + 1);
    if (!last.empty() && last[0] == '@')
        return element->GetAttribute(last.substr(1), defaultValue);
    const XmlObject* child = element->SelectFirst(last, "");
    return child ? child->GetText() : defaultValue;
}

std::string QuoteQueryValue(const std::string& value)
{
    if (value.find(']') != std::string::npos)
        throw std::invalid_argument("a query value cannot hold ']': " + value);
    std::string quoted = "'";
    for (const char c : value) {
        switch (c) {
        case '\'':
            quoted += "&apos;";
            break;
        case '"':
            quoted += "&quot;";
            break;
        case '&':
            quoted += "&amp;";
            break;
        case '<':
            quoted += "&lt;";
            break;
        case '>':
            quoted += "&gt;";
            break;
        case '\t':
            quoted += "&#09;";
            break;
        case '\n':
            quoted += "&#10;";
            break;
        case '\r':
            quoted += "&#13;";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + "'";
}
