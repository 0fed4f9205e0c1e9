#include "cli/CommandLine.h"

#include "core/common/CopySettings.h"
#include "core/common/PlatformError.h"
#include "core/engine/CopyEngine.h"

#include <functional>
#include <map>
#include <sstream>

namespace nimbra::cli {
namespace {

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

bool validDay(const std::string& text)
{
    try {
        parseFilterDay(text);
        return text.find('/') != std::string::npos;
    } catch (const PlatformError&) {
        return false;
    }
}

}  // namespace

std::string usageText()
{
    return "Usage: nimbra-cli [OPTIONS] SOURCE DEST        one copy job\n"
           "       nimbra-cli [OPTIONS] --script FILE      the jobs of a script file\n"
           "\n"
           "Copies every file of SOURCE that is newer than its namesake in DEST.\n"
           "\n"
           "  --no-new              do not copy files that DEST lacks\n"
           "  --no-subdirs          do not descend into subfolders\n"
           "  --no-create-dirs      do not descend into subfolders that DEST lacks\n"
           "  --ask                 ask before each copy\n"
           "  --ask-overwrite       ask only before overwriting\n"
           "  --since YYYY/MM/DD    only files dated on or after that day\n"
           "  --only EXT[,EXT...]   only files with these extensions (up to ten)\n"
           "  --except EXT[,EXT...] every file except those with these extensions\n"
           "  --log                 write a log file per job (NByyyyMMddHHmmss.Log)\n"
           "  --log-dir DIR         write the dated log files into DIR\n"
           "  --log-file PATH       append the log lines to PATH\n"
           "  --settings            start from the desktop program's saved settings\n"
           "  --dry-run             copy, create and delete nothing; list what would be copied\n"
           "  -y, --yes             answer every question with OK or Yes\n"
           "  -q, --quiet           no progress display\n"
           "  -h, --help            this text\n"
           "      --version         version and build\n"
           "\n"
           "Exit status: 0 done; 1 done, but a walk stopped on a failure; 2 refused or error;\n"
           "3 aborted or cancelled.\n";
}

std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    std::vector<std::string> positional;
    const std::map<std::string, bool Options::*> flags = {
        {"--no-new", &Options::noNew},         {"--no-subdirs", &Options::noSubdirs},
        {"--no-create-dirs", &Options::noCreateDirs}, {"--ask", &Options::ask},
        {"--ask-overwrite", &Options::askOverwrite}, {"--log", &Options::log},
        {"--settings", &Options::useSettings}, {"--dry-run", &Options::dryRun},
        {"-y", &Options::yes},                 {"--yes", &Options::yes},
        {"-q", &Options::quiet},               {"--quiet", &Options::quiet},
        {"-h", &Options::help},                {"--help", &Options::help},
        {"--version", &Options::version},
    };
    const std::map<std::string, std::string Options::*> values = {
        {"--script", &Options::script}, {"--since", &Options::since},     {"--log-dir", &Options::logDir},
        {"--log-file", &Options::logFile},
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (auto f = flags.find(arg); f != flags.end()) {
            o.*(f->second) = true;
        } else if (auto v = values.find(arg); v != values.end() || arg == "--only" || arg == "--except") {
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return std::nullopt;
            }
            const std::string& value = args[++i];
            if (arg == "--only" || arg == "--except")
                (arg == "--only" ? o.only : o.except) = splitList(value);
            else
                o.*(v->second) = value;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    if (o.help || o.version)
        return o;
    if (!o.since.empty() && !validDay(o.since)) {
        error = "--since needs a day as YYYY/MM/DD, not '" + o.since + "'";
        return std::nullopt;
    }
    if (!o.only.empty() && !o.except.empty()) {
        error = "--only and --except cannot be used together";
        return std::nullopt;
    }
    if (o.only.size() > 10 || o.except.size() > 10) {
        error = "at most ten extensions can be given";
        return std::nullopt;
    }
    if (!o.script.empty() && !positional.empty()) {
        error = "give either SOURCE DEST or --script FILE";
        return std::nullopt;
    }
    if (positional.size() == 2) {
        o.source = positional[0];
        o.destination = positional[1];
    } else if (!positional.empty() || (o.script.empty() && !o.useSettings)) {
        error = "expected SOURCE and DEST, or --script FILE";
        return std::nullopt;
    }
    return o;
}

void applyDefaults(CopySettings& settings)
{
    settings.set(Switch::NewFileCopy, true);
    settings.set(Switch::SubDirCopy, true);
    settings.set(Switch::CreateSubDir, true);
    for (Switch s : {Switch::CopyCheck, Switch::OWCheck, Switch::LogFileCreate, Switch::LogFileNameSet,
                     Switch::SetDateCheck, Switch::ExtCheck})
        settings.set(s, false);
    settings.updateOptionControls();
}

void applyOptions(const Options& o, CopySettings& settings)
{
    if (o.noNew)
        settings.set(Switch::NewFileCopy, false);
    if (o.noSubdirs)
        settings.set(Switch::SubDirCopy, false);
    if (o.noCreateDirs)
        settings.set(Switch::CreateSubDir, false);
    if (o.ask || o.askOverwrite) {
        settings.set(Switch::CopyCheck, true);
        settings.set(Switch::OWCheck, o.askOverwrite);
    }
    if (!o.since.empty()) {
        settings.set(Switch::SetDateCheck, true);
        auto day = o.since;
        auto first = day.find('/');
        auto second = day.find('/', first + 1);
        settings.setText(TextField::SetDateY, day.substr(0, first));
        settings.setText(TextField::SetDateM, day.substr(first + 1, second - first - 1));
        settings.setText(TextField::SetDateD, second == std::string::npos ? "" : day.substr(second + 1));
    }
    const auto& extensions = o.only.empty() ? o.except : o.only;
    if (!extensions.empty()) {
        settings.set(Switch::ExtCheck, true);
        settings.set(Switch::Copied, !o.only.empty());
        for (int i = 0; i < kExtensionCount; ++i)
            settings.setText(extensionField(i), i < static_cast<int>(extensions.size()) ? extensions[i] : "");
    }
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
        settings.set(Switch::ScriptFileLoad, false);
        settings.setText(TextField::SourceFolder, o.source);
        settings.setText(TextField::DestFolder, o.destination);
        settings.updateOptionControls();
    }
}

}  // namespace nimbra::cli
