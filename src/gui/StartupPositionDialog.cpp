#include "gui/StartupPositionDialog.h"

#include "core/common/PlatformError.h"
#include "gui/DialogFrame.h"
#include "gui/MessageBoxes.h"
#include "gui/UiText.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using nimbra::gui::uiText;
using nimbra::texts::Id;

namespace {

// These numbers are what the settings store. They also index kRadios, serve as button ids and
// select the case in placementFor, so a new order would change the meaning of stored values.
enum PositionCode { LeftTop, LeftBottom, RightTop, RightBottom, Centre, LastExit, CodeCount };

constexpr int kClientWidth = 251;
constexpr int kClientHeight = 198;

// Room left below the window for the taskbar at the bottom corners.
constexpr int kTaskbarAllowance = 28;

struct RadioButtonInfo {
    const char* name;
    nimbra::texts::Id caption;
    int row;
    int column;
};

// In code order, each at its place on the screen-shaped grid.
constexpr RadioButtonInfo kRadios[CodeCount] = {
    {"leftTopButton", Id::PositionLeftTop, 0, 0},   {"leftBottomButton", Id::PositionLeftBottom, 2, 0},
    {"rightTopButton", Id::PositionRightTop, 0, 2}, {"rightBottomButton", Id::PositionRightBottom, 2, 2},
    {"centreButton", Id::PositionCentre, 1, 1},     {"lastExitButton", Id::PositionLastExit, 3, 0},
};

// Tab order as the buttons sit on the screen: 左上, 右上, 中央, 左下, 右下, 前回の終了位置.
constexpr PositionCode kTabOrder[CodeCount] = {LeftTop, RightTop, Centre, LeftBottom, RightBottom, LastExit};

Qt::Alignment alignmentOf(int column)
{
    return column == 0 ? Qt::AlignLeft : column == 1 ? Qt::AlignHCenter : Qt::AlignRight;
}

}  // namespace

StartupPositionDialog::StartupPositionDialog(nimbra::AppSettings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("startupPositionDialog"));
    setWindowTitle(uiText(Id::PositionTitle));

    auto* group = new QGroupBox(uiText(Id::PositionGroup), this);
    group->setObjectName(QStringLiteral("positionGroup"));
    auto* grid = new QGridLayout(group);
    // The button's id is its position code.
    auto* choices = new QButtonGroup(this);
    for (int code = 0; code < CodeCount; ++code) {
        const RadioButtonInfo& radio = kRadios[code];
        auto* button = new QRadioButton(uiText(radio.caption), group);
        button->setObjectName(QString::fromLatin1(radio.name));
        choices->addButton(button, code);
        if (code == LastExit)
            grid->addWidget(button, radio.row, 0, 1, 3, Qt::AlignHCenter);
        else
            grid->addWidget(button, radio.row, radio.column, alignmentOf(radio.column));
    }
    for (int i = 1; i < CodeCount; ++i)
        setTabOrder(choices->button(kTabOrder[i - 1]), choices->button(kTabOrder[i]));

    auto* box = new QDialogButtonBox(this);
    QPushButton* ok = box->addButton(uiText(Id::ButtonOk), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(uiText(Id::ButtonCancel), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(ok, &QPushButton::clicked, this, &StartupPositionDialog::storeChoice);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(box);
    nimbra::gui::setUpDialogFrame(*this, kClientWidth, kClientHeight);
    // Larger fonts than the dialog font need more room than the classic client area.
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));

    binder_.bind(
        choices,
        [&settings] {
            // A stored code outside 0 to 5 leaves 左上 selected.
            const int stored = settings.readStartupPosition();
            return stored >= 0 && stored < CodeCount ? stored : LeftTop;
        },
        [&settings](int code) { settings.writeStartupPosition(code); });
    binder_.loadAll();
}

void StartupPositionDialog::storeChoice()
{
    try {
        binder_.storeAll();
    } catch (const nimbra::PlatformError& error) {
        // The dialog closes after the message too, so an accepted result does not tell the caller
        // that the code was stored.
        nimbra::gui::showPlatformError(this, error.what());
    }
    accept();
}

void StartupPositionDialog::showEvent(QShowEvent* event)
{
    nimbra::gui::centreOnScreen(*this);
    QDialog::showEvent(event);
}

StartupPlacement placementFor(const nimbra::MainWindowPosition& stored, QRect primaryScreen, QSize created)
{
    // On a 1920×1080 screen at the origin, a window created as 800×600 goes to x 1920 - 800 = 1120
    // and y 1080 - 600 - 28 = 452 for the bottom right corner. The origin is added because the
    // primary screen need not start at 0,0.
    const int W = primaryScreen.width(), H = primaryScreen.height(), w = created.width(), h = created.height();
    const QPoint origin = primaryScreen.topLeft();
    switch (stored.code) {
    case LeftTop: return {origin};
    case LeftBottom: return {origin + QPoint(0, H - h - kTaskbarAllowance)};
    case RightTop: return {origin + QPoint(W - w, 0)};
    case RightBottom: return {origin + QPoint(W - w, H - h - kTaskbarAllowance)};
    // The stored corner is only provisional here; the flag tells the caller to centre the window
    // later.
    case Centre: return {{stored.left, stored.top}, true};
    // The last position is kept on its screen once the stored size is known (placeMainWindow).
    default: return {{stored.left, stored.top}};
    }
}

QPoint centredOnScreen(QRect screen, QSize window)
{
    // An 800×600 window on 1920×1080 gets the offsets 560 and 240. For a window larger than the
    // screen the difference is negative, and 0 keeps its top-left corner visible.
    const int left = std::max(0, (screen.width() - window.width()) / 2);
    const int top = std::max(0, (screen.height() - window.height()) / 2);
    return screen.topLeft() + QPoint(left, top);
}

QRect keptOnScreen(QRect window, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return window;
    QRect screen = screens.front();
    // Starting at 0 means a screen must really overlap the window to replace the first one; on a
    // tie the earlier screen stays.
    qint64 largest = 0;
    for (const QRect& candidate : screens) {
        const QRect common = candidate.intersected(window);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > largest) {
            largest = area;
            screen = candidate;
        }
    }
    // Shrinking comes first: std::clamp needs a lower bound no greater than the upper one, which a
    // window wider than the screen would break.
    window.setSize(window.size().boundedTo(screen.size()));
    // QRect's right() is left + width - 1, hence the + 1. An 800-wide window at x 1700 on a
    // 1920-wide screen at 0 moves to 1919 + 1 - 800 = 1120.
    window.moveLeft(std::clamp(window.left(), screen.left(), screen.right() + 1 - window.width()));
    window.moveTop(std::clamp(window.top(), screen.top(), screen.bottom() + 1 - window.height()));
    return window;
}

bool placeMainWindow(QWidget& window, const nimbra::MainWindowPosition& stored, const QList<QRect>& screens)
{
    // This must run before the resizes below, because the corners are reckoned with the size as
    // created.
    StartupPlacement placement = placementFor(stored, screens.front(), window.size());
    window.move(placement.topLeft);
    // The minimum size raises a stored size that is too small.
    window.resize(stored.width, window.height());
    window.resize(window.width(), stored.height);
    // The corners were reckoned with the size as created; the stored size can push the
    // window past the screen's edges, out of the user's reach.
    const QRect kept = keptOnScreen(QRect(window.pos(), window.size()), screens);
    window.resize(kept.size());
    window.move(kept.topLeft());
    return placement.centreWhenShown;
}

namespace {

// Waits for the first exposure of the window: the frame's size is known from then on.
class FrameKeeper : public QObject {
public:
    FrameKeeper(QWidget& window, std::function<QList<QRect>()> screens)
        : QObject(&window), window_(window), screens_(std::move(screens))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An expose event also arrives when a window becomes hidden, so the exposed state is
        // checked as well.
        if (event->type() == QEvent::Expose && window_.windowHandle() && window_.windowHandle()->isExposed()) {
            // Removed first, since the resize and move below can bring further expose events.
            watched->removeEventFilter(this);
            const QRect frame = window_.frameGeometry();
            const QRect kept = keptOnScreen(frame, screens_());
            if (kept != frame) {
                // Resizing counts the area inside the frame, so the excess of the frame is taken
                // off that area: a frame 1120 high on a screen 1080 high costs the window 40. The
                // move below does count the frame, so it takes the kept corner as it is.
                window_.resize(window_.size() - (frame.size() - kept.size()));
                window_.move(kept.topLeft());
            }
            // The object is still inside its own handler and cannot be deleted at once.
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
    std::function<QList<QRect>()> screens_;
};

}  // namespace

void keepFrameOnScreenOnceShown(QWidget& window, std::function<QList<QRect>()> screens)
{
    window.winId();  // the platform window whose exposure is awaited
    // Expose events go to the QWindow, not to the widget. The keeper is a child of the widget and
    // goes with it if no exposure comes. The screens are asked for only at the exposure, so the
    // list is current then.
    window.windowHandle()->installEventFilter(new FrameKeeper(window, std::move(screens)));
}

QList<QRect> screenGeometries()
{
    QList<QRect> screens;
    // The primary goes first because placeMainWindow reckons with the front entry and keptOnScreen
    // falls back to it. The geometry is that of the full screen, taskbar included.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->geometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->geometry();
    if (screens.isEmpty())
        screens << QRect(0, 0, 1024, 768);
    return screens;
}
