// The test-protocol window.
#pragma once

#include "app/Peers.h"

#include <QDialog>

class QPushButton;

class TTestProtokoll : public QDialog, public ProtocolWindowPeer {
    Q_OBJECT
public:
    explicit TTestProtokoll(QWidget *parent = nullptr);

    QPushButton *Button5;   // "Pdf erzeugen" (certificate)
    QPushButton *Button7;   // "Pdf erzeugen" (data sheet)

    void DisableCertificateButtons() override;
};
