#include "app/Monitor.h"

#include "platform/localisation.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

TMonitorForm::TMonitorForm(const QString &objectName, const QString &title, const QColor &colour)
    : QWidget(nullptr, Qt::Tool)
{
    setObjectName(objectName);
    Localisation::instance().addCaption(this, objectName + ".Caption", "windowTitle", "Real time chart",
                                        "Messdaten Chart");
    resize(589, 222);
    setMinimumSize(400, 140);

    Chart = new QChart;
    Chart->setTitle(title);
    Chart->legend()->hide();
    Series1 = new QLineSeries;
    Series1->setObjectName("Series1");
    Series1->setColor(colour);
    Series2 = new QLineSeries;
    Series2->setObjectName("Series2");
    Chart->addSeries(Series1);

    m_time = new QDateTimeAxis;
    m_time->setFormat("hh:mm:ss");
    m_time->setGridLineVisible(false);
    m_left = new QValueAxis;
    m_left->setTitleVisible(false);
    Chart->addAxis(m_time, Qt::AlignBottom);
    Chart->addAxis(m_left, Qt::AlignLeft);
    Series1->attachAxis(m_time);
    Series1->attachAxis(m_left);

    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(objectName == "Form1" ? "Chart1" : objectName == "Form2" ? "Chart2" : "Chart3");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ChartView);
}

void TMonitorForm::SetTitle(const QString &title) { Chart->setTitle(title); }

QString TMonitorForm::Title() const { return Chart->title(); }

void TMonitorForm::AddPoint(double y)
{
    if (!isVisible())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (Series1->count() == 0) {
        m_minY = m_maxY = y;
        m_time->setRange(now.addSecs(-1), now.addSecs(1));
    }
    Series1->append(double(now.toMSecsSinceEpoch()), y);
    // Automatic axes: follow the data.
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
    const double pad = (m_maxY - m_minY) * 0.05 + (m_maxY == m_minY ? 1.0 : 0.0);
    m_left->setRange(m_minY - pad, m_maxY + pad);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(Series1->at(0).x()));
    m_time->setRange(first, std::max(now, first.addSecs(1)));
}

int TMonitorForm::PointCount() const { return Series1->count(); }

void TMonitorForm::FormClose() { Series1->clear(); }

void TMonitorForm::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}
