// Behaviour fixed once per process (the run modes, the debug switch, the translator), each
// case in a process of its own that loads the fixture library afresh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/testframework/testcomponent.h"
#include "component/hostrecorder.h"
#include "component/loadedcomponent.h"
#include "component/scratchfiles.h"
#include "support/freshprocess.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory that is the current directory while the object lives.
class WorkingDirectory {
public:
    // The old directory is read in the initializer list, before the body changes it. Missing
    // directories are created, so callers can pass a path that does not exist yet.
    explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()), path_(path)
    {
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~WorkingDirectory() { fs::current_path(previous_); }
    // A copy would set the directory back a second time, at a moment of its own, so copying is
    // ruled out.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path previous_;
    fs::path path_;
};

// The tests do their work in a body passed to InFreshLibraryProcess, which sets root_ before it
// runs the body. Load and any path built from root_ are therefore meant for use inside that body.
class FreshLibrary : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("JEXADIAGS_CD"); }
    // Runs body in a process of its own with a scratch directory, removed again after.
    template <typename Body>
    void InFreshLibraryProcess(Body body)
    {
        // The scratch directory belongs to this lambda and so outlives everything the body
        // declares, including the library it loaded.
        InFreshProcess([&] {
            const ScratchDir scratch("fresh");
            root_ = scratch.path();
            body();
        });
    }
    // The library, loaded once in a fresh process, its run modes read in dir (diagconfig.xml
    // there or not).
    std::unique_ptr<LoadedComponent> Load(const std::string& name, bool factory)
    {
        const fs::path dir = root_ / name;
        fs::create_directories(dir);
        // The file has to be there before the library first asks for its run modes, since they are
        // not read again later in the process.
        if (factory) {
            std::ofstream(dir / "diagconfig.xml") << "<diagconfig><factory/></diagconfig>\n";
        }
        // The directory is changed only until Load returns. The modes have been read by then, so
        // callers can move elsewhere with the library.
        const WorkingDirectory here(dir);
        auto lib = std::make_unique<LoadedComponent>();
        // A name without .so in it writes no marker, so this call fixes the modes and leaves no
        // file behind that a test might count.
        lib->createFailureLogFile("probe-without-so");  // reads the run modes now
        return lib;
    }

    fs::path root_;
};

TEST_F(FreshLibrary, FailureMarkerOnlyInFactoryModeOnTheDiagnosticsCd)
{
    const std::string marker = VersionLine() + "\n";
    const struct {
        const char* name;
        bool factory;  // the library's run modes: factory mode or online
        bool diagsCd;
        const char* existing;  // content already there, or null
        const char* fileName;  // the marker expected, or null for none
    } cases[] = {
        {"libfix.so", true, true, nullptr, "libfix.so.failure.version"},
        {"x.so.1", true, true, nullptr, "x.so.1.failure.version"},
        {"libfix.so", true, false, nullptr, nullptr},
        {"libfix.so", false, true, nullptr, nullptr},
        {"trelk", true, true, nullptr, nullptr},
        {"../escape.so", true, true, nullptr, nullptr},
        {"sub/inner.so", true, true, nullptr, nullptr},
        {"", true, true, nullptr, nullptr},
        {"libfix.so", true, true, "kept\n", "libfix.so.failure.version"},
    };
    // One process can hold only one set of run modes, so the table is gone through twice, each
    // time in a new process that takes the rows of its own mode.
    for (const bool factory : {true, false}) {
        InFreshLibraryProcess([&] {
            const std::unique_ptr<LoadedComponent> lib = Load(factory ? "factory" : "online", factory);
            int index = 0;
            for (const auto& c : cases) {
                // Counted before rows are skipped, so a row has the same number, and the same
                // directory name, in both passes.
                const int number = index++;
                if (c.factory != factory) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "case " << number << ": " << c.name);
                // The current directory lies one level below the case's own directory. A marker
                // written for ../escape.so would land in that parent, where the count below still
                // finds it.
                const fs::path dir = root_ / ("case" + std::to_string(number)) / "cwd";
                // With sub in place, a missing marker for sub/inner.so means the name was refused
                // and not that the directory was lacking.
                fs::create_directories(dir / "sub");
                const WorkingDirectory here(dir);
                // Unlike the run modes, the variable is looked at in later calls too. It is set
                // here after the probe in Load, and the first row still gets its marker, while the
                // third row runs without it and gets none.
                if (c.diagsCd) {
                    setenv("JEXADIAGS_CD", "", 1);
                } else {
                    unsetenv("JEXADIAGS_CD");
                }
                if (c.existing != nullptr) {
                    std::ofstream(dir / c.fileName) << c.existing;
                }
                lib->createFailureLogFile(c.name);
                lib->createFailureLogFile(c.name);  // a second call changes nothing
                std::size_t files = 0;
                for (const auto& entry : fs::recursive_directory_iterator(dir.parent_path())) {
                    files += entry.is_regular_file() ? 1 : 0;
                }
                EXPECT_EQ(files, c.fileName != nullptr ? 1U : 0U);
                if (c.fileName != nullptr) {
                    // A file that was there before keeps its content; the version line is written
                    // only into a new one.
                    EXPECT_EQ(ReadFile(dir / c.fileName), c.existing != nullptr ? c.existing : marker);
                }
            }
            lib->createFailureLogFile(nullptr);
        });
    }
}

TEST_F(FreshLibrary, FailedRunsAndErrorsWriteTheMarkerOfTheCommandsComponent)
{
    InFreshLibraryProcess([&] {
        const std::unique_ptr<LoadedComponent> lib = Load("factory", true);
        setenv("JEXADIAGS_CD", "1", 1);
        // A marker is due when the command did not succeed and names a component. The diagRun row
        // without that attribute fails just the same but gives no name to write under.
        const struct {
            const char* command;
            bool marker;
        } cases[] = {
            {R"(<runTest device="fixture0" test="pass" component="run.so"/>)", false},
            {R"(<runTest device="fixture0" test="fail" component="run.so"/>)", true},
            {R"(<runTest device="nowhere" test="pass" component="run.so"/>)", true},
            {R"(<diagRun component="run.so"/>)", true},
            {R"(<diagRun/>)", false},
            {R"(<cancelTest device="fixture0" test="none" component="run.so"/>)", true},
        };
        int index = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            const fs::path dir = root_ / ("run" + std::to_string(index++));
            // Each command gets a directory of its own, since a marker left by one row would be
            // taken for the next row's.
            const WorkingDirectory here(dir);
            // The component is given another name than the one in the commands, so the file's name
            // tells which of the two was used.
            lib->initialize("<settings component=\"event.so\"/>");
            lib->RegisterCallback(&HostRecorder::Callback);
            lib->Command("<id/>");
            lib->Command(c.command);
            EXPECT_EQ(fs::exists(dir / "run.so.failure.version"), c.marker);
            EXPECT_FALSE(fs::exists(dir / "event.so.failure.version")) << "the command's name, not the component's";
            lib->uninitialize(nullptr);
        }
    });
}

TEST_F(FreshLibrary, TheTranslatorLoadsItsThreeDomainsInOrder)
{
    InFreshLibraryProcess([&] {
        const std::unique_ptr<LoadedComponent> lib = Load("translated", false);
        const fs::path dir = root_ / "translated";
        const auto catalog = [&](const char* domain, const std::string& entries) {
            std::ofstream(dir / (std::string(domain) + ".de.xml")) << "<catalog>" << entries << "</catalog>\n";
        };
        const auto entry = [](const char* key, const char* value) {
            return std::string("<entry><key>") + key + "</key><value>" + value + "</value></entry>";
        };
        catalog("qrn", entry("Building Catalog", "Katalog wird erstellt"));
        catalog("kestu", entry("Error", "Fehler (kestu)"));
        // Error stands in both kestu and pralt with different texts, so the text that comes back
        // tells which domain won. Success is only in pralt, which shows that the last domain is
        // loaded as well.
        catalog("pralt", entry("Error", "Fehler (pralt)") + entry("Success", "Erfolg"));
        const WorkingDirectory here(dir);
        lib->initialize("<settings/>");
        // Registering the callback again is a cheap probe: its answer carries the status Success,
        // which goes through the translator.
        const auto status = [&] {
            return XmlObject(lib->RegisterCallback(&HostRecorder::Callback)).GetAttribute("status");
        };
        lib->initializeTranslator(nullptr);
        EXPECT_EQ(status(), "Success") << "no locale: no translation";

        lib->initializeTranslator("de");
        EXPECT_EQ(status(), "Erfolg");
        HostRecorder::Instance().Reset();
        lib->Command("<catalog/>");
        lib->Command("<bogus/>");
        const std::vector<std::string> sent = HostRecorder::Instance().Received();
        ASSERT_GE(sent.size(), 2U);
        EXPECT_EQ(XmlObject(sent.front()).GetAttribute("caption"), "Katalog wird erstellt");
        // The event of the refused command comes last, after those of the catalog.
        EXPECT_EQ(XmlObject(sent.back()).GetAttribute("caption"), "Fehler (kestu)") << "the earlier domain wins";

        lib->initializeTranslator(nullptr);
        EXPECT_EQ(status(), "Erfolg") << "a null locale changes nothing";
        lib->uninitialize(nullptr);
    });
}

TEST_F(FreshLibrary, LocalesAsLinuxNamesThemLoadAndADamagedCatalogIsPassedOver)
{
    InFreshLibraryProcess([&] {
        const std::unique_ptr<LoadedComponent> lib = Load("linuxlocale", false);
        const fs::path dir = root_ / "linuxlocale";
        const auto catalog = [&](const std::string& file, const std::string& success) {
            std::ofstream(dir / file) << "<catalog><entry><key>Success</key><value>" << success
                                      << "</value></entry></catalog>\n";
        };
        catalog("pralt.de.xml", "Erfolg");
        // The locale's full name, with its encoding, is part of the file name. Its text differs
        // from the one for plain de, so the check shows which file was read.
        catalog("pralt.de_DE.UTF-8.xml", "Erfolg (UTF-8)");
        catalog("pralt.fr.xml", "Succ\xC3\xA8s");
        std::ofstream(dir / "qrn.fr.xml") << "<catalog><entry><key>Error</key><val";  // cut short
        const WorkingDirectory here(dir);
        lib->initialize("<settings/>");
        const auto status = [&] {
            return XmlObject(lib->RegisterCallback(&HostRecorder::Callback)).GetAttribute("status");
        };
        lib->initializeTranslator("de");
        ASSERT_EQ(status(), "Erfolg");
        lib->initializeTranslator("de_DE.UTF-8");
        EXPECT_EQ(status(), "Erfolg (UTF-8)");
        // A locale without a catalog does not fall back to de, and it drops what was loaded
        // before. A null locale, by contrast, leaves the loaded texts in place.
        lib->initializeTranslator("de_DE@euro");
        EXPECT_EQ(status(), "Success") << "no catalog of that locale: the earlier texts are gone";
        lib->initializeTranslator("fr");
        EXPECT_EQ(status(), "Succ\xC3\xA8s") << "the domains after a damaged one still load";
        lib->uninitialize(nullptr);
    });
}

// Standard error while fn runs.
template <typename Fn>
std::string CaptureStderr(const fs::path& file, Fn fn)
{
    // Text still buffered from before belongs to the old target and would otherwise end up in the
    // file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
    fn();
    // Flushed while descriptor 2 still points at the file, or the last text would go to the
    // restored standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return ReadFile(file);
}

TEST_F(FreshLibrary, OnlyDebugEnabledOneSwitchesTheLogOn)
{
    InFreshLibraryProcess([&] {
        const std::unique_ptr<LoadedComponent> lib = Load("debug", false);
        const auto discover = [&](const char* settings) {
            return CaptureStderr(root_ / "stderr.txt", [&] {
                lib->initialize(settings);
                lib->RegisterCallback(&HostRecorder::Callback);
                lib->Command("<id/>");
            });
        };
        // These values have to be tried before the 1 below: the switch holds for the process, so
        // once the log is on they could no longer show an empty result.
        for (const char* value : {"true", "yes", "01", ""}) {
            EXPECT_EQ(discover((std::string("<settings debugEnabled=\"") + value + "\"/>").c_str()), "") << value;
        }
        EXPECT_NE(discover("<settings debugEnabled=\"1\"/>"), "");
        EXPECT_NE(discover("<settings/>"), "") << "nothing switches it off again";
        lib->uninitialize(nullptr);
    });
}

}  // namespace
