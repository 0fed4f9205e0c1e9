/*
 * Holds the program's wording in one constant table, each row pairing an identifier with a
 * Japanese and an English form, and hands the table out as a read-only view. Code elsewhere names
 * a text by its identifier and supplies the values for its markers: the settings file's refusal
 * formats CannotWrite with its path as %1. The markers are numbered, not positional, so a sentence
 * may use them out of order, as DestinationMovedQuestion does with %3 before %2. Both forms of a
 * row share one numbering, so a marker changed in one must change in the other. Pieces such as
 * CliSummaryFailures begin with their own comma, to read on from earlier text.
 */
#include "core/texts/Catalogue.h"

namespace nimbra::texts {
namespace {

using enum Id;

// One row per text: its name, the Japanese form, the English form.
const Entry kEntries[] = {
    {CaptionWarning, "警告", "Warning"},
    {CaptionError, "エラー", "Error"},
    {CaptionInformation, "情報", "Information"},
    {CaptionConfirmation, "確認", "Confirmation"},
    {ProgramName, "Nimbra", "Nimbra"},
    {ButtonOk, "OK", "OK"},
    {ButtonCancel, "キャンセル", "Cancel"},
    {ButtonYes, "はい(&Y)", "&Yes"},
    {ButtonNo, "いいえ(&N)", "&No"},

    {IoFileNotFound, "ファイルが見つかりません", "File not found"},
    {IoPathNotFound, "ファイル名の指定が間違っています", "The file name is wrong"},
    {IoTooManyOpenFiles, "オープンしたファイルが多すぎます", "Too many open files"},
    {IoAccessDenied, "ファイルへのアクセスが拒否されました", "Access to the file was denied"},
    {IoReadPastEnd, "ファイルの末尾以降を読み込みました", "Read past the end of the file"},
    {IoDiskFull, "ディスクがいっぱいです", "The disk is full"},
    {IoReadOnlyMedium, "書き込み禁止のメディアです", "The medium is write-protected"},
    {IoNameNotAllowed, "この名前はここでは使えません", "This name cannot be used here"},
    {IoFileTooLarge, "このファイルシステムには大きすぎるファイルです", "The file is too large for this file system"},
    {IoNameTooLong, "名前が長すぎます", "The name is too long"},
    {IoInputOutput, "デバイスの入出力エラーです", "Input/output error on the device"},
    {IoFileExists, "同じ名前のファイルがあります", "A file of the same name exists"},
    {IoInUse, "ほかのプログラムが使用中です", "Another program is using it"},
    {IoOther, "I/O エラー (%1)", "I/O error (%1)"},
    {NotAnInteger, "'%1' は整数ではありません", "'%1' is not an integer"},
    {CliBadWorkers, "'%1' は 1 から 64 までの数ではありません", "'%1' is not a number from 1 to 64"},
    {NotADay, "'%1' は日付ではありません", "'%1' is not a date"},
    {CannotWrite, "%1 に書き込めません", "Cannot write %1"},

    {DestinationFull, "書き込み先のディスクがいっぱいです。", "The destination disk is full."},
    {SourceUnreadable, "コピーもとファイルが読み込めません: %1\n%2", "The source file cannot be read: %1\n%2"},
    {FolderUnreadable, "フォルダ[%1]が読めません: %2", "Cannot read the folder [%1]: %2"},
    {FolderIsFileInDestination, "コピー元にある[%1]ﾌｫﾙﾀﾞはコピー先にファイルとして存在するのでコピーできません。",
     "The folder [%1] of the source cannot be copied: the destination has a file of that name."},
    {NamesClashInDestination, "コピー先では[%1]と[%2]が同じファイルになるため、[%2]はコピーしませんでした。",
     "In the destination [%1] and [%2] would be one file: [%2] was not copied."},
    {SourceReplaced, "調べた後でほかのファイルに置き換わりました",
     "another file took its place after it was looked at"},
    {FileTooLargeForFat, "FAT のディスクには 4 GiB 以上のファイルを置けません",
     "A FAT disk cannot hold a file of 4 GiB or more"},
    {FileFailed, "コピーできませんでした: %1: %2", "Not copied: %1: %2"},
    {EndWithFailedFiles, "処理終了しましたが、%1 個のファイルをコピーできませんでした。",
     "Done, but %1 files could not be copied."},
    {EndWithOneFailedFile, "処理終了しましたが、1 個のファイルをコピーできませんでした。",
     "Done, but 1 file could not be copied."},
    {ReadBackDiffers, "[%1]を読み返すと、コピー元と違っていました。次回もう一度コピーします。",
     "[%1] did not read back as its source: it will be copied again next time."},
    {ReadBackUnreadable, "[%1]を読み返せませんでした: %2。次回もう一度コピーします。",
     "[%1] could not be read back: %2. It will be copied again next time."},
    {EndWithUnverifiedFiles,
     "処理終了しましたが、%1 個のファイルは読み返してもコピー元と同じだと確かめられませんでした ([%2] ほか)。"
     "次回もう一度コピーします。",
     "Done, but %1 files could not be confirmed as their sources by reading them back ([%2] and others): they will "
     "be copied again next time."},
    {EndWithOneUnverifiedFile,
     "処理終了しましたが、[%1]は読み返してもコピー元と同じだと確かめられませんでした。次回もう一度コピーします。",
     "Done, but [%1] could not be confirmed as its source by reading it back: it will be copied again next time."},
    {StatusReadingBack, "読み返し中: %1", "Reading back: %1"},
    {DestinationNewerWarning, "コピー先のファイルのほうが新しいのでコピーしませんでした: %1",
     "Not copied, the destination file is newer: %1"},
    {SourceChangedWhileCopied, "[%1]はコピー中に変更されました。次回もう一度コピーします。",
     "[%1] changed while it was copied: it will be copied again next time."},
    {DatesNotKept,
     "コピー先[%1]のディスクはファイルの日付を保持しません。コピーしたファイルは毎回変更されたように見え、"
     "毎回コピーされます。停電に対する保護もファイルの日付が保持されることに頼っているため、"
     "このディスクでは働きません。",
     "The disk of the destination [%1] does not keep file dates: these files will look changed on every run and be "
     "copied every time. The protection against power cuts relies on dates that stick, so it does not hold on this "
     "disk."},
    {DatesKeptLater,
     "コピー先[%1]のディスクはファイルの日付を保持しません。コピーしたファイルはコピー元より新しく見え、"
     "コピー元の変更がコピーされないことがあります。停電に対する保護もファイルの日付が保持されることに頼っているため、"
     "このディスクでは働きません。",
     "The disk of the destination [%1] does not keep file dates: these files will look newer than their sources, and "
     "changes to the sources may not be copied. The protection against power cuts relies on dates that stick, so it "
     "does not hold on this disk."},
    {StatusSearch, "ｻｰﾁ：%1", "Searched: %1"},
    {StatusCopied, "コピー：%1", "Copied: %1"},
    {OverallProgress, "全体 %1%", "Overall %1%"},
    {StatusSize, "%1bytes", "%1 bytes"},

    {ScriptFileMissing, "スクリプトファイル[%1]がありません。", "The script file [%1] does not exist."},
    {EndDone, "処理終了しました。", "Done."},
    {EndNothingToCopy, "コピーするファイルはありませんでした。", "There were no files to copy."},
    {EndWithErrors, "処理終了しましたが、エラーがありました。", "Done, but there were errors."},
    {EndWithUnreadFolders, "処理終了しましたが、読めないフォルダがありました。",
     "Done, but some folders could not be read."},
    {DryRunMark, "(ドライラン)", "(dry run)"},
    {SourceNotGiven, "コピーもとフォルダが指定されていません。", "No source folder is given."},
    {SourceMissing, "コピーもとフォルダが存在しません。", "The source folder does not exist."},
    {DestinationNotGiven, "コピー先フォルダが指定されていません。", "No destination folder is given."},
    {DestinationMissing, "コピー先フォルダが存在しません。", "The destination folder does not exist."},
    {DestinationCreateQuestion, "コピー先フォルダが存在しません。作成しますか?",
     "The destination folder does not exist. Create it?"},
    {DestinationGoneQuestion,
     "コピー先フォルダ[%1]がありません。前回はディスク %2 にありました。ディスクがつながっていないのかもしれません。\n"
     "この場所にフォルダを作成してコピーしますか?",
     "The destination folder [%1] is not there. Last time it was on the disk %2, which may not be connected.\n"
     "Create the folder in this place and copy?"},
    {DestinationMovedQuestion,
     "コピー先フォルダ[%1]は前回と別のディスク %3 にあります。前回はディスク %2 にありました。\n"
     "このディスクにコピーしますか?",
     "The destination folder [%1] is on another disk, %3, than last time, when it was on %2.\n"
     "Copy to this disk?"},
    {DestinationGoneRefused,
     "コピー先フォルダ[%1]がありません。前回はディスク %2 にありました。確認なしには作成もコピーもしません"
     "(この場所で良ければ nimbra-cli --new-destination)。",
     "The destination folder [%1] is not there. Last time it was on the disk %2. Nothing is created or copied "
     "unasked (nimbra-cli --new-destination accepts the new place)."},
    {DestinationMovedRefused,
     "コピー先フォルダ[%1]は前回と別のディスク %3 にあります。前回はディスク %2 "
     "にありました。確認なしにはコピーしません"
     "(このディスクで良ければ nimbra-cli --new-destination)。",
     "The destination folder [%1] is on another disk, %3, than last time, when it was on %2. Nothing is copied "
     "unasked (nimbra-cli --new-destination accepts the new place)."},
    {DestinationNotRemembered, "コピー先のディスクを記録できませんでした。\n%1: %2",
     "The destination's disk could not be remembered.\n%1: %2"},
    {FolderNotCreated, "フォルダが作成できませんでした。", "The folder could not be created."},
    {SameFolders, "コピー元とコピー先フォルダが同じです。", "The source and destination folders are the same."},
    {StartQuestion, "コピー開始していいですか？", "Start copying?"},
    {RunAborted, "コピーを中止しました。", "Copying was stopped."},
    {SettingsFolderFailed,
     "作業用フォルダが作成できませんでした。\nディスクがいっぱいでないか、異常がないか確認してください。",
     "The working folder could not be created.\nCheck that the disk is not full and works properly."},
    {WriteFailedAt, "%1\n%2", "%1\n%2"},
    {DryRunEnd, "%1 %2", "%1 %2"},
    {ScriptPause, "%1", "%1"},
    {PlatformFailure, "%1", "%1"},

    {MainLabelInitial, "コピーしたいフォルダを指定してください。", "Choose the folders to copy."},
    {MainLabelScript, "ｽｸﾘﾌﾟﾄが設定されています。", "A script is set."},
    {MainLabelFolders, "ｺﾋﾟｰしたいﾌｫﾙﾀﾞを指定してください。", "Choose the folders to copy."},
    {WindowTitle, "Nimbra 日付を比較してコピー ver4.0", "Nimbra - copy by comparing dates ver4.0"},
    {FolderPickerTitle, "ﾄﾞﾗｲﾌﾞかﾌｫﾙﾀﾞを選択して下さい。", "Choose a drive or a folder."},
    {StatusSearchInitial, "サーチ：", "Searched:"},
    {StatusNameInitial, "ファイル名：", "File:"},
    {StatusSizeInitial, "サイズ：", "Size:"},
    {StatusCountInitial, "コピー数：", "Copied:"},
    {ActionQuit, "終了", "Quit"},
    {ActionStart, "コピー開始", "Start"},
    {ActionStartupPosition, "起動時の設定", "Start-up"},
    {ActionOptions, "オプション", "Options"},
    {MenuOperation, "操作(&S)", "&Copy"},
    {MenuShowLog, "コピーログウィンドウの表示", "Show the copy log window"},
    {MenuSettings, "環境設定(&E)", "&Settings"},
    {MenuHelp, "ヘルプ(&H)", "&Help"},
    {MenuHelpContents, "ヘルプ(&H)", "&Help"},
    {MenuAbout, "バージョン情報(&A)", "&About"},
    {CheckNewFiles, "新規に作成されたファイルもコピーする", "Copy new files too"},
    {CheckSubfolders, "下位のフォルダもチェック対象にする", "Check subfolders too"},
    {CheckCreateFolders, "コピー先に存在しないフォルダは作成する", "Create folders the destination lacks"},
    {CheckConfirm, "コピーの時確認のダイアログボックスを表示する", "Ask before each copy"},
    {CheckConfirmOverwriteOnly, "上書きの時のみ確認する", "Ask only before overwriting"},
    {Browse, "参照", "Browse"},
    {LabelSource, "コピーもと：", "Source:"},
    {LabelDestination, "コピー先：", "Destination:"},
    {EjectButton, "ディスクの取り出し", "Eject"},
    {StopButton, "中止", "Stop"},
    {SettingsUnreadableNotSaved, "%1 が読めないため、設定は保存しません。",
     "%1 cannot be read, so the settings are not saved."},
    {QuitWithoutSaving, "%1\n設定を保存せずに終了しますか?", "%1\nQuit without saving the settings?"},
    {CopyLogWindow, "コピーログ", "Copy log"},
    {EjectInvalidDrive, "ﾊﾝﾄﾞﾙが無効です。このﾄﾞﾗｲﾌﾞは操作できません。",
     "The handle is not valid. This drive cannot be used."},
    {EjectBusy, "このﾄﾞﾗｲﾌﾞは使用中の可能性があるため取り出せません。",
     "This drive may be in use, so it cannot be ejected."},
    {EjectNoService, "ディスク管理サービス(UDisks2)に接続できないため取り出せません。",
     "The disk service (UDisks2) cannot be reached, so the drive cannot be ejected."},

    {PositionTitle, "メインウィンドウの表示位置", "Position of the main window"},
    {PositionGroup, "表示したい位置を選択してください。", "Choose where the window opens."},
    {PositionLeftTop, "左上", "Top left"},
    {PositionLeftBottom, "左下", "Bottom left"},
    {PositionRightTop, "右上", "Top right"},
    {PositionRightBottom, "右下", "Bottom right"},
    {PositionCentre, "中央", "Centre"},
    {PositionLastExit, "前回の終了位置", "Where it was last closed"},

    {ConfirmOverwriteTitle, "ﾌｧｲﾙの上書きの確認", "Confirm overwriting a file"},
    {ConfirmNewFileTitle, "ファイルコピーの確認", "Confirm copying a file"},
    {ConfirmCurrentFile, "現在のﾌｧｲﾙ", "Current file"},
    {ConfirmOverwriteQuestion, "に次の新しいﾌｧｲﾙを上書きしますか?", "Overwrite it with this newer file?"},
    {ConfirmNewFileQuestion, "よろしいですか?", "Go ahead?"},
    {ConfirmAlreadyExists, "コピー先には既に'%1'ファイルが存在します。", "The destination already has '%1'."},
    {ConfirmWillCopy, "ファイル'%1'をコピーします。", "The file '%1' will be copied."},
    {ConfirmSize, "サイズ:%1Bytes", "Size:%1 bytes"},
    {ConfirmDate, "更新日時: %1", "Modified: %1"},
    {ConfirmYes, "はい", "Yes"},
    {ConfirmYesToAll, "すべてはい", "Yes to all"},
    {ConfirmSkip, "このファイルはキャンセル", "Skip this file"},
    {ConfirmAbort, "ｺﾋﾟｰ処理の中止", "Stop copying"},

    {OptionsTitle, "オプション設定", "Options"},
    {OptionScript, "スクリプトで実行する", "Run a script"},
    {OptionScriptFile, "スクリプトファイル", "Script file"},
    {OptionKeepVersions, "置き換えるファイルを残す", "Keep replaced files"},
    {OptionVersionDays, "日後に消す", "days, then remove"},
    {OptionVersionDaysHint, "空欄なら消しません", "Empty: kept for good"},
    {OptionKeepGoing, "コピーできないファイルがあっても続ける", "Go on past files that cannot be copied"},
    {OptionVerify, "書き込んだファイルを読み返して確かめる", "Read back and check what was written"},
    {OptionLog, "コピーログファイルを作成する", "Write a copy log file"},
    {OptionLogName, "ログファイル名を指定する", "Log file name"},
    {OptionDate, "指定日以降をチェックする", "Only files dated on or after"},
    {OptionExtensions, "拡張子を指定する", "Filter by extension"},
    {OptionExtensionsLead, "指定したものを", "Those listed:"},
    {OptionCopied, "コピーする", "copied"},
    {OptionNotCopied, "コピーしない", "not copied"},
    {FilterScriptFiles, "ｽｸﾘﾌﾟﾄﾌｧｲﾙ(*.nbs)", "Script files (*.nbs)"},
    {FilterTextFiles, "ﾃｷｽﾄﾌｧｲﾙ(*.txt)", "Text files (*.txt)"},
    {FilterAllFiles, "すべて(*)", "All files (*)"},

    {CliUsage,
     "使い方: nimbra-cli [オプション] コピーもと コピー先   一つのコピー\n"
     "        nimbra-cli [オプション] --script ファイル    スクリプトファイルのコピー\n"
     "\n"
     "コピーもとのファイルのうち、コピー先の同じ名前のファイルより新しいものをコピーします。\n"
     "\n"
     "      --no-new              コピー先にないファイルはコピーしない\n"
     "      --no-subdirs          下位のフォルダはチェックしない\n"
     "      --no-create-dirs      コピー先にないフォルダには入らない\n"
     "      --ask                 コピーのたびに確認する\n"
     "      --ask-overwrite       上書きの時のみ確認する\n"
     "      --since 日付          その日以降の日付のファイルだけ (YYYY/MM/DD か YYYY-MM-DD)\n"
     "      --only 拡張子[,...]   この拡張子のファイルだけ (10 個まで)\n"
     "      --except 拡張子[,...] この拡張子以外のファイル\n"
     "      --log                 コピーごとにログファイルを書く (NByyyyMMddHHmmss.Log)\n"
     "      --log-dir フォルダ    日付のログファイルをこのフォルダに書く\n"
     "      --log-file パス       ログをこのファイルに追加する\n"
     "      --settings            デスクトップ版の保存された設定から始める\n"
     "      --keep-versions       置き換えるファイルをコピー先の .nimbra-versions に残す\n"
     "      --version-days 日数   残したファイルをこの日数が過ぎたら消す (--keep-versions を含む)\n"
     "      --keep-going          コピーできないファイルがあっても続ける\n"
     "      --remote-workers 数   ネットワーク上のコピー先で同時に運ぶファイルの数 (1〜64、既定 8)\n"
     "      --verify              コピーしたファイルをディスクから読み返し、コピー元と比べる\n"
     "      --new-destination     コピー先が前回と別のディスクにあるか、なくなっていても\n"
     "                            コピーし、新しい場所を記録する\n"
     "      --status              コピー先ごとに、最後にコピーを終えた日時と結果を表示する\n"
     "  -n, --dry-run             何も尋ねず書き込まず、コピーするファイルを表示する\n"
     "  -v, --verbose             ファイルごとの判定 (コピー、最新、対象外、キャンセル) を表示する\n"
     "  -y, --yes                 すべての問いに OK / はい と答える (コピー先のディスクの\n"
     "                            問いを除く: そのジョブは拒否)\n"
     "  -q, --quiet               エラーと尋ねる質問のほかは何も表示しない\n"
     "  -h, --help                この説明\n"
     "      --version             バージョン\n"
     "\n"
     "短いオプションはまとめて書けます (-nyq)。\n"
     "終了ステータス: 0 終了; 1 終了したが、途中で失敗があった; 2 拒否またはエラー;\n"
     "3 中止またはキャンセル。\n",
     "Usage: nimbra-cli [OPTIONS] SOURCE DEST        one copy job\n"
     "       nimbra-cli [OPTIONS] --script FILE      the jobs of a script file\n"
     "\n"
     "Copies every file of SOURCE that is newer than its namesake in DEST.\n"
     "\n"
     "      --no-new              do not copy files that DEST lacks\n"
     "      --no-subdirs          do not descend into subfolders\n"
     "      --no-create-dirs      do not descend into subfolders that DEST lacks\n"
     "      --ask                 ask before each copy\n"
     "      --ask-overwrite       ask only before overwriting\n"
     "      --since DAY           only files dated on or after DAY (YYYY/MM/DD or YYYY-MM-DD)\n"
     "      --only EXT[,EXT...]   only files with these extensions (up to ten)\n"
     "      --except EXT[,EXT...] every file except those with these extensions\n"
     "      --log                 write a log file per job (NByyyyMMddHHmmss.Log)\n"
     "      --log-dir DIR         write the dated log files into DIR\n"
     "      --log-file PATH       append the log lines to PATH\n"
     "      --settings            start from the desktop program's saved settings\n"
     "      --keep-versions       keep each file a copy replaces in DEST's .nimbra-versions\n"
     "      --version-days DAYS   remove kept files after DAYS days (implies --keep-versions)\n"
     "      --keep-going          go on past files that cannot be copied\n"
     "      --remote-workers N    files moved at once to a DEST over a network (1 to 64,\n"
     "                            8 by default)\n"
     "      --verify              read each copy back from the disk and compare it with\n"
     "                            its source\n"
     "      --new-destination     copy even when DEST is gone or on another disk than\n"
     "                            last time, and remember the new place\n"
     "      --status              show when a job last completed into each destination\n"
     "                            folder, and how it went\n"
     "  -n, --dry-run             ask and write nothing; list what would be copied\n"
     "  -v, --verbose             list each file's decision (copied, up to date, filtered,\n"
     "                            declined)\n"
     "  -y, --yes                 answer every question with OK or Yes, except the one\n"
     "                            about DEST's disk: that job is refused\n"
     "  -q, --quiet               print nothing but errors and the questions asked\n"
     "  -h, --help                this text\n"
     "      --version             version and build\n"
     "\n"
     "Short options combine (-nyq).\n"
     "Exit status: 0 done; 1 done, but a walk stopped on a failure; 2 refused or error;\n"
     "3 aborted or cancelled.\n"},
    {CliTryHelp, "詳しくは 'nimbra-cli --help' を見てください。", "Try 'nimbra-cli --help' for more information."},
    {CliUnknownOption, "不明なオプション '%1'", "unknown option '%1'"},
    {CliNeedsValue, "オプション '%1' には値が必要です", "option '%1' requires an argument"},
    {CliUnexpectedValue, "オプション '%1' は値をとりません", "option '%1' takes no argument"},
    {CliBadDay, "--since には YYYY/MM/DD か YYYY-MM-DD の日付が必要です: '%1'",
     "--since needs a day as YYYY/MM/DD or YYYY-MM-DD, not '%1'"},
    {CliOnlyAndExcept, "--only と --except は同時に使えません", "--only and --except cannot be used together"},
    {CliTooManyExtensions, "拡張子は 10 個までです", "at most ten extensions can be given"},
    {CliScriptOrFolders, "コピーもととコピー先か、--script ファイルのどちらかを指定してください",
     "give either SOURCE DEST or --script FILE"},
    {CliExpectedFolders, "コピーもととコピー先か、--script ファイルを指定してください",
     "expected SOURCE and DEST, or --script FILE"},
    {CliSettingsNotFound, "デスクトップ版の設定ファイルが見つかりません",
     "the settings file of the desktop program cannot be found"},
    {CliSettingsUnreadable, "設定ファイル %1 が読めません", "cannot read the settings file %1"},
    {CliAskOkCancel, " [OK/キャンセル: o/c] ", " [OK/Cancel: o/c] "},
    {CliAskYesNo, " [はい/いいえ: y/n] ", " [yes/no: y/n] "},
    {CliAskConfirm, " [y=はい a=すべてはい n=このファイルはキャンセル q=ｺﾋﾟｰ処理の中止] ",
     " [y=yes a=yes to all n=skip this file q=stop copying] "},
    {CliConfirmOverwrite,
     "コピー先には既に'%1'ファイルが存在します。\n"
     "  現在のﾌｧｲﾙ: サイズ:%2Bytes 更新日時: %3\n"
     "  新しいﾌｧｲﾙ: サイズ:%4Bytes 更新日時: %5\n"
     "  上書きしますか?",
     "The destination already has '%1'.\n"
     "  current file: size:%2 bytes modified: %3\n"
     "  new file:     size:%4 bytes modified: %5\n"
     "  Overwrite it?"},
    {CliConfirmNewFile, "ファイル'%1'をコピーします。 サイズ:%2Bytes 更新日時: %3 よろしいですか?",
     "Copy the file '%1'? size:%2 bytes modified: %3"},
    {CliDecisionCopied, "コピー", "copied"},
    {CliDecisionWouldCopy, "コピー予定", "would copy"},
    {CliDecisionUpToDate, "最新", "up to date"},
    {CliDecisionFiltered, "対象外", "filtered"},
    {CliDecisionDeclined, "キャンセル", "declined"},
    {CliDecisionFailed, "失敗", "failed"},
    {CliDecisionDestinationNewer, "コピー先が新しい", "destination newer"},
    {CliRunSoFar, "%1  [計 %2 %3]", "%1  [%2 %3]"},
    {CliProgress, "%1  %2/%3  [計 %4 %5]", "%1  %2/%3  [%4 %5]"},
    {CliProgressLarge, "%1  %2/%3  %6/s 残り %7  [計 %4 %5]", "%1  %2/%3  %6/s %7 left  [%4 %5]"},
    {CliSummary, "%1、%2 をコピーしました (%3)%4", "Copied %1, %2 in %3%4"},
    {CliSummaryDryRun, "%1、%2 をコピーします%3 (ドライラン)", "Would copy %1, %2%3 (dry run)"},
    {CliSummaryNewerDestinations, "、コピー先が新しい %1 件", ", %1 newer in the destination"},
    {CliSummaryFailures, "、失敗 %1 件", ", %1 failed"},
    {CliFileCountOne, "%1 ファイル", "%1 file"},
    {CliFileCountMany, "%1 ファイル", "%1 files"},
    {CliAskAgain, "答えが分かりません。", "Answer not understood."},
    {EndNumbers, "コピー %1、最新 %2、スキップ %3、失敗 %4", "Copied %1, up to date %2, skipped %3, failed %4"},
    {EndNumbersNewer, "、コピー先が新しい %1", ", destination newer %1"},
    {EndNumbersKept, "、旧版の保存 %1", ", old versions kept %1"},
    {CliSummaryUpToDate, "、最新 %1 件", ", %1 up to date"},
    {CliSummarySkipped, "、スキップ %1 件", ", %1 skipped"},
    {CliSummaryKept, "、旧版の保存 %1 件", ", %1 old versions kept"},
    {LogSize, "サイズ:", "Size:"},
    {LogDate, "Date:", "Date:"},
    {LogAborted, "Aborted!", "Aborted!"},
    {LogSizeShown, "サイズ:", "Size:"},
    {LogDateShown, "日付:", "Date:"},
    {LogAbortedShown, "中止しました。", "Aborted!"},
    {SourceNotAFolder, "コピーもとはフォルダではなくファイルです。", "The source is a file, not a folder."},
    {DestinationNotAFolder, "コピー先はフォルダではなくファイルです。", "The destination is a file, not a folder."},
    {EjectNoDrive, "取り出すドライブがありません。", "There is no drive to eject."},
    {GuiDescription, "コピー元フォルダの新しいファイルでコピー先フォルダを最新にします。",
     "Brings a destination folder up to date from a source folder."},
    {GuiScriptOption, "起動時に FILE のジョブを実行し、終わったら終了します。",
     "Runs the jobs of FILE at start-up and ends with the run."},
    {GuiFolderArguments, "コピーもとフォルダとコピー先フォルダ: 二つの欄に入ります。",
     "The source and destination folders: they fill the two boxes."},
    {GuiHelpOption, "このヘルプを表示する。", "Displays this help."},
    {CliStatusNothing, "コピーを最後まで終えたコピー先はまだありません。",
     "No job has completed into any destination folder yet."},
    {CliStatusCompleted, "%1 に完了: %2", "completed %1: %2"},
    {CliStatusCompletedWithFailures, "%1 に完了 (失敗あり): %2", "completed with failures %1: %2"},
    {CliStatusNoTime, "完了 (日時の記録なし)", "completed (no time recorded)"},
    {CliStatusCopied, "コピー %1 件", "%1 copied"},
    {CliStatusDisk, "ディスク %1", "disk %1"},
    {CliStatusUnreadable, "コピー先の記録 %1 が読めません: %2", "cannot read the destination records %1: %2"},

    {MenuAutomaticBackup, "自動バックアップ", "Automatic backup"},
    {AutomaticBackupTitle, "自動バックアップ", "Automatic backup"},
    {AutoStartWithDesktop, "デスクトップと一緒に起動する", "Start with the desktop"},
    {AutoScheduleOff, "スケジュールなし", "No schedule"},
    {AutoScheduleDaily, "毎日この時刻に:", "Every day at"},
    {AutoScheduleEvery, "この時間ごとに:", "Every"},
    {AutoScheduleHours, "時間", "hours"},
    {AutoReminderDays, "完了しないまま過ぎたら知らせる日数 (0 は知らせない):",
     "Remind me after this many days without a completed backup (0: never):"},
    {AutoRunWhenDiskArrives, "コピー先のディスクが接続されたら実行する",
     "Run when the destination's disk is plugged in"},
    {AutoEjectAfterDiskRun, "その実行の後でディスクを取り出す", "Eject the disk after that run"},
    {AutoTimeInvalid, "時刻は HH:MM の形で入力してください。", "Give the time as HH:MM."},
    {AutostartNotWritten, "デスクトップと一緒に起動する設定を書き込めません: %1",
     "Cannot set Nimbra to start with the desktop: %1"},
    {TrayOpenWindow, "ウィンドウを開く", "Open the window"},
    {TrayRunNow, "今すぐ実行", "Run now"},
    {TrayToolTip, "Nimbra 自動バックアップ", "Nimbra automatic backup"},
    {TrayMissing,
     "デスクトップにシステムトレイがないため、Nimbra はアイコンなしで動作し、スケジュールどおりに実行します。",
     "The desktop has no system tray: Nimbra runs without an icon and keeps to its schedule."},
    {CompanionRunCompleted, "バックアップが完了しました", "Backup completed"},
    {CompanionRunWithFailures, "バックアップは完了しましたが、コピーできないファイルがありました",
     "Backup completed, but some files could not be copied"},
    {CompanionRunNotCompleted, "バックアップは完了しませんでした", "Backup did not complete"},
    {CompanionAnsweredNo, "質問には「いいえ」と答えました: %1", "A question was answered \"no\": %1"},
    {CompanionFileNotConfirmed, "確認が必要なためコピーしませんでした: %1",
     "Not copied, as it asks for a confirmation: %1"},
    {CompanionOpenLog, "ログを開く", "Open the log"},
    {ReminderTitle, "バックアップを確認してください", "Check your backup"},
    {ReminderOverdue, "%1 へのバックアップは %2 日以上完了していません。",
     "No backup to %1 has completed for %2 days or more."},
    {ReminderNever, "%1 へのバックアップはまだ一度も完了していません。", "No backup to %1 has completed yet."},
    {GuiBackgroundOption, "ウィンドウなしで起動し、トレイのアイコンからスケジュールどおりにジョブを実行します。",
     "Starts without a window, with an icon in the tray, and runs the job on its schedule."},
    {CompanionAlreadyRunning, "Nimbra の自動バックアップはもう動いています。",
     "Nimbra's automatic backup is running already."},
};

// Stops the build when an identifier is added without its row, or a row is removed while its
// identifier stays. This relies on Count standing last in the enumeration with the values before
// it running up from 0 without gaps, since only then is its value the number of texts. The check
// compares totals alone: with one row written twice and another left out, the two sides would
// still be equal, so a new row needs its own identifier checked by eye. The order of the rows is
// not checked here either.
static_assert(std::size(kEntries) == static_cast<std::size_t>(Id::Count), "one row for every text");

}  // namespace

// The array converts to a span that takes its length from the array's type, so a new row is
// included without any count to update here. Nothing is copied: the span points into the table
// itself, which has static storage, so a caller may keep the view after the call without owning or
// freeing anything. The entries are const through it. As the table has internal linkage, this
// function is how other source files reach it, and they get the rows in the order written above,
// one position per row from 0 to Count - 1.
std::span<const Entry> catalogue() { return kEntries; }

}  // namespace nimbra::texts
