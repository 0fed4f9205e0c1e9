#pragma once

#include "core/settings/AppSettings.h"

#include <QDialog>
#include <QPoint>
#include <QSize>

#include <array>

class QRadioButton;

// The start-up position dialog: edits the stored start-up position code, which takes
// effect at the next start. A fresh dialog is made for every use.
class TDispPosForm : public QDialog {
    Q_OBJECT
public:
    TDispPosForm(nimbra::AppSettings& settings, QWidget* parent = nullptr);

    // The code of the selected radio button, 0 when none is.
    int selectedCode() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OKBitBtnClick();

    nimbra::AppSettings& settings_;
    // In code order: 左上, 左下, 右上, 右下, 中央, 前回の終了位置.
    std::array<QRadioButton*, 6> buttons_{};
};

// Where the main window goes at start-up. The arithmetic uses the window's size as
// created; the stored size is applied afterwards.
struct StartupPlacement {
    QPoint topLeft;
    bool centreWhenShown = false;  // code 4: centred once the final size is known
};

StartupPlacement placementFor(const nimbra::MainFormPos& stored, QSize screen, QSize created);
// The top-left corner that centres a window of this size, never above or left of the screen.
QPoint centredOnScreen(QSize screen, QSize window);
// Places and sizes the main window from the stored bounds; true when it is to be centred
// when first shown.
bool PlaceMainWindow(QWidget& window, const nimbra::MainFormPos& stored, QSize screen);
// The size of the primary screen.
QSize primaryScreenSize();
