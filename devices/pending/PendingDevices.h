// The device types whose pages are not built yet: their static rows (tree,
// data page, live request, step lists, log header, fitting set-up) in one
// place until each type's own folder takes its rows over.
#pragma once

#include "app/Device.h"

#include <QObject>

class TMainForm;

class TPendingDevices : public QObject, public Device {
public:
    explicit TPendingDevices(TMainForm *main);
    std::vector<DeviceTypeRow> Rows() const override;
    void SearchStarted() override;
    void Identified(int type, int firmware) override;
    bool PageAvailable(int type, const QString &page) const override;
    QStringList ReadButtons() const override;

private:
    TMainForm *m_main;
};
