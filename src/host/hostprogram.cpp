/*
 * Takes the program from its arguments to an exit status. RunProgram parses the options, answers
 * help at once, checks the simulated machine description and then hands over to RunComponent. That
 * loads the library, initializes the component, registers the callback, runs one HostSession and
 * uninitializes. The same settings text goes to Initialize and Uninitialize, and failures come out
 * as messages on the error stream with an exit status.
 */
#include "host/hostprogram.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "common/foundation/persistencefile.h"
#include "common/foundation/xmlobject.h"
#include "host/cancelwatcher.h"
#include "host/hostcallback.h"
#include "host/hostoptions.h"
#include "host/hostsession.h"
#include "host/machinecheck.h"
#include "standins/sim/simmachine.h"

namespace pcidiag {
namespace {

// The installed component, at the place the build configured relative to this program;
// else the build tree's, in lib/ beside bin/.
std::string DefaultLibrary()
{
    // The filesystem calls that take this error code report failure through it instead of
    // throwing. If the program's own path cannot be read, the bare name leaves the search to the
    // dynamic loader.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "libpcitest.so";
    const std::filesystem::path installed = (self.parent_path() / PCIDIAG_INSTALLED_COMPONENT).lexically_normal();
    // Two steps up from the executable: /x/bin/pcidiag leads to /x/lib/libpcitest.so.
    const std::filesystem::path built = self.parent_path().parent_path() / "lib" / "libpcitest.so";
    // The build tree's library is chosen when it exists and the installed one does not. With
    // neither present the installed path is returned.
    return (!std::filesystem::exists(installed, error) && std::filesystem::exists(built, error) ? built : installed)
        .string();
}

std::string LibraryPath(const HostOptions& options)
{
    return options.library.empty() ? DefaultLibrary() : options.library;
}

// Read as the component reads it; settings that do not parse leave no component.
std::string PersistFile(const std::string& settings)
{
    try {
        return PersistentFilename(XmlObject(settings));
    } catch (...) {
        return "";
    }
}

// ": " and the text of an "error" reply, when it has one.
std::string Reason(const std::optional<ReplyElement>& reply)
{
    // Empty for a missing or different reply, so the caller can append the result without a test.
    if (!reply || !EqualsNoCase(reply->name, "error"))
        return "";
    const std::string text = Trimmed(reply->text);
    return text.empty() ? "" : ": " + text;
}

// An answers file wins over the terminal. Prompts are asked on standard error, which keeps them
// out of redirected standard output.
PromptAnswerer MakeAnswerer(const HostOptions& options)
{
    if (!options.answersFile.empty())
        return PromptAnswerer::FromFile(options.answersFile);
    if (isatty(STDIN_FILENO) != 0)
        return PromptAnswerer::Interactive(std::cin, std::cerr);
    return PromptAnswerer();
}

// Initialize ... Uninitialize around the session, with the callback registered.
int RunComponent(const HostOptions& options, std::ostream& out, std::ostream& err)
{
    // Declared before the library, so it is destroyed after it and outlives the component's use of
    // the callback.
    HostCallback callback(MakeAnswerer(options), options.events ? &err : nullptr);
    const ComponentLibrary library(LibraryPath(options));
    if (options.locale)
        library.InitializeTranslator(*options.locale);
    const std::string settings = BuildSettings(options);
    // Must be asked before Initialize, while the file is still as the last run left it. The result
    // lets HostSession skip its discovery.
    const bool restored = RestoresFrom(PersistFile(settings));
    library.Initialize(settings);
    HostCallback::Install(&callback);
    // Without a component the answer is the error that tells why Initialize failed.
    const std::string callbackAnswer = library.SetCallback(&HostCallback::Entry);
    if (!library.IsInitialized()) {
        HostCallback::Install(nullptr);
        err << "pcidiag: the component did not initialize" << Reason(ParseReply(callbackAnswer)) << "\n";
        return kExitUsage;
    }
    int status = kExitFailed;
    {
        // The enclosing block ends the watcher's life before Uninitialize, so its cancel handler
        // belongs to the session alone.
        CancelWatcher watcher([&library, &err](const std::string& cancel) {
            err << "pcidiag: canceling the test (it stops before its next try; Ctrl-C again ends pcidiag)" << std::endl;
            library.Execute(cancel);
        });
        status = HostSession(library, options, restored, &watcher, out, err).Run();
    }
    // Discards an event left from the session; otherwise it could be shown below as the reason for
    // a failed save.
    callback.TakeLastEvent();
    library.Uninitialize(settings);
    // A save that fails keeps the component and sends its reason as an event.
    if (library.IsInitialized()) {
        const std::string reason = callback.TakeLastEvent();
        err << "pcidiag: the component's state was not saved" << (reason.empty() ? "" : ": " + reason) << "\n";
        library.Discard();
        // Overrides the session's status: even when the tests passed, unsaved state makes the run
        // fail.
        status = kExitFailed;
    }
    HostCallback::Install(nullptr);
    return status;
}

}  // namespace

// Given settings are returned untouched, even when empty. Otherwise an attribute is written for
// each option that was set, so with none of them the element has no attributes.
std::string BuildSettings(const HostOptions& options)
{
    if (options.settings)
        return *options.settings;
    std::string settings = "<settings";
    if (!options.persistFile.empty())
        settings += " persistentFilename=\"" + EscapeXml(options.persistFile) + "\"";
    if (options.debug)
        settings += " debugEnabled=\"1\"";
    if (!options.componentName.empty())
        settings += " component=\"" + EscapeXml(options.componentName) + "\"";
    return settings + "/>";
}

int RunProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    HostOptions options;
    try {
        options = ParseHostOptions(arguments);
    } catch (const UsageError& error) {
        err << "pcidiag: " << error.what() << " (see pcidiag --help)\n";
        return kExitUsage;
    }
    if (options.command == HostCommand::Help) {
        out << HelpText();
        return kExitPassed;
    }
    // Set before the check below and before the library is loaded. The last argument makes
    // --machine replace a value already in the environment.
    if (!options.machineFile.empty())
        setenv(kMachineVariable, options.machineFile.c_str(), 1);
    if (const std::optional<std::string> fault = SelectedMachineFault()) {
        err << "pcidiag: the machine description does not load: " << *fault << "\n";
        return kExitUsage;
    }
    try {
        return RunComponent(options, out, err);
    } catch (const LoadError& error) {
        err << "pcidiag: " << error.what() << "\n";
        return kExitUsage;
    } catch (const std::exception& error) {
        err << "pcidiag: " << error.what() << "\n";
        return kExitUsage;
    }
}

}  // namespace pcidiag
