// Path queries on a tree: the input is a path line, a filter line and, optionally,
// the XML text of the tree to query (a built-in tree when it is empty or unreadable).
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/foundation/xmlobject.h"

namespace {

const char* const kDefaultTree = R"(<root a="1">
  <SYSTEM key="0000"><APPARATUS name="HealthController" type="Health" supported="1"/></SYSTEM>
  <system key="1111"/>
  <structure type="0"><property name="bus" value="3"/><property name="it's" value="v"/></structure>
  <dev id="a/b">text<name>x</name></dev>
  <item>abc</item>
</root>)";

// Each "a/.." multiplies the candidates by the number of children named a, as the
// query language defines it; a few such steps on a wide tree are enough to exhaust
// memory, which says nothing about the evaluator.
constexpr std::size_t kMaxUpSteps = 2;
constexpr std::size_t kMaxTreeText = 512;

std::size_t CountUpSteps(const std::string& path)
{
    std::size_t count = 0;
    for (std::size_t at = path.find(".."); at != std::string::npos; at = path.find("..", at + 1))
        ++count;
    return count;
}

std::string NextLine(const std::string& input, std::size_t& pos)
{
    const std::size_t end = input.find('\n', pos);
    std::string line = input.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? input.size() : end + 1;
    return line;
}

XmlObject Tree(const std::string& text)
{
    if (!text.empty() && text.size() <= kMaxTreeText) {
        try {
            return XmlObject(text);
        } catch (const std::runtime_error&) {
        }
    }
    return XmlObject(std::string(kDefaultTree));
}

const XmlObject* RootOf(const XmlObject* e)
{
    while (e->GetParent())
        e = e->GetParent();
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    const std::string path = NextLine(input, pos);
    const std::string filter = NextLine(input, pos);
    if (CountUpSteps(path) > kMaxUpSteps)
        return 0;
    const XmlObject tree = Tree(input.substr(pos));
    try {
        for (const XmlObject* e : tree.Select(path, filter))
            if (RootOf(e) != &tree)
                __builtin_trap();  // every link must lead into the tree
        tree.SelectFirst(path, filter);
        tree.GetValue(path, "default");
        tree.Matches(filter);
    } catch (const std::runtime_error&) {
        // an unreadable predicate is the parser's error
    }
    return 0;
}
