#pragma once

#include <optional>
#include <string>
#include <vector>

namespace nimbra {
class CopySettings;
}

namespace nimbra::cli {

struct Options {
    std::string source;
    std::string destination;
    std::string script;
    bool noNew = false;
    bool noSubdirs = false;
    bool noCreateDirs = false;
    bool ask = false;
    bool askOverwrite = false;
    std::string since;  // Y/M/D as the date filter takes it (YYYY-MM-DD is turned into it)
    std::vector<std::string> only;
    std::vector<std::string> except;
    bool log = false;
    std::string logDir;
    std::string logFile;
    bool useSettings = false;
    bool keepVersions = false;
    std::string versionDays;    // kept versions older than this are removed; empty: kept for good
    std::string remoteWorkers;  // files moved at once on a remote destination; empty: the settings'
    bool keepGoing = false;
    bool verify = false;
    bool newDestination = false;
    bool dryRun = false;
    bool verbose = false;
    bool yes = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    bool status = false;  // only tells what the last jobs did
};

// Parses the arguments; on bad input returns nullopt with a message in `error`.
std::optional<Options> parseCommandLine(const std::vector<std::string>& args, std::string& error);

// Puts the options into the settings model, on top of what it holds.
void applyOptions(const Options& options, CopySettings& settings);

// The switches' values when the saved settings are not used.
void applyDefaults(CopySettings& settings);

std::string usageText();

}  // namespace nimbra::cli
