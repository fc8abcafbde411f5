// The conductivity sensor and the test-protocol window, each as the other
// sees it: the sensor's certificates, data sheet and reference test go to the
// window; the window's coil test switches the sensor's resistors and reads it.
#pragma once

#include "protocols/core/lf_certificates.h"

class TLfPages;
class TMainForm;
class TTestProtokoll;

class LfProtocolWindowPeer {
public:
    virtual ~LfProtocolWindowPeer() = default;
    // Fills the certificate tabs, shows the window modally on its second tab;
    // true when a document was created there whose production record is
    // still to be written (a data sheet writes its own).
    virtual bool CreateLfTestProtocol(const LfProtocolData &) { return false; }
    // The coil-test tab as the English reference test, the window shown
    // modeless as "Reference Test".
    virtual void ShowReferenceTest() {}
    // Fills the data-sheet tab and shows the window modally on it.
    virtual void CreateLfDataSheet(const LfDataSheetData &) {}
    // The delivery-configuration and data-sheet type groups: the OEM variants
    // of the wizard lock them until the window closes.
    virtual void SetDeliveryGroupsEnabled(bool) {}
};

// Joins the two both ways, where the program is put together. The window
// goes before the main window and its pages.
void ConnectLfProtocolWindow(TMainForm *main, TLfPages *pages, TTestProtokoll *window);
