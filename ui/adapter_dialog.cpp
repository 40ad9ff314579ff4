/*
 * Turns an adapter selection into a list of devices and lets the user accept one of them. The
 * constructor stores a serial in each choosable row and disables the rest. From then on chosen()
 * reads the selected row, and both the OK button and a double click depend on its result being
 * non-empty. The selection is read only during construction, so a device plugged in later does not
 * appear.
 */
#include "adapter_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Holds the raw serial bytes in column 0, apart from the visible text, which may be a translated
// placeholder.
constexpr int kSerialRole = Qt::UserRole;
}

AdapterDialog::AdapterDialog(const AdapterSelection &selection, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Choose the adapter"));
    auto *layout = new QVBoxLayout(this);

    const QString before = QString::fromLatin1(chosen_adapter());
    // The last branch takes every other pick value, so a new one gets the "several devices"
    // wording unless it is given a case here.
    if (selection.pick == AdapterPick::ChosenAbsent)
        intro = new QLabel(tr("The adapter chosen before (serial %1) is not plugged in. Which of these devices is "
                              "the cartridge adapter?")
                               .arg(before),
                           this);
    else if (selection.pick == AdapterPick::Ambiguous)
        intro = new QLabel(tr("More than one device carries the serial %1 of the adapter chosen before. Which of "
                              "these devices is the cartridge adapter?")
                               .arg(before),
                           this);
    else
        intro = new QLabel(tr("Several FT232R USB serial devices are plugged in. Which one is the cartridge adapter? "
                              "Nothing is sent to any of them until you choose; the choice is remembered by the "
                              "adapter's serial."),
                           this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    devices = new QTreeWidget(this);
    devices->setObjectName(QStringLiteral("adapter_list"));
    devices->setRootIsDecorated(false);
    devices->setHeaderLabels({tr("Serial"), tr("Description"), tr("Location")});
    bool any_unchoosable = false;
    for (const ListedAdapter &a : selection.present) {
        // Constructing the item with the tree as parent appends the row and gives the tree
        // ownership.
        auto *item = new QTreeWidgetItem(devices);
        if (!a.readable) {
            item->setText(0, tr("unreadable"));
            item->setText(1, tr("no permission to read this device"));
        } else {
            item->setText(0, a.serial.isEmpty() ? tr("no serial") : QString::fromLatin1(a.serial));
            item->setText(1, a.description);
        }
        item->setText(2, location_text(a.location));
        // The whole list is passed along because the answer for one device can depend on the
        // others, as when two share a serial.
        if (choosable(a, selection.present)) {
            item->setData(0, kSerialRole, a.serial);
        } else {
            any_unchoosable = true;
            // Clearing both flags greys the row and keeps it out of selectedItems(), so chosen()
            // does not meet a row without a stored serial.
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
    devices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(devices);

    note = new QLabel(tr("A device without a serial of its own (or sharing it with another) cannot be chosen: unplug "
                         "the ones that are not the adapter."),
                      this);
    note->setWordWrap(true);
    note->setVisible(any_unchoosable);
    layout->addWidget(note);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Use this adapter"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(devices, &QTreeWidget::itemSelectionChanged, this, &AdapterDialog::update_ok);
    // Accepting here bypasses the OK button, so its condition is repeated: with no row selected, a
    // double click does nothing.
    connect(devices, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!chosen().isEmpty())
            accept();
    });
    // No selection signal has fired yet, so the button's first state is set by hand; it needs both
    // the tree and the buttons to exist.
    update_ok();
}

QByteArray AdapterDialog::chosen() const
{
    const QList<QTreeWidgetItem *> picked = devices->selectedItems();
    // The tree is left in its default single selection mode, so the first item is the only one. A
    // row without stored data would also give an empty array, the same answer as no selection.
    return picked.isEmpty() ? QByteArray() : picked.first()->data(0, kSerialRole).toByteArray();
}

void AdapterDialog::update_ok()
{
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!chosen().isEmpty());
}
