// Append-and-repaint time of the monitor windows after a long live reading.
// One and three windows are filled with one point per second, as the decoders
// add them, then 50 more points are timed, each with the repaint it causes.
// Usage: monitor_bench [appends]   (default 50); set QT_QPA_PLATFORM as wanted.

#include "app/Monitor.h"

#include <QApplication>
#include <QChartView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Resident and peak resident memory in MB, from /proc.
std::pair<double, double> residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024;
            else if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toDouble() / 1024;
        }
    return {rss, peak};
}

// A live value: slow drift, noise and now and then a spike.
double value(QRandomGenerator &gen, qint64 i, int window)
{
    const double base = 100.0 * (window + 1) + 5.0 * std::sin(double(i) / 600.0);
    const double noise = gen.generateDouble() - 0.5;
    return base + noise + (gen.bounded(1000) == 0 ? 20.0 : 0.0);
}

// Counts the chart repaints, to show that each timed append was drawn.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int appends = argc > 1 ? QByteArray(argv[1]).toInt() : 50;
    std::vector<TMonitorForm *> forms = {new TForm1, new TForm2, new TForm3};
    QRandomGenerator gen(7);
    PaintCounter counter;
    for (TMonitorForm *form : forms)
        form->ChartView->viewport()->installEventFilter(&counter);

    std::printf("platform %s, %d timed appends per case\n", qPrintable(QGuiApplication::platformName()), appends);
    std::printf("%-8s %8s %10s %10s %8s %8s %8s\n", "windows", "points", "median ms", "max ms", "paints", "RSS MB",
                "peak MB");
    for (int windows : {1, 3}) {
        for (qint64 points : {1000, 10000, 28800, 100000}) {
            for (TMonitorForm *form : forms)
                form->close();
            for (int k = 0; k < windows; ++k)
                forms[size_t(k)]->show();
            QCoreApplication::processEvents();

            // The shift so far: one point per second, ending a minute ago.
            const qint64 start = QDateTime::currentMSecsSinceEpoch() - (points + 60) * 1000;
            for (qint64 i = 0; i < points; ++i)
                for (int k = 0; k < windows; ++k)
                    forms[size_t(k)]->AddPointAt(start + i * 1000, value(gen, i, k));
            QCoreApplication::processEvents();
            for (int k = 0; k < windows; ++k)
                forms[size_t(k)]->repaint();

            std::vector<double> ms;
            counter.paints = 0;
            for (int n = 0; n < appends; ++n) {
                QElapsedTimer clock;
                clock.start();
                for (int k = 0; k < windows; ++k)
                    forms[size_t(k)]->AddPoint(value(gen, points + n, k));
                QCoreApplication::processEvents();
                for (int k = 0; k < windows; ++k)
                    forms[size_t(k)]->repaint();
                ms.push_back(clock.nsecsElapsed() / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            const auto [rss, peak] = residentMb();
            std::printf("%-8d %8lld %10.2f %10.2f %8d %8.1f %8.1f\n", windows, static_cast<long long>(points),
                        ms[ms.size() / 2], ms.back(), counter.paints, rss, peak);
            std::fflush(stdout);
        }
    }
    for (TMonitorForm *form : forms)
        delete form;
    return 0;
}
