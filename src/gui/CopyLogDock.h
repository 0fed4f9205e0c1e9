#pragma once

#include <QDockWidget>
#include <QStringList>

#include <string>

class QPlainTextEdit;

// The copy log window: a dock client of the main window's dock site that can be
// floated and docked again. Closing it only hides it; it keeps every line of the run.
class CopyLogDock : public QDockWidget {
    Q_OBJECT
public:
    explicit CopyLogDock(QWidget* parent = nullptr);

    void clear();
    void appendLine(const std::string& line);
    // Adds the lines at the end in one step; the window lays out only what it shows.
    void appendLines(const QStringList& lines);
    QString text() const;

signals:
    // The window was closed by any means (its close button, the menu item).
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* logText_;
    bool resizedWhenFloating_ = false;
};
