// Parses and writes the generated documents of documents.h with XmlObject, libxml2 and
// pugixml. Every parser reads the same bytes, the text XmlObject writes.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pugixml.hpp>

#include <string>

#include "common/foundation/xmlobject.h"
#include "documents.h"

namespace {

using benchdocs::Document;
using benchdocs::kDeep;
using benchdocs::kFlat;
using benchdocs::kWide;

// Called after the timing loop, when state.iterations() holds the number of completed passes. The
// throughput is that number times bytes, so bytes must be the size of one pass, not a running
// total: 10 passes over 2000 bytes report 20000.
void Label(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(benchdocs::KindName(static_cast<int>(state.range(0))));
}

void ParseXmlObject(benchmark::State& state)
{
    const std::string& text = Document(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed inside the loop, so the time covers freeing the tree as well as
        // parsing, as it does for the other two parsers.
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
        // SkipWithError does not leave the loop body, so a null doc still reaches xmlFreeDoc,
        // which ignores null.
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
        // load_buffer parses a private copy and leaves text unchanged, which the next pass needs;
        // parsing in place would overwrite it. The copy is part of the measured time.
        if (!doc.load_buffer(text.data(), text.size()))
            state.SkipWithError("pugixml rejected the document");
        benchmark::DoNotOptimize(doc);
    }
    Label(state, text.size());
}

void WriteXmlObject(benchmark::State& state)
{
    // Parsed once before the loop, so that only ToString is timed.
    const XmlObject element(Document(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = element.ToString();
        // The throughput counts the bytes this writer produced, not those of the source, since the
        // writers may lay out the same tree differently.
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
        // libxml2 allocates the buffer on each call and the caller owns it, so it is released with
        // xmlFree in the same pass.
        xmlDocDumpMemory(doc, &text, &size);
        bytes = static_cast<std::size_t>(size);
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    Label(state, bytes);
}

// Collects pugixml's output. One save may call write several times with successive pieces, so each
// is appended.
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
        // A new writer for each pass; a reused one would keep growing and bytes would count
        // several documents.
        StringWriter writer;
        doc.save(writer, "  ");
        bytes = writer.text.size();
        benchmark::DoNotOptimize(writer.text.data());
    }
    Label(state, bytes);
}

}  // namespace

// DenseRange registers one run for each integer from kFlat to kWide, both included, and the
// function reads it back as state.range(0). A document kind outside that range is not measured.
BENCHMARK(ParseXmlObject)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseLibxml2)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(ParsePugixml)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteXmlObject)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteLibxml2)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePugixml)->DenseRange(kFlat, kWide)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
