// When the device search's probes go out, against a line where no address
// answers, so the scan runs to its last address. Probes 1..9 are due 500 ms
// apart after "Start", 10..230 every 250 ms after that: the probe to 230 is
// due at 59.75 s. Times are taken where the simulated device receives each probe.
// Usage: search_bench   (takes about a minute; runs on Qt's offscreen platform)

#include "app/Forms.h"
#include "app/Main.h"
#include "platform/dialogs.h"
#include "platform/seriallink.h"
#include "sim/simulator.h"
#include "support/user_input.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLast = 230;

double dueSeconds(int address)
{
    return address <= 9 ? 0.5 * address : 4.5 + 0.25 * (address - 9);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dialogs = std::make_shared<ScriptedDialogs>();
    Dialogs::setProvider(dialogs);
    CreateApplicationForms();

    sim::Profile absent = sim::profileByName("generic");
    absent.slaveId = kLast + 1;   // outside the searched range: nobody answers
    sim::Simulator line(absent);
    if (!line.start()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 2;
    }
    std::mutex mutex;
    std::array<std::optional<Clock::time_point>, kLast + 1> probed;
    line.setRequestHook([&](const sim::Request &r) {
        if (r.function == 3 && r.address == 2 && r.slave >= 1 && r.slave <= kLast) {
            std::lock_guard<std::mutex> lock(mutex);
            probed[r.slave] = Clock::now();
        }
    });

    // Both buttons are pressed with the mouse on the serial page, as the operator presses them.
    MainForm->show();
    MainForm->ShowPage(MainForm->TabSheet1);
    for (QPushButton *button : {MainForm->Button3, MainForm->Button5})
        if (!button->isVisible() || !button->isEnabled()) {
            std::fprintf(stderr, "%s cannot be pressed\n", qPrintable(button->objectName()));
            return 2;
        }
    dialogs->portAnswers.push_back(QString::fromStdString(line.slavePath()));
    ClickAsUser(MainForm->Button3);   // "Change COM Port"
    if (!dialogs->messages().isEmpty() || !MainForm->ApdComPort1->isOpen()) {
        std::fprintf(stderr, "port: %s\n", qPrintable(dialogs->messages().join("; ")));
        return 2;
    }

    // The search starts as the button goes down and up again; the clock starts as it goes down.
    Clock::time_point started;
    QObject::connect(MainForm->Button5, &QPushButton::pressed, &app, [&] { started = Clock::now(); });
    ClickAsUser(MainForm->Button5);   // "Start"
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        // The scan ends with its message right after the last probe.
        if (!dialogs->messages().isEmpty() || Clock::now() - started > std::chrono::seconds(90))
            app.quit();
    });
    watch.start(20);
    app.exec();
    line.setRequestHook(nullptr);
    line.stop();

    auto at = [&](int address) {
        std::lock_guard<std::mutex> lock(mutex);
        return probed[address] ? std::optional<double>(std::chrono::duration<double>(*probed[address] - started).count())
                               : std::nullopt;
    };
    std::printf("probe  due (s)   sent (s)   late (ms)\n");
    for (int address : {1, 9, 10, 100, 200, kLast}) {
        const std::optional<double> t = at(address);
        if (t)
            std::printf("%5d  %7.3f   %8.3f   %+8.1f\n", address, dueSeconds(address), *t,
                        1000 * (*t - dueSeconds(address)));
        else
            std::printf("%5d  %7.3f   not sent\n", address, dueSeconds(address));
    }
    double shortest = 1e9, longest = 0, sum = 0;
    int n = 0;
    for (int address = 11; address <= kLast; ++address) {
        const std::optional<double> a = at(address - 1), b = at(address);
        if (!a || !b)
            continue;
        const double gap = 1000 * (*b - *a);
        shortest = std::min(shortest, gap);
        longest = std::max(longest, gap);
        sum += gap;
        ++n;
    }
    if (n)
        std::printf("250 ms ticks (%d): mean %.2f ms, shortest %.2f ms, longest %.2f ms\n", n, sum / n, shortest,
                    longest);
    const std::optional<double> last = at(kLast);
    std::printf("probe to %d at %.3f s, due at %.3f s\n", kLast, last ? *last : -1.0, dueSeconds(kLast));
    DestroyApplicationForms();
    return last ? 0 : 1;
}
