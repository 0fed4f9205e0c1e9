/*
 * Turns the program's arguments into an Options value and then writes that value into the settings
 * model. parseCommandLine makes two passes over one Parser: parse sorts the arguments into
 * switches, values and positional folders, and check applies the rules that need the whole line,
 * rewriting the day and assigning the folders. Either pass stops at its first failure with a
 * message in the parser. applyOptions relies on check having run, and since it mostly changes only
 * what was asked for, applyDefaults has to come before it or it would undo the options.
 */
#include "cli/CommandLine.h"

#include "core/common/CopySettings.h"
#include "core/common/Text.h"
#include "core/engine/CopiesAhead.h"
#include "core/engine/CopyEngine.h"
#include "core/texts/Texts.h"

#include <algorithm>

#include <map>
#include <sstream>

namespace nimbra::cli {
namespace {

std::vector<std::string> splitList(const std::string& text)
{
    // Blank pieces are dropped but the others are not trimmed: "jpg,,png" gives two items, while
    // "jpg, png" gives "jpg" and " png".
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (item.find_first_not_of(" \t") != std::string::npos)
            items.push_back(item);
    return items;
}

// The day as the date filter takes it, "Y/M/D"; the ISO form "Y-M-D" is accepted too.
std::optional<std::string> filterDay(std::string text)
{
    // Dashes are turned only when there is no slash at all, so a mixed text reaches readFilterDay
    // as typed.
    if (text.find('/') == std::string::npos)
        std::replace(text.begin(), text.end(), '-', '/');
    // A text with neither separator is refused here whatever readFilterDay makes of it, because
    // applyOptions splits the day at its slashes.
    if (text.find('/') == std::string::npos || !readFilterDay(text))
        return std::nullopt;
    return text;
}

// The state of one parse. The positional arguments stay unjudged until check, since whether
// folders are wanted depends on options that may come after them.
struct Parser {
    Options options;
    std::vector<std::string> positional;
    std::string error;

    // Always returns false, so a caller can record the message and give up in one return
    // statement.
    bool fail(texts::Id id, const std::string& argument = {})
    {
        error = texts::format(id, {argument});
        return false;
    }

    // A switch by its long name or its one letter.
    bool setFlag(const std::string& name)
    {
        // Long names and single letters share this table, each leading to the member it sets. A
        // letter and its long name point to the same member, so giving both is harmless.
        static const std::map<std::string, bool Options::*> kFlags = {
            {"no-new", &Options::noNew},
            {"no-subdirs", &Options::noSubdirs},
            {"no-create-dirs", &Options::noCreateDirs},
            {"ask", &Options::ask},
            {"ask-overwrite", &Options::askOverwrite},
            {"log", &Options::log},
            {"settings", &Options::useSettings},
            {"keep-versions", &Options::keepVersions},
            {"keep-going", &Options::keepGoing},
            {"verify", &Options::verify},
            {"new-destination", &Options::newDestination},
            {"dry-run", &Options::dryRun},
            {"n", &Options::dryRun},
            {"verbose", &Options::verbose},
            {"v", &Options::verbose},
            {"yes", &Options::yes},
            {"y", &Options::yes},
            {"quiet", &Options::quiet},
            {"q", &Options::quiet},
            {"help", &Options::help},
            {"h", &Options::help},
            {"version", &Options::version},
            {"status", &Options::status},
        };
        auto flag = kFlags.find(name);
        if (flag == kFlags.end())
            return false;
        options.*(flag->second) = true;
        return true;
    }

    // A name added here needs its own branch in setValue too, where the last branch takes whatever
    // is left as the log file.
    bool takesValue(const std::string& name) const
    {
        return name == "script" || name == "since" || name == "log-dir" || name == "log-file" || name == "only"
            || name == "except" || name == "version-days" || name == "remote-workers";
    }

    void setValue(const std::string& name, const std::string& value)
    {
        // A repeated option replaces the earlier list or value instead of adding to it.
        if (name == "only" || name == "except")
            (name == "only" ? options.only : options.except) = splitList(value);
        else if (name == "script")
            options.script = value;
        else if (name == "since")
            options.since = value;
        else if (name == "log-dir")
            options.logDir = value;
        else if (name == "version-days")
            options.versionDays = value;
        else if (name == "remote-workers")
            options.remoteWorkers = value;
        else
            options.logFile = value;
    }

    // "--name", "--name=value" or "--name value".
    bool longOption(const std::string& arg, const std::vector<std::string>& args, std::size_t& i)
    {
        // For "--since=2024-01-02" the equals sign is at 7, so the name is the 5 characters from
        // position 2, "since". Without one, the name runs to the end.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const std::string shown = "--" + name;
        if (takesValue(name)) {
            if (equals != std::string::npos) {
                setValue(name, arg.substr(equals + 1));
                return true;
            }
            // The next argument is taken as the value even when it begins with a dash.
            if (i + 1 >= args.size())
                return fail(texts::Id::CliNeedsValue, shown);
            // i is the index of the loop in parse, so advancing it here keeps the value from being
            // read again as an argument of its own.
            setValue(name, args[++i]);
            return true;
        }
        // The length test keeps "--n" from matching the single letters that share the table with
        // the long names.
        if (name.size() < 2 || !setFlag(name))
            return fail(texts::Id::CliUnknownOption, equals == std::string::npos ? arg : shown);
        if (equals != std::string::npos)
            return fail(texts::Id::CliUnexpectedValue, shown);
        return true;
    }

    // "-yq": each letter a switch of its own.
    bool shortOptions(const std::string& arg)
    {
        // Starts past the dash. Letters before an unknown one have already been set, which does
        // not matter because the whole parse then fails.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const std::string letter(1, arg[k]);
            if (!setFlag(letter))
                return fail(texts::Id::CliUnknownOption, "-" + letter);
        }
        return true;
    }

    bool parse(const std::vector<std::string>& args)
    {
        // Set by "--", after which a folder whose name begins with a dash can be given.
        bool optionsEnded = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // An empty argument and a lone "-" count as positional.
            if (optionsEnded || arg.size() < 2 || arg[0] != '-')
                positional.push_back(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (arg[1] == '-' ? !longOption(arg, args, i) : !shortOptions(arg))
                return false;
        }
        return true;
    }

    // Runs after parse, because these rules compare options that may come in any order. The first
    // broken rule decides the message.
    bool check()
    {
        Options& o = options;
        if (!o.since.empty()) {
            auto day = filterDay(o.since);
            if (!day)
                return fail(texts::Id::CliBadDay, o.since);
            // Kept in the slash form, which applyOptions takes apart without checking again.
            o.since = *day;
        }
        if (!o.versionDays.empty()) {
            const auto days = parseInt32(o.versionDays);
            // The digit test refuses a sign or a blank even where the number itself would be in
            // range, and zero days is refused as well.
            if (!days || *days < 1 || o.versionDays.find_first_not_of("0123456789") != std::string::npos)
                return fail(texts::Id::NotAnInteger, o.versionDays);
            // Giving an age for kept versions implies keeping them.
            o.keepVersions = true;
        }
        if (!o.remoteWorkers.empty() && !readRemoteWorkers(o.remoteWorkers))
            return fail(texts::Id::CliBadWorkers, o.remoteWorkers);
        if (!o.only.empty() && !o.except.empty())
            return fail(texts::Id::CliOnlyAndExcept);
        // Ten extensions pass and eleven fail. applyOptions fills a fixed number of fields and
        // would silently pass over entries beyond them.
        if (o.only.size() > 10 || o.except.size() > 10)
            return fail(texts::Id::CliTooManyExtensions);
        if (!o.script.empty() && !positional.empty())
            return fail(texts::Id::CliScriptOrFolders);
        // Exactly two folders are taken, source first. None is accepted only with a script or the
        // saved settings; one or three fail in each case.
        if (positional.size() == 2) {
            o.source = positional[0];
            o.destination = positional[1];
        } else if (!positional.empty() || (o.script.empty() && !o.useSettings)) {
            return fail(texts::Id::CliExpectedFolders);
        }
        return true;
    }
};

}  // namespace

std::string usageText() { return texts::text(texts::Id::CliUsage); }

std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    Parser parser;
    // Kept apart from the check below so that a malformed argument is still an error next to
    // --help, while the rules of check are waived.
    const bool parsed = parser.parse(args);
    // These run no job, so they want no folders.
    const bool runsNoJob = parser.options.help || parser.options.version || parser.options.status;
    if (!parsed || (!runsNoJob && !parser.check())) {
        error = parser.error;
        return std::nullopt;
    }
    return parser.options;
}

// Sets switches only; the text fields keep what they hold.
void applyDefaults(CopySettings& settings)
{
    settings.set(Switch::NewFileCopy, true);
    settings.set(Switch::SubDirCopy, true);
    settings.set(Switch::CreateSubDir, true);
    for (Switch s : {Switch::CopyCheck, Switch::OWCheck, Switch::LogFileCreate, Switch::LogFileNameSet,
                     Switch::SetDateCheck, Switch::ExtCheck, Switch::KeepVersions, Switch::KeepGoing, Switch::Verify})
        settings.set(s, false);
    settings.updateOptionControls();
}

// An option that was not given leaves the setting under it as it was, so saved settings show
// through.
void applyOptions(const Options& o, CopySettings& settings)
{
    if (o.noNew)
        settings.set(Switch::NewFileCopy, false);
    if (o.noSubdirs)
        settings.set(Switch::SubDirCopy, false);
    if (o.noCreateDirs)
        settings.set(Switch::CreateSubDir, false);
    // Asking about overwrites implies asking at all. OWCheck is written in both cases, so a plain
    // --ask also clears a saved true.
    if (o.ask || o.askOverwrite) {
        settings.set(Switch::CopyCheck, true);
        settings.set(Switch::OWCheck, o.askOverwrite);
    }
    if (!o.since.empty()) {
        settings.set(Switch::SetDateCheck, true);
        auto day = o.since;
        // For "2024/1/15" the slashes are at 4 and 6, giving "2024", "1" and "15". Without a
        // second slash the month takes the rest and the day is left empty.
        auto first = day.find('/');
        auto second = day.find('/', first + 1);
        settings.setText(TextField::SetDateY, day.substr(0, first));
        settings.setText(TextField::SetDateM, day.substr(first + 1, second - first - 1));
        settings.setText(TextField::SetDateD, second == std::string::npos ? "" : day.substr(second + 1));
    }
    // check lets at most one of the two lists be filled, and Copied records which one it was.
    const auto& extensions = o.only.empty() ? o.except : o.only;
    if (!extensions.empty()) {
        settings.set(Switch::ExtCheck, true);
        settings.set(Switch::Copied, !o.only.empty());
        // Fields past the end of the list are emptied, or saved extensions would mix with the ones
        // given.
        for (int i = 0; i < kExtensionCount; ++i)
            settings.setText(extensionField(i), i < static_cast<int>(extensions.size()) ? extensions[i] : "");
    }
    if (o.keepVersions) {
        settings.set(Switch::KeepVersions, true);
        // Written even when empty, so --keep-versions alone clears a saved number of days.
        settings.setText(TextField::VersionDays, o.versionDays);
    }
    if (o.keepGoing)
        settings.set(Switch::KeepGoing, true);
    if (o.verify)
        settings.set(Switch::Verify, true);
    if (!o.remoteWorkers.empty())
        settings.setText(TextField::RemoteWorkers, o.remoteWorkers);
    // Naming a log folder or file is enough to turn logging on.
    if (o.log || !o.logDir.empty() || !o.logFile.empty())
        settings.set(Switch::LogFileCreate, true);
    if (!o.logFile.empty()) {
        settings.set(Switch::LogFileNameSet, true);
        settings.setText(TextField::LogFileName, o.logFile);
    }
    settings.updateOptionControls();
    // Script mode locks the folder switches as it does in the desktop program, so a
    // script copies the same files from either front end.
    if (!o.script.empty()) {
        settings.set(Switch::ScriptFileLoad, true);
        settings.setText(TextField::ScriptFileName, o.script);
    } else if (!o.source.empty()) {
        // Clears a script mode left by the saved settings. With neither a script nor folders
        // given, the saved choice stands.
        settings.set(Switch::ScriptFileLoad, false);
        settings.setText(TextField::SourceFolder, o.source);
        settings.setText(TextField::DestFolder, o.destination);
        settings.updateOptionControls();
    }
}

}  // namespace nimbra::cli
