#include "gui/GuiUiPort.h"

#include "gui/LogForm.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/OWCheckDlg.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <thread>

using nimbra::Answer;
using nimbra::Buttons;

void GuiUiPort::setStatusText(int panel, const std::string& text)
{
    form_.setStatusText(panel, QString::fromStdString(text));
}

void GuiUiPort::setGauge(int percent, bool repaintNow) { form_.setGauge(percent, repaintNow); }

void GuiUiPort::processEvents() { QCoreApplication::processEvents(); }

void GuiUiPort::playSound(nimbra::Sound sound)
{
    if (!windingDown())
        nimbra::gui::playSound(sound);
}

Answer GuiUiPort::showMessage(nimbra::BoxKind kind, const std::string& text, Buttons buttons)
{
    if (!windingDown())
        return nimbra::gui::showMessageBox(&form_, kind, text, buttons);
    switch (buttons) {
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

nimbra::ConfirmAnswer GuiUiPort::askConfirm(const nimbra::ConfirmQuestion& question)
{
    if (windingDown())
        return nimbra::ConfirmAnswer::Abort;
    return TOWCheckDlg::ask(question, &form_);
}

void GuiUiPort::setJobLock(bool locked) { form_.setJobLock(locked); }

void GuiUiPort::clearLog() { form_.logForm()->clear(); }

void GuiUiPort::appendLogWindow(const std::string& line) { form_.logForm()->appendLine(line); }

bool GuiUiPort::waitFor(const std::function<bool()>& task)
{
    QEventLoop loop;
    bool result = false;
    std::thread helper([&] {
        result = task();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    helper.join();
    return result;
}

bool GuiUiPort::windingDown() const { return form_.closeRequested(); }
