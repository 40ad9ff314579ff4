#include "about.h"

#include "gui.h"
#include "platform_text.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

About::About(QWidget *parent) : QDialog(parent)
{
    main_layout = new QVBoxLayout(this);
    setWindowTitle(tr("About"));

    group = new QGroupBox(tr("Quorin Cartridge dumper"), this);
    group->setFixedWidth(400);
    group_layout = new QVBoxLayout(group);

    version_label = new QLabel(about_program_line() + QString::fromLatin1(kVersionText), group);
    // The box is fixed at 400 px; longer lines (and translations) wrap instead of being cut.
    version_label->setWordWrap(true);
    group_layout->addWidget(version_label);

    // Names the maker; deliberately not translated.
    copyright_label = new QLabel(QStringLiteral("Copyright (C) 2026 The Quorin developers"), group);
    group_layout->addWidget(copyright_label);

    website_label = new QLabel(tr("Web site: <a href=\"https://quorin.example.org/\">https://quorin.example.org/</a>"), group);
    website_label->setOpenExternalLinks(true);
    website_label->setWordWrap(true);
    group_layout->addWidget(website_label);

    description_label = new QLabel(tr("This program and device, called set, enables to:\n"
                                      "- make game backups from owned cartridges and play them on PC,\n"
                                      "- transfer game saves between cartridge and PC,\n"
                                      "- test written by yourself games directly on console \n"
                                      "  (rewritable cartridge required).\n"),
                                   group);
    description_label->setTextFormat(Qt::PlainText);
    description_label->setWordWrap(true);
    group_layout->addWidget(description_label);

    main_layout->addWidget(group);

    close_button = new QPushButton(tr("Close"), this);
    main_layout->addWidget(close_button);
    connect(close_button, SIGNAL(clicked()), this, SLOT(close()));
}

About::~About() = default;
