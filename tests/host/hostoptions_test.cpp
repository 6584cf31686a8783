/*
 * Checks how command-line words become a HostOptions value and how BuildSettings turns that into
 * the settings XML. ParseHostOptions accepts options before, between and after the positional
 * words, and throws UsageError for a line it refuses. The help text is searched for the same
 * commands and options, so that it keeps pace with the parser.
 */
#include <gtest/gtest.h>

#include "host/hostoptions.h"
#include "host/hostprogram.h"

using pcidiag::HostCommand;
using pcidiag::HostOptions;
using pcidiag::ParseHostOptions;
using pcidiag::UsageError;

namespace {

TEST(HostOptions, CommandsAndTheirArguments)
{
    EXPECT_EQ(ParseHostOptions({}).command, HostCommand::RunAll);
    EXPECT_EQ(ParseHostOptions({"catalog"}).command, HostCommand::Catalog);
    EXPECT_EQ(ParseHostOptions({"--xml", "id"}).command, HostCommand::Id);
    // Help wins over a command that was already given.
    EXPECT_EQ(ParseHostOptions({"version", "--help"}).command, HostCommand::Help);
    const HostOptions run =
        ParseHostOptions({"--retries", "3", "run", "pcibus0", "ReadTest", "Flag=1", "--loop=2", "Path=a=b"});
    EXPECT_EQ(run.command, HostCommand::Run);
    EXPECT_EQ(run.device, "pcibus0");
    EXPECT_EQ(run.test, "ReadTest");
    // Retries and loop stay text in the result, although a value that is not a number is refused,
    // as "two" is below.
    EXPECT_EQ(run.retries, "3");
    EXPECT_EQ(run.loop, "2");
    ASSERT_EQ(run.parameters.size(), 2u);
    // Only the first equals sign separates name from value, so "Path=a=b" gives "Path" and "a=b".
    EXPECT_EQ(run.parameters[1], (std::pair<std::string, std::string>{"Path", "a=b"}));
    const HostOptions send = ParseHostOptions({"send", "-"});
    // A lone dash is taken as the file argument and not as an option.
    EXPECT_EQ(send.sendFile, "-");
    EXPECT_EQ(ParseHostOptions({"diagnose", "disk0"}).device, "disk0");
}

TEST(HostOptions, ValuesOfEveryOption)
{
    const HostOptions options =
        ParseHostOptions({"--library", "lib.so", "--locale", "de", "--persist", "p.bin", "--component", "pcitest.so",
                          "--debug", "--machine", "m.xml", "--events", "--answers", "a.txt"});
    EXPECT_EQ(options.library, "lib.so");
    EXPECT_EQ(options.locale, "de");
    EXPECT_EQ(options.persistFile, "p.bin");
    EXPECT_EQ(options.componentName, "pcitest.so");
    EXPECT_TRUE(options.debug);
    EXPECT_EQ(options.machineFile, "m.xml");
    EXPECT_TRUE(options.events);
    EXPECT_EQ(options.answersFile, "a.txt");
    // Only three of the options given above reach the settings; locale, machine and the others
    // stay out.
    EXPECT_EQ(pcidiag::BuildSettings(options),
              R"(<settings persistentFilename="p.bin" debugEnabled="1" component="pcitest.so"/>)");
    const HostOptions given = ParseHostOptions({"--settings", "<s a=\"1\"/>"});
    // Settings given as text are passed on unchanged.
    EXPECT_EQ(pcidiag::BuildSettings(given), "<s a=\"1\"/>");
    // The quote is escaped, otherwise it would end the attribute early.
    EXPECT_EQ(pcidiag::BuildSettings(ParseHostOptions({"--component", "a\"b"})), R"(<settings component="a&quot;b"/>)");
}

class RefusedCommandLine : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RefusedCommandLine, IsAUsageError)
{
    EXPECT_THROW(ParseHostOptions(GetParam()), UsageError);
}

// Covers unknown words and options, missing and surplus arguments, and parameters without an
// equals sign or with a name that starts with a digit or contains a space. In the last line each
// option is fine alone; it is the pair that is refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommandLine,
    ::testing::Values(std::vector<std::string>{"frobnicate"}, std::vector<std::string>{"--bogus"},
                      std::vector<std::string>{"run", "dev"}, std::vector<std::string>{"run", "d", "t", "novalue"},
                      std::vector<std::string>{"run", "d", "t", "1bad=x"},
                      std::vector<std::string>{"run", "d", "t", "a b=x"}, std::vector<std::string>{"diagnose"},
                      std::vector<std::string>{"catalog", "extra"}, std::vector<std::string>{"--library"},
                      std::vector<std::string>{"--retries", "two"},
                      std::vector<std::string>{"--settings", "<s/>", "--persist", "f"}));

TEST(HostOptions, HelpDocumentsEveryCommandAndOption)
{
    const std::string help = pcidiag::HelpText();
    // This list is kept by hand, so a new option is checked only once its word is added here.
    for (const char* word :
         {"catalog",  "id",         "run DEVICE TEST", "diagnose DEVICE", "version",   "send FILE", "--library",
          "--locale", "--settings", "--persist",       "--component",     "--debug",   "--machine", "JEXADIAGS_MACHINE",
          "--xml",    "--events",   "--answers",       "--loop",          "--retries", "Ctrl-C",    "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
