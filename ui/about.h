#ifndef QUORIN_ABOUT_H
#define QUORIN_ABOUT_H

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The modal About box: program, version, maker and what the set is for.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);
    ~About() override;

private:
    QVBoxLayout *main_layout;
    QGroupBox *group;
    QVBoxLayout *group_layout;
    QLabel *version_label;
    QLabel *copyright_label;
    QLabel *website_label;
    QLabel *description_label;
    QPushButton *close_button;

    friend class AboutTestAccess;
};

#endif
