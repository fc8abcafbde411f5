#include "program/Ending.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "platform/core/end_signals.h"
#include "platform/core/run_folder.h"
#include "protocols/DocumentOutput.h"
#include "protocols/core/pdf_converter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <csignal>
#include <pthread.h>
#include <filesystem>
#include <string>

namespace {

// A run's switching back takes seconds, also when the sensor no longer
// answers; a closing still going on after this is stuck.
constexpr int kForcedEndMs = 30000;

// As Escape would: the dialog's own reject, or the box's escape button. Queued,
// so that whatever the dismissal opens is not waited for here.
void DismissOpenDialog()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        QMetaObject::invokeMethod(popup, "close", Qt::QueuedConnection);
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box && box->escapeButton())
        QMetaObject::invokeMethod(box->escapeButton(), "click", Qt::QueuedConnection);
    else if (auto *dialog = qobject_cast<QDialog *>(modal))
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
}

} // namespace

void EndProgramAsTheCloseBoxDoes()
{
    // Nothing needs the office any more: it goes now, also while it starts.
    OfficeConverter::shared().shutDown();

    // Nobody answers a question now: open dialogs go, as do those the
    // closing opens; once the main window has closed, the program quits.
    auto *closing = new QTimer(qApp);
    closing->setInterval(100);
    const QPointer<TMainForm> main = MainForm;
    QObject::connect(closing, &QTimer::timeout, qApp, [main] {
        DismissOpenDialog();
        if (!main || !main->isVisible())
            QCoreApplication::quit();
    });
    closing->start();
    DismissOpenDialog();
    if (main)
        main->close();
    else
        QCoreApplication::quit();
}

void InstallProgramEnding()
{
    // The folders are made here: a signal meanwhile waits for the handler.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    EndSignals::Install([](int) { EndProgramAsTheCloseBoxDoes(); },
                        // A UI thread that never came back: what outlives the
                        // process goes without it.
                        [runFolder = RunFolder().toStdString(),
                         profile = CurrentPdfConverter().profileFolder.toStdString()] {
                            if (const qint64 group = OfficeConverter::sharedGroup(); group > 0)
                                ::kill(-pid_t(group), SIGKILL);
                            std::error_code ignored;
                            for (const std::string &folder : {runFolder, profile})
                                if (!folder.empty())
                                    std::filesystem::remove_all(folder, ignored);
                        },
                        kForcedEndMs);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
