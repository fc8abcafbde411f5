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
        }
        return false;
    }
};
} // namespace

int main(int argc, char *argv[])
{
    ModbusToolApplication app(argc, argv);
    CreateApplicationForms();
    MainForm->show();
    app.exec();
    DestroyApplicationForms();
    return 0;
}
