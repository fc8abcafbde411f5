/*
 * Runs a QApplication whose notify catches exceptions that escape event handlers, then creates the
 * forms, shows the main form and runs the event loop. The forms are destroyed whether the loop
 * ends normally or by an exception.
 */
#include "app/Forms.h"
#include "app/Main.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <exception>

namespace {
// The last resort: an error that escapes a handler offers to end the program.
class ModbusToolApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &) {
            if (Dialogs::question("a program error has occurred, terminate?"))
                QApplication::quit();
        } catch (...) {
            Dialogs::message(QString());
        }
        // Reached only after a caught exception; the event counts as not handled.
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    ModbusToolApplication app(argc, argv);
    try {
        CreateApplicationForms();
        MainForm->show();
        app.exec();
    } catch (const std::exception &) {
        // The answer is ignored, because forms are destroyed and main returns 0 either way.
        Dialogs::question("a program error has occurred, terminate?");   // the program ends either way
    } catch (...) {
        Dialogs::message(QString());
    }
    DestroyApplicationForms();
    return 0;
}
