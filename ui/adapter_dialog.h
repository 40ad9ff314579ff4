#ifndef QUORIN_ADAPTER_DIALOG_H
#define QUORIN_ADAPTER_DIALOG_H

#include "adapter_choice.h"

#include <QByteArray>
#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QTreeWidget;

// Asks which of the FT232R devices present is the cartridge adapter: their serial,
// description and location. Only a device with a serial of its own can be chosen; the
// others are shown greyed, with why.
class AdapterDialog : public QDialog
{
    Q_OBJECT
public:
    AdapterDialog(const AdapterSelection &selection, QWidget *parent = nullptr);

    // The serial of the device picked; empty when none is.
    QByteArray chosen() const;

private:
    void update_ok();

    QLabel *intro;
    QTreeWidget *devices;
    QLabel *note;
    QDialogButtonBox *buttons;

    friend class AdapterDialogTestAccess;
};

#endif
