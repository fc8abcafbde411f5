#include "program/Ending.h"

#include "app/Forms.h"
#include "app/Main.h"
#include "app/RunLock.h"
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
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A run's switching back takes seconds, also when the sensor no longer
// answers; a closing still going on after this is stuck.
constexpr int kForcedEndMs = 30000;

// As Escape would: the dialog's own reject, or the box's escape button. Queued,
// so that whatever the dismissal opens is not waited for here. A dialog still
// busy with its Cancel is asked again; it takes the first.
void DismissOpenDialog()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        QMetaObject::invokeMethod(popup, "close", Qt::QueuedConnection);
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    // Not once it has closed: a dialog used again would take its Cancel twice.
    QTimer::singleShot(0, modal, [modal] {
        if (!modal->isVisible())
            return;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box && box->escapeButton())
            box->escapeButton()->click();
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
}

} // namespace

void EndProgramAsTheCloseBoxDoes()
{
    // Nothing needs the office any more: it goes now, also while it starts.
    OfficeConverter::shared().shutDown();

    // Nobody answers a question now: open dialogs go, as do those the
    // closing opens. A dialog's Cancel may still talk to the sensor (the wet
    // test puts its range back), and the window takes the port with it: it
    // closes once no dialog is open, or at once while a run holds the line,
    // which it ends first. Once it has closed, the program quits.
    auto *closing = new QTimer(qApp);
    closing->setInterval(100);
    const QPointer<TMainForm> main = MainForm;
    auto asked = std::make_shared<bool>(false);
    auto step = [main, asked] {
        DismissOpenDialog();
        if (!main) {
            QCoreApplication::quit();
            return;
        }
        if (!*asked && (RunLock::Active() || !QApplication::activeModalWidget())) {
            *asked = true;
            main->close();
        }
        if (*asked && !main->isVisible())
            QCoreApplication::quit();
    };
    QObject::connect(closing, &QTimer::timeout, qApp, step);
    closing->start();
    step();
}

void CatchEndSignals()
{
    EndSignals::Catch(
        // A UI thread that never came back: what outlives the process goes
        // without it.
        [] {
            if (const qint64 group = OfficeConverter::sharedGroup(); group > 0)
                ::kill(-pid_t(group), SIGKILL);
            std::error_code ignored;
            if (const std::string folder = RunFolderMade(); !folder.empty())
                std::filesystem::remove_all(folder, ignored);
        },
        kForcedEndMs);
}

void InstallProgramEnding()
{
    CatchEndSignals();
    EndSignals::Deliver([](int) { EndProgramAsTheCloseBoxDoes(); });
}
