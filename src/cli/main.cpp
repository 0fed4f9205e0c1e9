// nimbra-cli: the copy engine and run on a terminal, for scheduled and remote use.

#include "cli/CommandLine.h"
#include "cli/SavedSettings.h"
#include "cli/StatusReport.h"
#include "cli/TerminalUi.h"
#include "core/common/Folders.h"
#include "core/common/PlatformError.h"
#include "core/common/Text.h"
#include "core/run/CopyRun.h"
#include "core/run/Session.h"
#include "core/settings/DestinationRecords.h"
#include "core/texts/Texts.h"
#include "os/Arguments.h"
#include "os/Clock.h"
#include "os/FileSystem.h"
#include "os/Paths.h"
#include "os/Terminal.h"

#include <iostream>

namespace {

using nimbra::RunOutcome;

// The run from its start to its end, what a stop left running included: Ctrl-C ends the
// run at once, but not the program, and a stopped job's checkpoint ends first.
RunOutcome copy(nimbra::Session& session, nimbra::UiPort& ui, const nimbra::cli::Options& options,
                nimbra::RunNumbers& numbers)
{
    nimbra::CopyRun copyRun(session, ui);
    copyRun.setDryRun(options.dryRun);
    // A run that answers its questions itself has nobody to ask about an unplugged disk.
    copyRun.setNewDestinationRule(options.newDestination ? nimbra::NewDestinationRule::Accept
                                      : options.yes      ? nimbra::NewDestinationRule::Refuse
                                                         : nimbra::NewDestinationRule::Ask);
    const RunOutcome outcome = copyRun.start();
    numbers = copyRun.numbers();
    return outcome;
}

// What the last jobs did, from the records the window shares; a file that is there but
// cannot be read is an error, never "nothing completed yet".
int showStatus()
{
    const std::unique_ptr<nimbra::os::FileSystem> fs = nimbra::os::makeNativeFileSystem();
    const nimbra::DestinationRecords records(*fs, nimbra::currentDestinationRecordsPath(fs->separator()));
    std::error_code error;
    const auto all = records.read(error);
    if (!all) {
        std::cerr << "nimbra-cli: "
                  << nimbra::texts::format(nimbra::texts::Id::CliStatusUnreadable,
                                           {nimbra::displayText(records.path()), nimbra::ioErrorText(error)})
                  << '\n';
        return 2;
    }
    std::cout << nimbra::cli::statusReport(*all, nimbra::os::systemClock());
    return 0;
}

int run(const nimbra::cli::Options& options)
{
    nimbra::Session session(nimbra::os::makeNativeFileSystem(), nimbra::os::systemClock(),
                            options.logDir.empty() ? nimbra::os::logFolder() : options.logDir);
    nimbra::CopySettings& settings = session.settings();
    if (options.useSettings) {
        std::string error;
        if (!nimbra::cli::loadSavedSettings(session, error)) {
            std::cerr << "nimbra-cli: " << error << '\n';
            return 2;
        }
    } else {
        nimbra::cli::applyDefaults(settings);
    }
    nimbra::cli::applyOptions(options, settings);

    nimbra::cli::TerminalUi::Mode mode;
    mode.yes = options.yes;
    mode.interactive = nimbra::os::isTerminal(nimbra::os::Stream::Input);
    mode.progress = !options.quiet && nimbra::os::isTerminal(nimbra::os::Stream::Error);
    mode.verbose = options.verbose;
    mode.quiet = options.quiet;
    mode.dryRun = options.dryRun;
    if (int width = nimbra::os::terminalWidth(nimbra::os::Stream::Error); width > 0)
        mode.columns = width;
    nimbra::cli::TerminalUi ui(session.state(), mode, std::cout, std::cerr, nimbra::os::readInputLine);

    nimbra::os::installInterruptHandler();
    const auto started = nimbra::cli::TerminalUi::Clock::now();
    nimbra::RunNumbers numbers;
    const RunOutcome outcome = copy(session, ui, options, numbers);
    std::cout.flush();
    ui.showSummary(nimbra::cli::TerminalUi::Clock::now() - started, numbers);
    return nimbra::exitStatusOf(outcome);
}

}  // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    nimbra::os::prepareStandardStreams();
    nimbra::texts::useSystemLanguage();
    std::string error;
    auto options = nimbra::cli::parseCommandLine(nimbra::os::commandLineArguments(argc, argv), error);
    if (!options) {
        std::cerr << "nimbra-cli: " << error << '\n' << nimbra::texts::text(nimbra::texts::Id::CliTryHelp) << '\n';
        return 2;
    }
    if (options->help) {
        std::cout << nimbra::cli::usageText();
        return 0;
    }
    if (options->version) {
        std::cout << "nimbra-cli " << NIMBRA_VERSION << " (built " << __DATE__ << ")\n";
        return 0;
    }
    if (options->status)
        return showStatus();
    // The job's folders and the log file's name are made native by the run, as typed ones are.
    const char separator = nimbra::os::pathSeparator();
    options->script = nimbra::nativeSeparators(options->script, separator);
    options->logDir = nimbra::nativeSeparators(options->logDir, separator);
    return run(*options);
}
