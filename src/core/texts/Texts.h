#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace nimbra {

enum class Language { Japanese, English };

namespace texts {

// Every text a person reads, by name. The Japanese forms are the program's own words;
// the English forms stand beside them in Catalogue.cpp. "%1".."%9" mark the arguments.
enum class Id {
    // Message boxes
    CaptionWarning,
    CaptionError,
    CaptionInformation,
    CaptionConfirmation,
    ProgramName,
    ButtonOk,
    ButtonCancel,
    ButtonYes,
    ButtonNo,

    // Input/output errors
    IoFileNotFound,
    IoPathNotFound,
    IoTooManyOpenFiles,
    IoAccessDenied,
    IoReadPastEnd,
    IoDiskFull,
    IoReadOnlyMedium,
    IoNameNotAllowed,
    IoFileTooLarge,
    IoNameTooLong,
    IoInputOutput,
    IoFileExists,
    IoInUse,
    IoOther,
    NotAnInteger,
    CliBadWorkers,
    NotADay,
    CannotWrite,

    // The walk and the transfer
    DestinationFull,
    SourceUnreadable,
    FolderUnreadable,
    FolderIsFileInDestination,
    NamesClashInDestination,
    SourceReplaced,
    FileTooLargeForFat,
    FileFailed,
    EndWithFailedFiles,
    EndWithOneFailedFile,
    ReadBackDiffers,
    ReadBackUnreadable,
    EndWithUnverifiedFiles,
    EndWithOneUnverifiedFile,
    StatusReadingBack,
    DestinationNewerWarning,
    SourceChangedWhileCopied,
    DatesNotKept,
    DatesKeptLater,
    StatusSearch,
    StatusCopied,
    OverallProgress,
    StatusSize,

    // The run
    ScriptFileMissing,
    EndDone,
    EndNothingToCopy,
    EndWithErrors,
    EndWithUnreadFolders,
    DryRunMark,
    SourceNotGiven,
    SourceMissing,
    DestinationNotGiven,
    DestinationMissing,
    DestinationCreateQuestion,
    DestinationGoneQuestion,
    DestinationMovedQuestion,
    DestinationGoneRefused,
    DestinationMovedRefused,
    DestinationNotRemembered,
    FolderNotCreated,
    SameFolders,
    StartQuestion,
    RunAborted,
    SettingsFolderFailed,
    // Frames of notices put together from other texts
    WriteFailedAt,
    DryRunEnd,
    ScriptPause,
    PlatformFailure,

    // Main window
    MainLabelInitial,
    MainLabelScript,
    MainLabelFolders,
    WindowTitle,
    FolderPickerTitle,
    StatusSearchInitial,
    StatusNameInitial,
    StatusSizeInitial,
    StatusCountInitial,
    ActionQuit,
    ActionStart,
    ActionStartupPosition,
    ActionOptions,
    MenuOperation,
    MenuShowLog,
    MenuSettings,
    MenuHelp,
    MenuHelpContents,
    MenuAbout,
    CheckNewFiles,
    CheckSubfolders,
    CheckCreateFolders,
    CheckConfirm,
    CheckConfirmOverwriteOnly,
    Browse,
    LabelSource,
    LabelDestination,
    EjectButton,
    StopButton,
    SettingsUnreadableNotSaved,
    QuitWithoutSaving,
    CopyLogWindow,
    EjectInvalidDrive,
    EjectBusy,
    EjectNoService,

    // Start-up position dialog
    PositionTitle,
    PositionGroup,
    PositionLeftTop,
    PositionLeftBottom,
    PositionRightTop,
    PositionRightBottom,
    PositionCentre,
    PositionLastExit,

    // Copy confirmation dialog
    ConfirmOverwriteTitle,
    ConfirmNewFileTitle,
    ConfirmCurrentFile,
    ConfirmOverwriteQuestion,
    ConfirmNewFileQuestion,
    ConfirmAlreadyExists,
    ConfirmWillCopy,
    ConfirmSize,
    ConfirmDate,
    ConfirmYes,
    ConfirmYesToAll,
    ConfirmSkip,
    ConfirmAbort,

    // Options dialog
    OptionsTitle,
    OptionScript,
    OptionScriptFile,
    OptionKeepVersions,
    OptionVersionDays,
    OptionVersionDaysHint,
    OptionKeepGoing,
    OptionVerify,
    OptionLog,
    OptionLogName,
    OptionDate,
    OptionExtensions,
    OptionExtensionsLead,
    OptionCopied,
    OptionNotCopied,
    FilterScriptFiles,
    FilterTextFiles,
    FilterAllFiles,

    // Command line
    CliUsage,
    CliTryHelp,
    CliUnknownOption,
    CliNeedsValue,
    CliUnexpectedValue,
    CliBadDay,
    CliOnlyAndExcept,
    CliTooManyExtensions,
    CliScriptOrFolders,
    CliExpectedFolders,
    CliSettingsNotFound,
    CliSettingsUnreadable,
    CliAskOkCancel,
    CliAskYesNo,
    CliAskConfirm,
    CliConfirmOverwrite,
    CliConfirmNewFile,
    CliDecisionCopied,
    CliDecisionWouldCopy,
    CliDecisionUpToDate,
    CliDecisionFiltered,
    CliDecisionDeclined,
    CliDecisionFailed,
    CliDecisionDestinationNewer,
    CliRunSoFar,
    CliProgress,
    CliProgressLarge,
    CliSummary,
    CliSummaryDryRun,
    CliSummaryNewerDestinations,
    CliSummaryFailures,
    CliFileCountOne,
    CliFileCountMany,
    CliAskAgain,
    EndNumbers,
    EndNumbersNewer,
    EndNumbersKept,
    CliSummaryUpToDate,
    CliSummarySkipped,
    CliSummaryKept,
    LogSize,
    LogDate,
    LogAborted,
    LogSizeShown,
    LogDateShown,
    LogAbortedShown,
    SourceNotAFolder,
    DestinationNotAFolder,
    EjectNoDrive,
    GuiDescription,
    GuiScriptOption,
    GuiFolderArguments,
    GuiHelpOption,
    CliStatusNothing,
    CliStatusCompleted,
    CliStatusCompletedWithFailures,
    CliStatusNoTime,
    CliStatusCopied,
    CliStatusDisk,
    CliStatusUnreadable,

    // The companion
    MenuAutomaticBackup,
    AutomaticBackupTitle,
    AutoStartWithDesktop,
    AutoScheduleOff,
    AutoScheduleDaily,
    AutoScheduleEvery,
    AutoScheduleHours,
    AutoReminderDays,
    AutoRunWhenDiskArrives,
    AutoEjectAfterDiskRun,
    AutoTimeInvalid,
    AutostartNotWritten,
    TrayOpenWindow,
    TrayRunNow,
    TrayToolTip,
    TrayMissing,
    CompanionRunCompleted,
    CompanionRunWithFailures,
    CompanionRunNotCompleted,
    CompanionAnsweredNo,
    CompanionFileNotConfirmed,
    CompanionOpenLog,
    ReminderTitle,
    ReminderOverdue,
    ReminderNever,
    GuiBackgroundOption,
    CompanionAlreadyRunning,

    Count
};

// Chosen once at start-up, before any window or run exists.
void setLanguage(Language language);
Language language();
// Japanese for a Japanese locale and for C or POSIX (the program's home), English for any
// other ("en_GB.UTF-8", "de_DE"). A list "de:ja:en" as LANGUAGE gives it is read in order:
// the first of the two languages named decides, else English.
Language languageOfLocale(std::string_view localeName);
// The language of the person's locale, as the OS layer reports it.
void useSystemLanguage();

const std::string& text(Id id);
const std::string& textIn(Language language, Id id);
// The text with "%1".."%9" replaced by the arguments in order.
std::string format(Id id, std::initializer_list<std::string_view> arguments);
std::string format(Id id, std::span<const std::string> arguments);

}  // namespace texts
}  // namespace nimbra
