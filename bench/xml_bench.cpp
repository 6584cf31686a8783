// Parses and writes generated documents with XmlObject, libxml2 and pugixml: a flat one
// (20,000 children of one element) and a deep, property-heavy one of about 10 MB each,
// and a wide one (one element with 20,000 attributes, about 400 KB). Every parser
// reads the same bytes, the text XmlObject writes.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pugixml.hpp>

#include <string>

#include "common/foundation/xmlobject.h"

namespace {

std::string FlatDocument()
{
    XmlObject root;
    root.SetName("catalog");
    const std::string filler(380, 'x');
    for (int i = 0; i < 20000; ++i) {
        XmlObject item;
        item.SetName("item");
        item.SetAttribute("id", i);
        item.SetAttribute("name", "item " + std::to_string(i));
        item.SetAttribute("class", "pci & <bus>");
        item.SetText("text of item " + std::to_string(i) + " " + filler);
        root.AddChild(std::move(item));
    }
    return root.ToString();
}

// Branching 3, nine levels, each element carrying ten properties.
void AddLevel(XmlObject& parent, int level)
{
    for (int p = 0; p < 10; ++p)
        parent.AddProperty("prop" + std::to_string(p), "Property number " + std::to_string(p),
                           std::to_string(level * 100 + p), p % 5);
    if (level == 8)
        return;
    for (int c = 0; c < 3; ++c) {
        auto child = parent.AddChild(XmlObject());
        child->SetName("device");
        child->SetAttribute("name", "dev" + std::to_string(level) + "_" + std::to_string(c));
        AddLevel(*child, level + 1);
    }
}

std::string DeepDocument()
{
    XmlObject root;
    root.SetName("system");
    root.SetDeclarationAttribute("version", "1.0");
    AddLevel(root, 0);
    return root.ToString();
}

// Written as XmlObject writes it; no two attribute names alike, so a search of the
// earlier attributes for each one would show.
std::string WideDocument()
{
    std::string text = "<catalog";
    for (int i = 0; i < 20000; ++i)
        text += " a" + std::to_string(i) + "=\"value\"";
    return text + "/>\n";
}

enum Kind { kFlat, kDeep, kWide };

const std::string& Document(int which)
{
    static const std::string flat = FlatDocument();
    static const std::string deep = DeepDocument();
    static const std::string wide = WideDocument();
    return which == kFlat ? flat : which == kDeep ? deep : wide;
}

void Label(benchmark::State& state, std::size_t bytes)
{
    static const char* const names[] = {"flat", "deep", "wide"};
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(names[state.range(0)]);
}

void ParseXmlObject(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XmlObject element(text);
        benchmark::DoNotOptimize(element);
    }
    Label(state, text.size());
}

void ParseLibxml2(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
        if (doc == nullptr)
            state.SkipWithError("libxml2 rejected the document");
        xmlFreeDoc(doc);
    }
    Label(state, text.size());
}

void ParsePugixml(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        if (!doc.load_buffer(text.data(), text.size()))
            state.SkipWithError("pugixml rejected the document");
        benchmark::DoNotOptimize(doc);
    }
    Label(state, text.size());
}

void WriteXmlObject(benchmark::State& state)
{
    const XmlObject element(Document(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = element.ToString();
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    Label(state, bytes);
}

void WriteLibxml2(benchmark::State& state)
{
    const std::string& source = Document(static_cast<int>(state.range(0)));
    xmlDocPtr doc = xmlReadMemory(source.data(), static_cast<int>(source.size()), nullptr, nullptr, 0);
    std::size_t bytes = 0;
    for (auto _ : state) {
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &text, &size);
        bytes = static_cast<std::size_t>(size);
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    Label(state, bytes);
}

class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void WritePugixml(benchmark::State& state)
{
    const std::string& source = Document(static_cast<int>(state.range(0)));
    pugi::xml_document doc;
    doc.load_buffer(source.data(), source.size());
    std::size_t bytes = 0;
    for (auto _ : state) {
        StringWriter writer;
        doc.save(writer, "  ");
        bytes = writer.text.size();
        benchmark::DoNotOptimize(writer.text.data());
    }
    Label(state, bytes);
}

}  // namespace

BENCHMARK(ParseXmlObject)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseLibxml2)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(ParsePugixml)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteXmlObject)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteLibxml2)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePugixml)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
