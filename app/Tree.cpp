// The device tree and the pages its nodes open.
#include "app/Main.h"

#include "app/RunLock.h"
#include "app/Tags.h"
#include "platform/localisation.h"
#include "platform/ymodem.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

void TMainForm::AddDeviceNodes(int deviceType)
{
    const DeviceTypeRow *row = DeviceTable.find(deviceType);
    if (!row)
        return;
    // The device node's children follow treeChildren in order, and the production node comes last,
    // at index treeChildren.size(); TreeNodeClicked matches clicks by these indexes.
    DeviceNode = new QTreeWidgetItem(TreeView1, QStringList(row->name));
    Edit1->setText(row->name);
    for (const TreeChild &child : row->treeChildren)
        new QTreeWidgetItem(DeviceNode, QStringList(TextOf(child.text)));
    if (row->production)
        new QTreeWidgetItem(DeviceNode, QStringList(ProductionNodeText()));

    if (row->dataRoot) {
        // The data root is a separate top-level node with a single child; a click on child 0 opens
        // TabSheet5.
        DataNode = new QTreeWidgetItem(TreeView1, QStringList(T("IDS_33")));
        new QTreeWidgetItem(DataNode, QStringList(T("IDS_34")));
        if (row->device)
            row->device->DataButtonsShown(deviceType);
    }
    TreeView1->expandAll();
    TreeView1->setCurrentItem(DeviceNode);
    // Resetting the Tag means the next press of Button5 starts a new search instead of stopping
    // one.
    SetTag(IDSearchTimer, 0);
}

void TMainForm::RemoveDeviceNodes()
{
    // Deleting DeviceNode also deletes its children; a node without children is left in place.
    if (!DeviceNode || DeviceNode->childCount() == 0)
        return;
    delete DeviceNode;
    DeviceNode = nullptr;
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    // DeviceType still names the previous device here, so its data root is removed when that type
    // has one or is unknown.
    if (!row || row->dataRoot) {
        delete DataNode;
        DataNode = nullptr;
    }
}

void TMainForm::TreeView1MouseDown(Qt::MouseButton, const QPoint &pos)
{
    // A run keeps its page (and its Cancel) in view.
    if (Tag(ApdProtocol1) != 0 || RunLock::Active())
        return;
    // Only the node's label counts, not its indent or the space right of it.
    QTreeWidgetItem *node = TreeView1->itemAt(pos);
    if (node) {
        const QRect rect = TreeView1->visualItemRect(node);
        // Adding 8 px of slack: for a label 60 px wide starting at x 40, presses from 40 to 108
        // count.
        const int width = QFontMetrics(TreeView1->font()).horizontalAdvance(node->text(0)) + 8;
        if (pos.x() < rect.left() || pos.x() > rect.left() + width)
            node = nullptr;
    }
    if (node)
        TreeNodeClicked(node);
}

void TMainForm::TreeNodeClicked(QTreeWidgetItem *node)
{
    if (Tag(ApdProtocol1) != 0 || !node || RunLock::Active())
        return;
    TreeView1->setCurrentItem(node);
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);

    // Device children are only matched when the device node has children and the type is known.
    if (DeviceNode && DeviceNode->childCount() > 0 && row) {
        const int child = DeviceNode->indexOfChild(node);
        if (child >= 0 && child < int(row->treeChildren.size())) {
            QWidget *page = row->treeChildren[size_t(child)].widget;
            // A device page that reports itself unavailable is not opened.
            if (page && (!row->device || row->device->PageAvailable(DeviceType, page)))
                ShowPage(page);
        }
        if (row->production && child == int(row->treeChildren.size())) {
            // The device may choose a production page by type and firmware; otherwise the type's
            // default production page opens.
            QWidget *page = row->device ? row->device->ProductionPage(DeviceType, FirmwareVersion) : nullptr;
            ShowPage(page ? page : row->production);
        }
        if (row->dataRoot && DataNode && DataNode->indexOfChild(node) == 0) {
            ShowPage(TabSheet5);
            setDataButtons();
        }
    }
    // Child 0 of RootNode opens TabSheet1 even when no device is connected.
    if (RootNode->indexOfChild(node) == 0)
        ShowPage(TabSheet1);
}

void TMainForm::setDataButtons()
{
    const DeviceTypeRow *row = DeviceTable.find(DeviceType);
    if (!row)
        return;
    QPushButton *buttons[3] = {Button12, Button13, Button14};
    for (int i = 0; i < 3; ++i) {
        // An empty caption keeps the button's current text.
        const QString caption = TextOf(row->dataButtons[i].caption);
        if (!caption.isEmpty())
            buttons[i]->setText(caption);
        // Button12 is never hidden here; only the second and third buttons follow the table.
        if (i > 0)
            buttons[i]->setVisible(row->dataButtons[i].visible);
    }
    // A threshold of 0 keeps Button13 as the table sets it; otherwise firmware at or above it
    // hides the button.
    if (row->button13HiddenFromFirmware && FirmwareVersion >= row->button13HiddenFromFirmware)
        Button13->setVisible(false);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        TreeView1MouseDown(mouse->button(), mouse->position().toPoint());
        // Returning false lets the press reach the tree after TreeView1MouseDown has handled it.
        return false;   // the tree still selects and expands as usual
    }
    return QMainWindow::eventFilter(watched, event);
}
