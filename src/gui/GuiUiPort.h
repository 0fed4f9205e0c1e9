#pragma once

#include "core/common/UiPort.h"

class TMainForm;

// What a copy run needs from the windows: the main window's status panels, gauge and
// job lock, the log window, the message-box wrapper and the confirmation dialog.
class GuiUiPort : public nimbra::UiPort {
public:
    explicit GuiUiPort(TMainForm& form) : form_(form) {}

    void setStatusText(int panel, const std::string& text) override;
    void setGauge(int percent, bool repaintNow) override;
    void processEvents() override;
    void playSound(nimbra::Sound sound) override;
    nimbra::Answer showMessage(nimbra::BoxKind kind, const std::string& text, nimbra::Buttons buttons) override;
    nimbra::ConfirmAnswer askConfirm(const nimbra::ConfirmQuestion& question) override;
    void setJobLock(bool locked) override;
    void clearLog() override;
    void appendLogWindow(const std::string& line) override;
    bool waitFor(const std::function<bool()>& task) override;

private:
    // Once the user has closed the main window the run is only winding down: it asks
    // and tells nothing more.
    bool windingDown() const;

    TMainForm& form_;
};
