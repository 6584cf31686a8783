/*
 * Turns the argument list into a HostOptions or throws UsageError with a one-line reason. Parser
 * walks the arguments once, applying options as it meets them and collecting the other words; the
 * first of those words then names the command and the rest are its arguments. Options and command
 * words may therefore be mixed in any order, and checks that span several options wait until the
 * end. Counts are checked here but stay text, since they are later written into XML.
 */
#include "host/hostoptions.h"

#include <cctype>
#include <functional>
#include <map>

namespace pcidiag {
namespace {

// RunAll has no entry because it is the default that stands when no command word is given. The map
// is built on the first call and shared afterwards.
const std::map<std::string, HostCommand>& CommandNames()
{
    static const std::map<std::string, HostCommand> names = {
        {"catalog", HostCommand::Catalog},   {"id", HostCommand::Id},           {"run", HostCommand::Run},
        {"diagnose", HostCommand::Diagnose}, {"version", HostCommand::Version}, {"send", HostCommand::Send},
        {"help", HostCommand::Help}};
    return names;
}

// Accepts one to nine decimal digits, so "0" and "007" pass while "", "-1" and "1.5" do not. The
// length limit caps the number at 999999999, which fits a 32-bit signed integer.
bool IsCount(const std::string& text)
{
    if (text.empty() || text.size() > 9)
        return false;
    // The cast matters: isdigit is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A parameter name must be usable as an XML attribute name.
bool IsAttributeName(const std::string& name)
{
    // The first character has a narrower set than the others: "_x" and "a-1" pass, "1a" and "-a"
    // do not.
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (const char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

// One Parser serves one Parse call, since the position and the options filled so far are kept in
// members.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    HostOptions Parse()
    {
        std::vector<std::string> positional;
        while (position_ < arguments_.size()) {
            // The position moves on before Option runs, so that Value finds the argument after the
            // option.
            const std::string argument = arguments_[position_++];
            // The size test leaves a bare "--" among the positional words. A single "-" lands
            // there too, which "send -" relies on to name standard input.
            if (argument.size() > 2 && argument.rfind("--", 0) == 0)
                Option(argument);
            else if (argument == "-h")
                options_.command = HostCommand::Help;
            else
                positional.push_back(argument);
        }
        // Once help is asked for, the command words are not looked at, so "--help nonsense" still
        // gives the help text. An unknown option throws all the same, because options are handled
        // in the loop above.
        if (options_.command != HostCommand::Help)
            Command(positional);
        // Runs last because conflicting options can come in either order on the command line.
        Check();
        return options_;
    }

private:
    // Consumes the next argument as it stands, even when it begins with dashes, and throws when
    // the option was the last argument.
    std::string Value(const std::string& option)
    {
        if (position_ >= arguments_.size())
            throw UsageError("option " + option + " needs a value");
        return arguments_[position_++];
    }

    void Option(const std::string& argument)
    {
        std::string option = argument;
        std::optional<std::string> inlineValue;
        // Splits at the first equals sign, so a value may contain more of them: "--persist=a=b"
        // gives the option "--persist" and the value "a=b". An empty inline value, as in
        // "--loop=", counts as given and does not reach for the next argument.
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            option = argument.substr(0, equals);
            inlineValue = argument.substr(equals + 1);
        }
        // Evaluated by the handlers that need a value, not up front. Otherwise a plain switch such
        // as --debug would swallow the argument after it.
        const auto value = [&]() { return inlineValue ? *inlineValue : Value(option); };
        // The table is built anew for each option because its lambdas capture this call's locals
        // by reference.
        const std::map<std::string, std::function<void()>> handlers = {
            {"--help", [&] { options_.command = HostCommand::Help; }},
            {"--library", [&] { options_.library = value(); }},
            {"--locale", [&] { options_.locale = value(); }},
            {"--settings", [&] { options_.settings = value(); }},
            {"--persist", [&] { options_.persistFile = value(); }},
            {"--component", [&] { options_.componentName = value(); }},
            {"--debug", [&] { options_.debug = true; }},
            {"--machine", [&] { options_.machineFile = value(); }},
            {"--xml", [&] { options_.rawXml = true; }},
            {"--events", [&] { options_.events = true; }},
            {"--answers", [&] { options_.answersFile = value(); }},
            {"--loop", [&] { options_.loop = Count(option, value()); }},
            {"--retries", [&] { options_.retries = Count(option, value()); }},
        };
        const auto handler = handlers.find(option);
        if (handler == handlers.end())
            throw UsageError("unknown option " + option);
        handler->second();
    }

    // Returns the text unchanged after the check, since the session puts it into the command as an
    // attribute.
    static std::string Count(const std::string& option, const std::string& value)
    {
        if (!IsCount(value))
            throw UsageError("option " + option + " needs a number, not \"" + value + "\"");
        return value;
    }

    // Without positional words the command keeps its default, RunAll.
    void Command(const std::vector<std::string>& positional)
    {
        if (positional.empty())
            return;
        const auto found = CommandNames().find(positional[0]);
        if (found == CommandNames().end())
            throw UsageError("unknown command \"" + positional[0] + "\"");
        options_.command = found->second;
        const std::vector<std::string> rest(positional.begin() + 1, positional.end());
        switch (options_.command) {
        case HostCommand::Run:
            RunArguments(rest);
            break;
        case HostCommand::Diagnose:
            Exactly(rest, 1, "diagnose DEVICE");
            options_.device = rest[0];
            break;
        case HostCommand::Send:
            Exactly(rest, 1, "send FILE");
            options_.sendFile = rest[0];
            break;
        // Covers the commands that take no arguments, including the word "help". The command's own
        // name then serves as the usage text, as in "usage: pcidiag catalog".
        default:
            Exactly(rest, 0, positional[0]);
            break;
        }
    }

    static void Exactly(const std::vector<std::string>& rest, std::size_t count, const std::string& usage)
    {
        if (rest.size() != count)
            throw UsageError("usage: pcidiag " + usage);
    }

    // Parameters keep their order and duplicates, as they go into a vector of pairs. For "run A B
    // n=3" the device is A, the test is B and the one parameter is n with the value 3.
    void RunArguments(const std::vector<std::string>& rest)
    {
        if (rest.size() < 2)
            throw UsageError("usage: pcidiag run DEVICE TEST [NAME=VALUE...]");
        options_.device = rest[0];
        options_.test = rest[1];
        for (std::size_t i = 2; i < rest.size(); ++i) {
            const std::size_t equals = rest[i].find('=');
            // Without an equals sign substr takes the whole word, and the npos test below rejects
            // it. "=3" fails for its empty name, while "n=" is accepted with an empty value.
            const std::string name = rest[i].substr(0, equals);
            if (equals == std::string::npos || !IsAttributeName(name))
                throw UsageError("test parameter \"" + rest[i] + "\" is not NAME=VALUE");
            options_.parameters.emplace_back(name, rest[i].substr(equals + 1));
        }
    }

    // The settings XML is either given whole or built from the three options, never merged. An
    // empty --settings value still counts as given, because the test is on the optional and not on
    // its text.
    void Check() const
    {
        const bool builtSettings = !options_.persistFile.empty() || !options_.componentName.empty() || options_.debug;
        if (options_.settings && builtSettings)
            throw UsageError("--settings cannot be combined with --persist, --component or --debug");
    }

    // A reference, so the caller's vector must outlive the parser. ParseHostOptions meets this by
    // using a temporary Parser within one expression.
    const std::vector<std::string>& arguments_;
    std::size_t position_ = 0;
    HostOptions options_;
};

}  // namespace

HostOptions ParseHostOptions(const std::vector<std::string>& arguments)
{
    return Parser(arguments).Parse();
}

std::string HelpText()
{
    // A raw string: line breaks and indentation print exactly as typed here. Keep it in step with
    // the handler table in Option and with CommandNames, since nothing ties them together.
    return R"(usage: pcidiag [OPTIONS] [COMMAND [ARGUMENTS]]

Loads the PCI test component and drives it through its exported functions.

Commands:
  (none)                    discover the devices, then run every test that needs no
                            operator on every device; prints a table of device, test,
                            result, time and message
  catalog                   the device classes and tests the component can offer
  id                        discover the devices present and describe them
  run DEVICE TEST [NAME=VALUE...]
                            run one test; NAME=VALUE pairs set the test's parameters.
                            Discovers first, unless the component was restored from
                            the --persist file
  diagnose DEVICE           run the device's diagnoses (discovers first, as run)
  version                   the component's diagnostics version
  send FILE                 send any XML command read from FILE ("-": standard input)
                            and print the reply as it comes
  help                      this text

Options:
  --library PATH            the component library (default: the installed one, found
                            relative to this program; in the build tree
                            ../lib/libpcitest.so beside it)
  --locale LOCALE           select the message locale (e.g. en, de, ja)
  --settings XML            the settings XML passed to Initialize, as given
  --persist FILE            restore the component from FILE when it exists, and save
                            it there at the end
  --component NAME          the component name in the settings
  --debug                   switch the component's debug log on (standard error)
  --machine FILE            the simulated machine description (sets JEXADIAGS_MACHINE)
  --xml                     print the component's raw XML replies
  --events                  print events, progress and prompts on standard error as
                            they come
  --answers FILE            answers to operator prompts, one per line, in order: the
                            value to send (for button prompts the button's index
                            from 0). Without this file a prompt is asked on the
                            terminal; without a terminal it gets no answer
  --loop N                  the loop number of run (default 0)
  --retries N               the retries of run (component default: 1; 0 to 5)
  -h, --help                this text

While a test runs, Ctrl-C asks the component to cancel it (it stops before its next
try); a second Ctrl-C ends the program.

Exit status: 0 when every test that ran passed (or the command succeeded), 1 when a
test failed, the component answered with an error or a reply that does not parse, a
discovery could not read all it needs (its reply carries an error), or the component's
state could not be saved, 2 for a usage error, a file that cannot be read, a
machine description that does not load (nothing runs then), or a component library
that does not load or initialize, 130 when a second Ctrl-C ended the program.
)";
}

}  // namespace pcidiag
