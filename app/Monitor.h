// The three monitor chart windows: one line series over a date-time axis.
#pragma once

#include <QWidget>

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

class TMonitorForm : public QWidget {
    Q_OBJECT
public:
    TMonitorForm(const QString &objectName, const QString &title, const QColor &colour);

    void SetTitle(const QString &title);
    QString Title() const;
    // Adds a point at the current time while the window is showing.
    void AddPoint(double y);
    int PointCount() const;
    void FormClose();

    QChartView *ChartView;
    QChart *Chart;
    QLineSeries *Series1;
    QLineSeries *Series2;   // on the right axis, inactive

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QDateTimeAxis *m_time;
    QValueAxis *m_left;
    double m_minY = 0, m_maxY = 0;
};

class TForm1 : public TMonitorForm {
    Q_OBJECT
public:
    TForm1() : TMonitorForm("Form1", "Turbidity [FNU]", Qt::red) {}
};
class TForm2 : public TMonitorForm {
    Q_OBJECT
public:
    TForm2() : TMonitorForm("Form2", "Temperature [°C]", Qt::blue) {}
};
class TForm3 : public TMonitorForm {
    Q_OBJECT
public:
    TForm3() : TMonitorForm("Form3", "Turbidity RAW [mV]", Qt::black) {}
};
