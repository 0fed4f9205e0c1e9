/*
 * Stands in for the user interface of a run, so that tests can check what was shown and steer what
 * the user would answer. Calls arriving through UiPort land in public fields; many also add a line
 * to the shared events list, which gives their order across kinds. Gauge changes, waits, confirm
 * questions, log lines, file decisions, problems and warnings add none. Answers come from two
 * queues that a test fills beforehand, and hooks let it act in the middle of a run.
 */
#pragma once

#include "core/common/UiPort.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbra::test {

// Records everything a run shows and answers questions from a script.
class RecordingUi : public UiPort {
public:
    struct Box {
        BoxKind kind;
        std::string text;
        Buttons buttons;
    };

    std::vector<std::string> events;  // one readable line per call, in order
    std::vector<Box> boxes;
    std::vector<Sound> sounds;
    std::vector<std::string> logWindow;
    std::vector<std::pair<FileDecision, std::string>> decisions;
    std::vector<std::string> problems;
    std::vector<std::string> warnings;
    std::vector<ConfirmQuestion> questions;
    std::vector<std::int64_t> searchCounts;
    // Each new file overwrites these two; events keeps the earlier names, but not their sizes.
    std::string startedName;
    std::int64_t startedSize = 0;
    std::int64_t copyCount = 0;
    int gauge = 0;
    std::vector<int> gaugeRepaints;
    int processed = 0;
    bool jobLocked = false;

    std::deque<Answer> answers;  // for the questions of notices; default OK / Yes
    std::deque<ConfirmAnswer> confirmAnswers;
    std::function<void()> onProcessEvents;
    std::function<void()> onWait;  // as the window takes clicks while the run waits for the disk

    void searchCountChanged(std::int64_t count) override
    {
        searchCounts.push_back(count);
        events.push_back("search " + std::to_string(count));
    }
    void fileStarted(const std::string& name, std::int64_t size) override
    {
        startedName = name;
        startedSize = size;
        events.push_back("file " + name);
    }
    void copyCountChanged(std::int64_t count) override
    {
        copyCount = count;
        events.push_back("copied " + std::to_string(count));
    }
    void gaugeChanged(int percent, bool promptly) override
    {
        gauge = percent;
        // A change to 40 without promptly and then one to 41 with it leave gauge at 41 and
        // gaugeRepaints holding 41 alone.
        if (promptly)
            gaugeRepaints.push_back(percent);
    }
    void processEvents() override
    {
        ++processed;
        events.push_back("events");
        // The call is counted before the hook runs, so the hook sees processed at 1 on the first
        // call. Calling an empty std::function would throw.
        if (onProcessEvents)
            onProcessEvents();
    }
    void waitUntil(const std::function<bool()>& ended, Wakeup& wakeup) override
    {
        // Runs once per wait, ahead of the base class, so what the hook changes is already in
        // place when the waiting starts.
        if (onWait)
            onWait();
        UiPort::waitUntil(ended, wakeup);
    }
    void playSound(Sound sound) override
    {
        sounds.push_back(sound);
        events.push_back(std::string("sound ") + soundName(sound));
    }
    Answer notify(const Notice& notice) override
    {
        const NoticeBox box = texts::boxOf(notice);
        // Going through playSound puts the sound's line in events just before the box's own line.
        if (box.sound)
            playSound(*box.sound);
        boxes.push_back({box.kind, box.text, box.buttons});
        events.push_back(box.caption + ": " + box.text);
        if (!answers.empty()) {
            Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return box.accepted();
    }
    ConfirmAnswer askConfirm(const ConfirmQuestion& question) override
    {
        questions.push_back(question);
        // With one answer queued, the first question takes it and the second gets Yes.
        if (confirmAnswers.empty())
            return ConfirmAnswer::Yes;
        ConfirmAnswer a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    void setJobLock(bool locked) override
    {
        jobLocked = locked;
        events.push_back(locked ? "lock" : "unlock");
    }
    void clearLog() override
    {
        // Boxes, problems, warnings and earlier events outlive the clearing.
        logWindow.clear();
        decisions.clear();
        events.push_back("clear log");
    }
    void appendLogWindow(const std::string& line) override { logWindow.push_back(line); }
    void fileDecided(FileDecision decision, std::int64_t, const std::string& line, bool) override
    {
        // The line goes here alone, not into logWindow; the number and the flag are dropped.
        decisions.emplace_back(decision, line);
    }
    void reportProblem(const std::string& text) override { problems.push_back(text); }
    void reportWarning(const std::string& text) override { warnings.push_back(text); }
    // Most checks read the lines in the log file's form; a window's form is checked on its own.
    bool showsLogFileLines() const override { return fileLines; }
    bool fileLines = true;

    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (auto& b : boxes)
            texts.push_back(b.text);
        return texts;
    }

    static const char* soundName(Sound s)
    {
        switch (s) {
        case Sound::Default: return "default";
        case Sound::Warning: return "warning";
        case Sound::Question: return "question";
        }
        // playSound appends the result to a std::string, so this must not be a null pointer.
        return "";
    }
};

}  // namespace nimbra::test
