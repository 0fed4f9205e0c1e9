#include "gui/MainForm.h"
#include "gui/UdisksDrives.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    prepareApplication();
    nimbra::UdisksDrives drives;
    MainFormServices services;
    services.drives = &drives;
    TMainForm mainForm(services);
    if (mainForm.startupFailed())
        return 1;
    mainForm.show();
    return app.exec();
}
